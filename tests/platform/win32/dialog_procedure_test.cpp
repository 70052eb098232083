// The configuration dialog driven through orvae.scr's dialog 2003 and the
// dialog's own procedure, under Wine. Each test runs in a process of its
// own, as the host shows the dialog once per process.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/dialog_harness.h"
#include "platform/win32/picture_scale.h"
#include "shell/dialog_rules.h"

namespace {

constexpr int COMBO = 1005, SPEED = 1003, READOUT = 1004, WHITE = 1016, BACKGROUND = 1026, FIT = 1028, FADE = 1027,
              INTERVAL = 1006, LOGO = 1023, PICTURE = 1022, LINK = 1021, DEFAULTS = 1024, NOTICE = 1032;
const int BACKGROUND_CONTROLS[] = {1028, 1027, 1006, 1031, 1029, 1030};
// The logo resource's size, its size at 96 DPI.
constexpr int LOGO_WIDTH_96 = 120, LOGO_HEIGHT_96 = 80;
const std::vector<std::string> ENTRIES = {"なし", "オルヴェ", "ミサラ"};

// Record order: character, speed, white, background, fit, logo, fade, interval.
const SaverSettings DEFAULTS_RECORD = {1, 50, 0, 1, 0, 1, 0, 25};

std::string readout(int speed) {
  char text[16];
  std::snprintf(text, sizeof text, "[%3d]", speed);
  return text;
}

// The dialog shows s, whose switches hold 0 or 1 and whose speeds are in range.
void expectShows(HWND d, const SaverSettings& s) {
  EXPECT_EQ(comboEntries(d, COMBO), ENTRIES);
  EXPECT_EQ(comboSelection(d, COMBO), s.characterType);
  EXPECT_EQ(scrollPosition(d, SPEED), s.animationSpeed);
  EXPECT_EQ(windowText(item(d, READOUT)), readout(s.animationSpeed));
  EXPECT_EQ(scrollPosition(d, INTERVAL), s.bgSpeed);
  EXPECT_EQ(checked(d, WHITE), s.characterColor != 0);
  EXPECT_EQ(checked(d, BACKGROUND), s.displayBG != 0);
  EXPECT_EQ(checked(d, FIT), s.adjustBG != 0);
  EXPECT_EQ(checked(d, LOGO), s.displayLogo != 0);
  EXPECT_EQ(checked(d, FADE), s.crossFade != 0);
  for (int id : BACKGROUND_CONTROLS) EXPECT_EQ(enabled(d, id), s.displayBG != 0) << id;
}

// Changes to every kind of control, none of them saved.
void changeEverything(HWND d) {
  SendDlgItemMessageW(d, COMBO, CB_SETCURSEL, 0, 0);
  click(d, WHITE);
  click(d, FIT);
  click(d, LOGO);
  scroll(d, SPEED, SB_PAGERIGHT);
  scroll(d, INTERVAL, SB_THUMBPOSITION, 88);
  click(d, BACKGROUND);
}

class Dialog : public testing::Test {
 protected:
  void SetUp() override {
    deleteSettingsKey();
    shellCalls.clear();
    shellResult = 42;
  }
  void TearDown() override { deleteSettingsKey(); }
};

// ---------------------------------------------------------------------------
// Opening

TEST_F(Dialog, WithoutStoredSettingsItShowsTheDefaults) {
  const INT_PTR result = runDialog([](HWND d) {
    EXPECT_EQ(windowText(d), "Orvae OpenGL スクリーンセーバー");
    expectShows(d, DEFAULTS_RECORD);
    EXPECT_EQ(windowText(item(d, READOUT)), "[ 50]");
    EXPECT_EQ(windowText(item(d, COMBO)), "オルヴェ");
    for (int id : {SPEED, INTERVAL}) {
      int low = 0, high = 0;
      GetScrollRange(item(d, id), SB_CTL, &low, &high);
      EXPECT_EQ(low, 1) << id;
      EXPECT_EQ(high, 100) << id;
    }
    EXPECT_EQ(GetFocus(), item(d, COMBO));  // the first tab stop
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
  EXPECT_FALSE(settingsKeyExists());
}

TEST_F(Dialog, ItShowsTheStoredSettings) {
  const SaverSettings stored = {2, 7, 1, 0, 1, 0, 1, 99};
  storeSettings(stored);
  const INT_PTR result = runDialog([&](HWND d) {
    expectShows(d, stored);
    EXPECT_EQ(windowText(item(d, READOUT)), "[  7]");
    EXPECT_EQ(windowText(item(d, COMBO)), "ミサラ");
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  EXPECT_EQ(storedSettings(), describe(stored));
}

class StoredSpeed : public Dialog, public testing::WithParamInterface<int32_t> {};

TEST_P(StoredSpeed, ShowsAndSavesClamped) {
  SaverSettings stored = {2, GetParam(), 1, 1, 1, 0, 1, GetParam()};
  storeSettings(stored);
  const int32_t clamped = GetParam() < 1 ? 1 : 100;
  const INT_PTR result = runDialog([&](HWND d) {
    EXPECT_EQ(scrollPosition(d, SPEED), clamped);
    EXPECT_EQ(scrollPosition(d, INTERVAL), clamped);
    EXPECT_EQ(windowText(item(d, READOUT)), clamped == 1 ? "[  1]" : "[100]");
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  stored.animationSpeed = stored.bgSpeed = clamped;
  EXPECT_EQ(storedSettings(), describe(stored));
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, StoredSpeed, testing::Values(0, -5, 500));

class StoredCharacter : public Dialog, public testing::WithParamInterface<int32_t> {};

// The saver draws the boy for a stored type outside the entries: the box
// shows him, and OK stores him.
TEST_P(StoredCharacter, OutsideTheEntriesShowsTheBoyAndOkStoresHim) {
  SaverSettings stored = DEFAULTS_RECORD;
  stored.characterType = GetParam();
  storeSettings(stored);
  const INT_PTR result = runDialog([](HWND d) {
    EXPECT_EQ(comboSelection(d, COMBO), 1);
    EXPECT_EQ(windowText(item(d, COMBO)), "オルヴェ");
    EXPECT_EQ(comboEntries(d, COMBO), ENTRIES);
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  stored.characterType = 1;
  EXPECT_EQ(storedSettings(), describe(stored));
}

// -1 is a stored 0xffffffff.
INSTANTIATE_TEST_SUITE_P(OutOfRange, StoredCharacter, testing::Values(3, 5, -1, 1000, INT32_MIN));

// ---------------------------------------------------------------------------
// Scroll bars

TEST_F(Dialog, ScrollRequestsStepAndClampOnBothBars) {
  const struct {
    int start, request, thumb, expected;
  } cases[] = {
      {1, SB_LINELEFT, 0, 1},
      {5, SB_PAGELEFT, 0, 1},
      {95, SB_PAGERIGHT, 0, 100},
      {100, SB_LINERIGHT, 0, 100},
      {50, SB_LINELEFT, 0, 49},
      {50, SB_LINERIGHT, 0, 51},
      {50, SB_PAGELEFT, 0, 40},
      {50, SB_PAGERIGHT, 0, 60},
      {11, SB_PAGELEFT, 0, 1},
      {91, SB_PAGERIGHT, 0, 100},
      {50, SB_THUMBTRACK, 3, 3},
      {50, SB_THUMBPOSITION, 77, 77},
      {50, SB_THUMBPOSITION, 65535, 100},
      {50, SB_THUMBTRACK, 0, 1},
      {50, SB_LINERIGHT, 90, 51},  // the thumb counts only for the thumb requests
      {50, SB_LEFT, 0, 50},
      {50, SB_RIGHT, 0, 50},
      {50, SB_ENDSCROLL, 30, 50},
  };
  const INT_PTR result = runDialog([&](HWND d) {
    scroll(d, INTERVAL, SB_THUMBPOSITION, 33);
    for (int bar : {SPEED, INTERVAL}) {
      const int other = bar == SPEED ? INTERVAL : SPEED;
      const int otherValue = scrollPosition(d, other);
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bar " << bar << ", request " << c.request << " from " << c.start);
        scroll(d, bar, SB_THUMBPOSITION, c.start);
        ASSERT_EQ(scrollPosition(d, bar), c.start);
        scroll(d, bar, c.request, c.thumb);
        EXPECT_EQ(scrollPosition(d, bar), c.expected);
        EXPECT_EQ(scrollPosition(d, other), otherValue);
        EXPECT_EQ(windowText(item(d, READOUT)), readout(scrollPosition(d, SPEED)));
      }
    }
    EXPECT_FALSE(settingsKeyExists());  // scrolling saves nothing
    scroll(d, SPEED, SB_THUMBPOSITION, 64);
    scroll(d, INTERVAL, SB_PAGELEFT);
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  SaverSettings saved = DEFAULTS_RECORD;
  saved.animationSpeed = 64;
  saved.bgSpeed = 40;  // the last table row leaves it at 50
  EXPECT_EQ(storedSettings(), describe(saved));
}

TEST_F(Dialog, TheReadOutFollowsTheThumbWhileItIsDragged) {
  const INT_PTR result = runDialog([](HWND d) {
    for (int position : {50, 49, 30, 12, 1, 2, 99, 100}) {
      scroll(d, SPEED, SB_THUMBTRACK, position);
      EXPECT_EQ(scrollPosition(d, SPEED), position);
      EXPECT_EQ(windowText(item(d, READOUT)), readout(position));
    }
    scroll(d, SPEED, SB_THUMBPOSITION, 100);
    scroll(d, SPEED, SB_ENDSCROLL);
    EXPECT_EQ(windowText(item(d, READOUT)), "[100]");
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
  EXPECT_FALSE(settingsKeyExists());
}

// The scroll bar itself turns keys into requests: arrows step by one, page
// keys by ten, Home and End ask for the ends, which move nothing.
TEST_F(Dialog, KeysOnAScrollBarStepIt) {
  const INT_PTR result = runDialog([](HWND d) {
    const struct {
      WPARAM key;
      int expected;
    } keys[] = {{VK_RIGHT, 51}, {VK_NEXT, 61}, {VK_LEFT, 60}, {VK_PRIOR, 50}, {VK_HOME, 50}, {VK_END, 50}};
    for (const auto& k : keys) {
      SendMessageW(item(d, SPEED), WM_KEYDOWN, k.key, 0);
      EXPECT_EQ(scrollPosition(d, SPEED), k.expected) << k.key;
      EXPECT_EQ(windowText(item(d, READOUT)), readout(k.expected)) << k.key;
    }
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
}

// ---------------------------------------------------------------------------
// The background controls and the default settings

TEST_F(Dialog, UncheckingTheBackgroundDisablesExactlyItsSixControls) {
  const INT_PTR result = runDialog([](HWND d) {
    click(d, FIT);
    scroll(d, INTERVAL, SB_THUMBPOSITION, 60);
    const std::set<int> six(std::begin(BACKGROUND_CONTROLS), std::end(BACKGROUND_CONTROLS));
    for (bool show : {false, true, false}) {
      SCOPED_TRACE(show ? "checked again" : "unchecked");
      click(d, BACKGROUND);
      EXPECT_EQ(checked(d, BACKGROUND), show);
      int disabled = 0;
      for (HWND c : children(d)) {
        const int id = static_cast<short>(GetDlgCtrlID(c));
        const bool expected = show || !six.count(id);
        EXPECT_EQ(IsWindowEnabled(c) != FALSE, expected) << id;
        if (!IsWindowEnabled(c)) ++disabled;
      }
      EXPECT_EQ(disabled, show ? 0 : 6);
      // Their values stay.
      EXPECT_TRUE(checked(d, FIT));
      EXPECT_EQ(scrollPosition(d, INTERVAL), 60);
    }
    EXPECT_FALSE(settingsKeyExists());
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  SaverSettings saved = DEFAULTS_RECORD;
  saved.displayBG = 0;
  saved.adjustBG = 1;
  saved.bgSpeed = 60;
  EXPECT_EQ(storedSettings(), describe(saved));
}

TEST_F(Dialog, DefaultSettingsTwicePutTheDefaultsBackOnce) {
  const SaverSettings stored = {2, 80, 1, 1, 1, 0, 1, 90};
  storeSettings(stored);
  const INT_PTR result = runDialog([&](HWND d) {
    click(d, BACKGROUND);
    ASSERT_FALSE(enabled(d, INTERVAL));
    for (int press = 1; press <= 2; ++press) {
      SCOPED_TRACE(press);
      click(d, DEFAULTS);
      expectShows(d, DEFAULTS_RECORD);
      EXPECT_EQ(SendDlgItemMessageW(d, COMBO, CB_GETCOUNT, 0, 0), 3);
      EXPECT_EQ(windowText(item(d, COMBO)), "オルヴェ");
      EXPECT_EQ(windowText(item(d, READOUT)), "[ 50]");
      EXPECT_EQ(storedSettings(), describe(stored));  // nothing saved until OK
    }
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  EXPECT_EQ(storedSettings(), describe(DEFAULTS_RECORD));
}

// ---------------------------------------------------------------------------
// Closing

enum CloseBy { CANCEL_BUTTON, ESCAPE_KEY, CLOSE_BOX };

class ClosingWithoutOk : public Dialog, public testing::WithParamInterface<CloseBy> {};

TEST_P(ClosingWithoutOk, EndsWithTwoAndLeavesTheRegistry) {
  const SaverSettings stored = {0, 17, 0, 1, 0, 1, 1, 42};
  storeSettings(stored);
  const INT_PTR result = runDialog([](HWND d) {
    changeEverything(d);
    click(d, DEFAULTS);
    changeEverything(d);
    switch (GetParam()) {
      case CANCEL_BUTTON:
        click(d, IDCANCEL);
        break;
      case ESCAPE_KEY: {
        // Through the dialog's own loop, as a key press arrives.
        HWND focus = GetFocus();
        PostMessageW(focus && IsChild(d, focus) ? focus : d, WM_KEYDOWN, VK_ESCAPE, 1);
        break;
      }
      case CLOSE_BOX:
        PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
  EXPECT_EQ(storedSettings(), describe(stored));
}

INSTANTIATE_TEST_SUITE_P(Each, ClosingWithoutOk, testing::Values(CANCEL_BUTTON, ESCAPE_KEY, CLOSE_BOX));

TEST_F(Dialog, OkStoresWhatEveryControlShows) {
  const INT_PTR result = runDialog([](HWND d) {
    SendDlgItemMessageW(d, COMBO, CB_SETCURSEL, 2, 0);
    click(d, WHITE);
    click(d, FIT);
    click(d, FADE);
    click(d, LOGO);
    scroll(d, SPEED, SB_THUMBTRACK, 77);
    scroll(d, INTERVAL, SB_THUMBPOSITION, 3);
    click(d, IDOK);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  EXPECT_EQ(storedSettings(), describe({2, 77, 1, 1, 1, 0, 1, 3}));
}

TEST_F(Dialog, EnterIsOk) {
  const INT_PTR result = runDialog([](HWND d) {
    click(d, WHITE);
    HWND focus = GetFocus();
    PostMessageW(focus && IsChild(d, focus) ? focus : d, WM_KEYDOWN, VK_RETURN, 1);
  });
  EXPECT_EQ(result, DIALOG_RESULT_OK);
  SaverSettings saved = DEFAULTS_RECORD;
  saved.characterColor = 1;
  EXPECT_EQ(storedSettings(), describe(saved));
}

// ---------------------------------------------------------------------------
// The picture and the address

BOOL CALLBACK collectShown(HWND window, LPARAM out) {
  if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(window);
  return TRUE;
}

class ClickOn : public Dialog, public testing::WithParamInterface<int> {};

TEST_P(ClickOn, OpensTheAddressOnceAndADoubleClickNothingMore) {
  const INT_PTR result = runDialog([](HWND d) {
    HWND control = item(d, GetParam());
    mouseClick(control);
    ASSERT_EQ(shellCalls.size(), 1u);
    const ShellCall& call = shellCalls[0];
    EXPECT_EQ(call.window, d);
    EXPECT_TRUE(call.noVerb);  // the shell's default action
    EXPECT_EQ(call.file, dialogWebAddress);
    EXPECT_EQ(call.file, windowText(item(d, LINK)));
    EXPECT_TRUE(call.noParameters);
    EXPECT_TRUE(call.noDirectory);
    EXPECT_EQ(call.show, SW_SHOWNORMAL);

    // A double click: its first press opens, the double click itself not.
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    SendMessageW(control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(shellCalls.size(), 2u);
    for (WORD code : {WORD{STN_DBLCLK}, WORD{STN_ENABLE}, WORD{STN_DISABLE}}) {
      SendMessageW(d, WM_COMMAND, MAKEWPARAM(GetParam(), code), reinterpret_cast<LPARAM>(control));
    }
    EXPECT_EQ(shellCalls.size(), 2u);

    // A shell that fails is not reported: no window comes up.
    shellResult = SE_ERR_FNF;
    mouseClick(control);
    EXPECT_EQ(shellCalls.size(), 3u);
    std::vector<HWND> shown;
    EnumThreadWindows(GetCurrentThreadId(), collectShown, reinterpret_cast<LPARAM>(&shown));
    EXPECT_EQ(shown, std::vector<HWND>{d});
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
}

INSTANTIATE_TEST_SUITE_P(PictureAndAddress, ClickOn, testing::Values(PICTURE, LINK));

TEST_F(Dialog, ClicksElsewhereOpenNothing) {
  const INT_PTR result = runDialog([](HWND d) {
    for (HWND c : children(d)) {
      const int id = static_cast<short>(GetDlgCtrlID(c));
      if (id == PICTURE || id == LINK || id == IDOK || id == IDCANCEL) continue;
      // A press on a scroll bar or the combo box would track the real mouse.
      wchar_t cls[32] = L"";
      GetClassNameW(c, cls, 32);
      if (std::wstring(cls) != L"ScrollBar" && std::wstring(cls) != L"ComboBox") mouseClick(c);
      SendMessageW(d, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(c));
    }
    mouseClick(d);
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(NOTICE, STN_CLICKED), 0);
    EXPECT_TRUE(shellCalls.empty());
    EXPECT_TRUE(IsWindowVisible(d));
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
  EXPECT_FALSE(settingsKeyExists());
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> rgb;  // top-down rows
  COLORREF at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Pixels capture(HWND window) {
  Pixels p;
  RECT r;
  GetClientRect(window, &r);
  p.width = r.right;
  p.height = r.bottom;
  HDC windowDc = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.width;
  info.bmiHeader.biHeight = -p.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, p.width, p.height, windowDc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* px = static_cast<const unsigned char*>(bits);
  for (int i = 0; i < p.width * p.height; ++i) p.rgb.push_back(RGB(px[4 * i + 2], px[4 * i + 1], px[4 * i]));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, windowDc);
  return p;
}

struct CursorShape {
  bool icon = true;
  POINT hotSpot = {-1, -1};
  std::vector<BYTE> mask;
};

// Wine hands out a new handle for each load from a module mapped as data, so
// cursors are compared by what they show.
CursorShape shapeOf(HCURSOR cursor) {
  CursorShape shape;
  ICONINFO info = {};
  if (!cursor || !GetIconInfo(cursor, &info)) return shape;
  shape.icon = info.fIcon;
  shape.hotSpot = {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
  BITMAP b = {};
  GetObjectW(info.hbmMask, sizeof b, &b);
  shape.mask.resize(static_cast<size_t>(b.bmWidthBytes) * b.bmHeight);
  GetBitmapBits(info.hbmMask, static_cast<LONG>(shape.mask.size()), shape.mask.data());
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return shape;
}

TEST_F(Dialog, TheAddressIsALinkInUnderlinedBlueWithTheHandCursor) {
  HFONT linkFont = nullptr;
  const INT_PTR result = runDialog([&](HWND d) {
    HWND link = item(d, LINK);
    EXPECT_EQ(windowText(link), dialogWebAddress);
    linkFont = reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0));
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0));
    ASSERT_NE(linkFont, dialogFont);
    LOGFONTW underlined = {}, plain = {};
    ASSERT_NE(GetObjectW(linkFont, sizeof underlined, &underlined), 0);
    ASSERT_NE(GetObjectW(dialogFont, sizeof plain, &plain), 0);
    EXPECT_TRUE(underlined.lfUnderline);
    EXPECT_FALSE(plain.lfUnderline);
    EXPECT_EQ(utf8(underlined.lfFaceName), utf8(plain.lfFaceName));
    EXPECT_EQ(utf8(plain.lfFaceName), "ＭＳ Ｐゴシック");
    EXPECT_EQ(underlined.lfHeight, plain.lfHeight);

    // Pure blue on the button face, with an underline as long as the text
    // (or the control, where the address is longer).
    RedrawWindow(link, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const Pixels p = capture(link);
    ASSERT_GT(p.width, 0);
    HDC dc = GetDC(link);
    HGDIOBJ old = SelectObject(dc, linkFont);
    const std::string address = windowText(link);
    const std::wstring text(address.begin(), address.end());  // the address is ASCII
    SIZE extent = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(link, dc);
    const int drawn = extent.cx < p.width ? extent.cx : p.width;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF blue = RGB(0, 0, 255);
    int faceCount = 0, blueCount = 0, longestRun = 0;
    for (int y = 0; y < p.height; ++y) {
      int run = 0;
      for (int x = 0; x < p.width; ++x) {
        faceCount += p.at(x, y) == face;
        blueCount += p.at(x, y) == blue;
        run = p.at(x, y) == blue ? run + 1 : 0;
        if (run > longestRun) longestRun = run;
      }
    }
    EXPECT_GT(blueCount, 0);
    EXPECT_GT(faceCount, p.width * p.height / 3);
    EXPECT_GE(longestRun, drawn * 9 / 10) << "underline of " << longestRun << " of " << drawn << " pixels";
    EXPECT_EQ(p.at(p.width - 1, 0), face);

    // Over the link the pointer is cursor 111, the hand.
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    HCURSOR hand = LoadCursorW(saverModule, MAKEINTRESOURCEW(DIALOG_HAND_CURSOR));
    ASSERT_NE(hand, nullptr);
    const CursorShape shown = shapeOf(GetCursor()), expected = shapeOf(hand);
    EXPECT_FALSE(shown.icon);
    EXPECT_EQ(shown.hotSpot.x, 14);
    EXPECT_EQ(shown.hotSpot.y, 5);
    EXPECT_EQ(shown.mask, expected.mask);
    EXPECT_EQ(shown.mask.size(), 32u * 32u * 2u / 8u);  // 32 x 32, AND and XOR halves
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
  // The dialog's end deletes the underlined font.
  LOGFONTW after;
  EXPECT_EQ(GetObjectW(linkFont, sizeof after, &after), 0);
}

// ---------------------------------------------------------------------------
// The dialog at the DPI it is shown at (the script runs it at 96, 144 and 192).

RECT templateRect(HWND d, int id) {
  const DialogRect& r = dialogControls[dialogControlIndex(id)].rect;
  RECT rect = {r.x, r.y, r.x + r.width, r.y + r.height};
  MapDialogRect(d, &rect);
  return rect;
}

RECT rectInDialog(HWND d, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The logo resource as the dialog scales it.
std::vector<uint32_t> logoAt(int width, int height) {
  HBITMAP source = static_cast<HBITMAP>(
      LoadImageW(saverModule, MAKEINTRESOURCEW(DIALOG_LOGO_BITMAP), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP b = {};
  GetObjectW(source, sizeof b, &b);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof info.bmiHeader, b.bmWidth, -b.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint32_t> px(static_cast<size_t>(b.bmWidth) * b.bmHeight);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, source, 0, static_cast<UINT>(b.bmHeight), px.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(source);
  return width == b.bmWidth && height == b.bmHeight ? px : scalePicture(px, b.bmWidth, b.bmHeight, width, height);
}

TEST_F(Dialog, TheLogoIsScaledToTheDialogsDpiAndCentredOnItsFrame) {
  HBITMAP shown = nullptr;
  runDialog([&](HWND d) {
    const int dpi = dpiOf(d);
    const int width = scaleForDpi(LOGO_WIDTH_96, dpi), height = scaleForDpi(LOGO_HEIGHT_96, dpi);
    HWND picture = item(d, PICTURE);
    shown = reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP b = {};
    ASSERT_NE(GetObjectW(shown, sizeof b, &b), 0);
    EXPECT_EQ(b.bmWidth, width) << "at " << dpi << " DPI";
    EXPECT_EQ(b.bmHeight, height);
    const RECT r = rectInDialog(d, picture), frame = templateRect(d, PICTURE);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_LE(std::abs((r.left + r.right) - (frame.left + frame.right)), 2);
    EXPECT_LE(std::abs((r.top + r.bottom) - (frame.top + frame.bottom)), 2);
    // Clear of the check box above it and the address below it.
    EXPECT_GE(r.top, rectInDialog(d, item(d, LOGO)).bottom);
    EXPECT_LE(r.bottom, rectInDialog(d, item(d, LINK)).top);
    // What it shows is the logo through the cubic filter.
    const Pixels p = capture(picture);
    const std::vector<uint32_t> expected = logoAt(width, height);
    ASSERT_EQ(p.rgb.size(), expected.size());
    double difference = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      const uint32_t e = expected[i];
      const COLORREF c = p.rgb[i];
      difference += std::abs(static_cast<int>(GetRValue(c)) - static_cast<int>((e >> 16) & 0xff)) +
                    std::abs(static_cast<int>(GetGValue(c)) - static_cast<int>((e >> 8) & 0xff)) +
                    std::abs(static_cast<int>(GetBValue(c)) - static_cast<int>(e & 0xff));
    }
    EXPECT_LT(difference / (3.0 * expected.size()), 1.0);
    click(d, IDCANCEL);
  });
  BITMAP after;
  EXPECT_EQ(GetObjectW(shown, sizeof after, &after), 0) << "the dialog's end deletes the scaled logo";
}

BOOL CALLBACK findTooltip(HWND window, LPARAM found) {
  wchar_t cls[32] = L"";
  GetClassNameW(window, cls, 32);
  if (std::wstring(cls) == TOOLTIPS_CLASSW) *reinterpret_cast<HWND*>(found) = window;
  return TRUE;
}

TEST_F(Dialog, TheAddressEndsInAnEllipsisAndItsTooltipHoldsItWhole) {
  runDialog([&](HWND d) {
    HWND link = item(d, LINK);
    HWND tip = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findTooltip, reinterpret_cast<LPARAM>(&tip));
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    wchar_t text[256] = L"";
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(utf8(text), dialogWebAddress);
    EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(link));
    EXPECT_TRUE(tool.uFlags & TTF_SUBCLASS) << "it follows the pointer over the link";

    // The link shows what fits, ended by an ellipsis: exactly what
    // DrawText makes of the address in the control's width.
    RedrawWindow(link, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const Pixels p = capture(link);
    HDC dc = GetDC(link);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, p.width, p.height);
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HFONT>(SendMessageW(link, WM_GETFONT, 0, 0)));
    RECT client = {0, 0, p.width, p.height};
    FillRect(memory, &client, GetSysColorBrush(COLOR_BTNFACE));
    SetTextColor(memory, RGB(0, 0, 255));
    SetBkColor(memory, GetSysColor(COLOR_BTNFACE));
    std::wstring shown(std::begin(text), std::end(text));
    shown.resize(std::wcslen(text) + 4);  // room for the ellipsis
    DrawTextW(memory, shown.data(), -1, &client,
              DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    shown.resize(std::wcslen(shown.c_str()));
    SIZE whole = {};
    GetTextExtentPoint32W(memory, text, static_cast<int>(std::wcslen(text)), &whole);
    int same = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) same += GetPixel(memory, x, y) == p.at(x, y);
    SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(link, dc);
    EXPECT_GT(whole.cx, p.width) << "the address is longer than the control";
    const bool dots = shown.size() > 3 && shown.substr(shown.size() - 3) == L"...";
    EXPECT_TRUE(dots || (!shown.empty() && shown.back() == L'\u2026')) << utf8(shown.c_str());
    EXPECT_EQ(same, p.width * p.height) << "the link draws " << utf8(shown.c_str());
    click(d, IDCANCEL);
  });
}

// Every text but the address's shows whole: the widest the control's font
// draws it against the room the control gives it.
TEST_F(Dialog, EveryOtherTextFitsItsControl) {
  runDialog([&](HWND d) {
    const int dpi = dpiOf(d);
    int measured = 0;
    for (HWND c : children(d)) {
      const int id = GetDlgCtrlID(c);
      wchar_t cls[32] = L"";
      GetClassNameW(c, cls, 32);
      const std::wstring kind = cls;
      const LONG style = GetWindowLongW(c, GWL_STYLE);
      if (id == LINK || (kind != L"Static" && kind != L"Button") || (kind == L"Static" && (style & SS_BITMAP)))
        continue;
      wchar_t text[256] = L"";
      GetWindowTextW(c, text, 256);
      if (!*text) continue;
      RECT client;
      GetClientRect(c, &client);
      // Room the control keeps for itself: the box of a check box, the
      // edges of a button, the frame's corner before a group's title.
      int reserved = 0;
      const LONG type = style & BS_TYPEMASK;
      if (kind == L"Button" && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX)) reserved = scaleForDpi(16, dpi);
      if (kind == L"Button" && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)) reserved = scaleForDpi(4, dpi);
      if (kind == L"Button" && type == BS_GROUPBOX) reserved = scaleForDpi(12, dpi);
      HDC dc = GetDC(c);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
      RECT need = {0, 0, 0, 0};
      DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(c, dc);
      EXPECT_LE(need.right + reserved, client.right) << id << " \"" << utf8(text) << "\" at " << dpi << " DPI";
      if (kind == L"Static") {
        EXPECT_LE(need.bottom, client.bottom) << id << " \"" << utf8(text) << "\"";
      }
      ++measured;
    }
    EXPECT_GE(measured, 17);  // every label, box and button of the template
    click(d, IDCANCEL);
  });
}

}  // namespace
