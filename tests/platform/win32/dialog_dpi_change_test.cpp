// The configuration dialog moved to a monitor of another DPI: the system
// sends WM_DPICHANGED with the new DPI and the rectangle it suggests. Here
// the test sends it, as Wine never does. tests/win32/dialog_dpi_change.sh
// records the dialog as it opens at each DPI (ORVAE_DIALOG_LAYOUT) and then
// runs the moves against those records (ORVAE_DIALOG_LAYOUTS, a folder).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/dialog_harness.h"
#include "platform/win32/picture_scale.h"
#include "shell/dialog_rules.h"

namespace {

constexpr int LOGO_WIDTH_96 = 120, LOGO_HEIGHT_96 = 80;

// The dialog as laid out: its client size and every child's rectangle in
// it, in template order.
struct Layout {
  SIZE client = {}, window = {};
  std::vector<RECT> children;
};

Layout layoutOf(HWND d) {
  Layout l;
  RECT client;
  GetClientRect(d, &client);
  l.client = {client.right, client.bottom};
  RECT window;
  GetWindowRect(d, &window);
  l.window = {window.right - window.left, window.bottom - window.top};
  for (HWND c : children(d)) {
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
    l.children.push_back(r);
  }
  return l;
}

std::string text(const Layout& l) {
  std::ostringstream out;
  out << l.client.cx << ' ' << l.client.cy << ' ' << l.window.cx << ' ' << l.window.cy << '\n';
  for (const RECT& r : l.children) out << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom << '\n';
  return out.str();
}

bool readLayout(const std::string& path, Layout* l) {
  std::ifstream in(path);
  if (!(in >> l->client.cx >> l->client.cy >> l->window.cx >> l->window.cy)) return false;
  RECT r;
  while (in >> r.left >> r.top >> r.right >> r.bottom) l->children.push_back(r);
  return true;
}

// The combo box reports its closed height, which follows the font: its
// rectangle is compared by its top and sides, the others whole.
void expectSameLayout(HWND d, const Layout& got, const Layout& expected, const char* what) {
  EXPECT_EQ(got.client.cx, expected.client.cx) << what;
  EXPECT_EQ(got.client.cy, expected.client.cy) << what;
  ASSERT_EQ(got.children.size(), expected.children.size()) << what;
  const std::vector<HWND> kids = children(d);
  for (size_t i = 0; i < got.children.size(); ++i) {
    const RECT &g = got.children[i], &e = expected.children[i];
    // One pixel either way for rounding in the system's own layout.
    auto within = [](LONG a, LONG b) { return a - b <= 1 && b - a <= 1; };
    EXPECT_TRUE(within(g.left, e.left) && within(g.top, e.top) && within(g.right, e.right) &&
                within(g.bottom, e.bottom))
        << what << ": control " << GetDlgCtrlID(kids[i]) << " at " << g.left << ',' << g.top << '-' << g.right << ','
        << g.bottom << ", opened there at " << e.left << ',' << e.top << '-' << e.right << ',' << e.bottom;
  }
}

LOGFONTW fontOf(HWND window) {
  LOGFONTW f = {};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof f, &f);
  return f;
}

// The dialog's window as BMP, for a person to look at.
void saveShot(HWND d, const std::string& path) {
  RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // What is queued for the window (the system's part of the frame) before
  // the screen is read.
  MSG m;
  for (const DWORD end = GetTickCount() + 300; GetTickCount() < end;) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    Sleep(10);
  }
  RECT r;
  GetWindowRect(d, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetWindowDC(d);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4d42;
  file.bfOffBits = sizeof file + sizeof info.bmiHeader;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(w * h * 4);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
  out.write(static_cast<const char*>(bits), static_cast<std::streamsize>(w) * h * 4);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(d, screen);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class DialogDpiChange : public testing::Test {
 protected:
  void SetUp() override { deleteSettingsKey(); }
  void TearDown() override { deleteSettingsKey(); }
};

// What the dialog looks like where it opens, for the moves to be held to.
TEST_F(DialogDpiChange, RecordsTheLayoutItOpensWith) {
  const std::string path = environment("ORVAE_DIALOG_LAYOUT");
  if (path.empty()) GTEST_SKIP() << "ORVAE_DIALOG_LAYOUT names no file";
  runDialog([&](HWND d) {
    std::ofstream(path) << text(layoutOf(d));
    click(d, IDCANCEL);
  });
  Layout back;
  EXPECT_TRUE(readLayout(path, &back));
}

TEST_F(DialogDpiChange, MovedToAnotherDpiItIsLaidOutAsIfOpenedThere) {
  const std::string records = environment("ORVAE_DIALOG_LAYOUTS");
  const std::string shots = environment("ORVAE_DIALOG_SHOTS");
  SaverSettings stored = {2, 37, 1, 1, 1, 0, 1, 61};
  storeSettings(stored);
  runDialog([&](HWND d) {
    const int start = dpiOf(d);
    const Layout opened = layoutOf(d);
    const int combo = comboSelection(d, 1005);
    if (!shots.empty()) saveShot(d, shots + "\\at_" + std::to_string(start) + ".bmp");
    std::vector<int> moves;
    for (int dpi : {96, 120, 144, 192})
      if (dpi != start) moves.push_back(dpi);
    moves.push_back(start);  // and back
    int current = start;
    for (int dpi : moves) {
      const std::string what = "from " + std::to_string(start) + " to " + std::to_string(dpi) + " DPI";
      SCOPED_TRACE(what);
      // The size it would have there: as recorded when opened there, else
      // scaled as the system scales it.
      Layout native;
      const bool recorded =
          !records.empty() && readLayout(records + "\\layout_" + std::to_string(dpi) + ".txt", &native);
      RECT window, client;
      GetWindowRect(d, &window);
      GetClientRect(d, &client);
      const int frameW = (window.right - window.left) - client.right;
      const int frameH = (window.bottom - window.top) - client.bottom;
      const int w = recorded ? native.client.cx + frameW : MulDiv(window.right - window.left, dpi, current);
      const int h = recorded ? native.client.cy + frameH : MulDiv(window.bottom - window.top, dpi, current);
      // Asked first for its size there, as the system asks before it
      // suggests a rectangle: the size it has when opened there.
      SIZE asked = {};
      EXPECT_TRUE(SendMessageW(d, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi), reinterpret_cast<LPARAM>(&asked)));
      if (recorded) {
        EXPECT_NEAR(asked.cx, native.window.cx, 1);
        EXPECT_NEAR(asked.cy, native.window.cy, 1);
      }
      const RECT suggested = {8, 8, 8 + w, 8 + h};
      // What it showed with before; once replaced, deleted.
      const HGDIOBJ before[] = {
          reinterpret_cast<HGDIOBJ>(SendMessageW(item(d, 1005), WM_GETFONT, 0, 0)),
          reinterpret_cast<HGDIOBJ>(SendMessageW(item(d, DIALOG_LINK), WM_GETFONT, 0, 0)),
          reinterpret_cast<HGDIOBJ>(SendMessageW(item(d, DIALOG_LOGO_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0))};
      SendMessageW(d, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      current = dpi;

      RECT now;
      GetWindowRect(d, &now);
      EXPECT_EQ(now.left, suggested.left);
      EXPECT_EQ(now.top, suggested.top);
      EXPECT_EQ(now.right, suggested.right);
      EXPECT_EQ(now.bottom, suggested.bottom);
      const Layout moved = layoutOf(d);
      if (dpi == start) expectSameLayout(d, moved, opened, "back where it opened");
      if (recorded) expectSameLayout(d, moved, native, what.c_str());

      // One font for that DPI on every control, the link's underlined.
      const int height = MulDiv(DIALOG_FONT_POINTS, dpi, 72);
      HFONT shared = reinterpret_cast<HFONT>(SendMessageW(item(d, 1005), WM_GETFONT, 0, 0));
      for (HWND c : children(d)) {
        // Scroll bars and the picture draw no text and keep no font.
        const int id = GetDlgCtrlID(c);
        if (id == 1003 || id == 1006 || id == DIALOG_LOGO_PICTURE) continue;
        const LOGFONTW f = fontOf(c);
        EXPECT_EQ(f.lfHeight < 0 ? -f.lfHeight : f.lfHeight, height) << "control " << GetDlgCtrlID(c);
        EXPECT_EQ(f.lfUnderline != 0, GetDlgCtrlID(c) == DIALOG_LINK) << "control " << GetDlgCtrlID(c);
        if (GetDlgCtrlID(c) != DIALOG_LINK) {
          EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)), shared);
        }
      }
      // The logo scaled anew (its place is in the layouts compared above).
      HWND picture = item(d, DIALOG_LOGO_PICTURE);
      BITMAP b = {};
      ASSERT_NE(
          GetObjectW(reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0)), sizeof b, &b), 0);
      EXPECT_EQ(b.bmWidth, scaleForDpi(LOGO_WIDTH_96, dpi));
      EXPECT_EQ(b.bmHeight, scaleForDpi(LOGO_HEIGHT_96, dpi));
      RECT p;
      GetWindowRect(picture, &p);
      EXPECT_EQ(p.right - p.left, b.bmWidth);
      EXPECT_EQ(p.bottom - p.top, b.bmHeight);

      const HGDIOBJ after[] = {shared, reinterpret_cast<HGDIOBJ>(SendMessageW(item(d, DIALOG_LINK), WM_GETFONT, 0, 0)),
                               reinterpret_cast<HGDIOBJ>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0))};
      const bool firstMove = dpi == moves.front();  // the dialog font before it is the system's
      for (int i = firstMove ? 1 : 0; i < 3; ++i) {
        char any[sizeof(LOGFONTW) + sizeof(BITMAP)];
        if (before[i] != after[i]) {
          EXPECT_EQ(GetObjectW(before[i], sizeof any, any), 0) << "kept: object " << i;
        }
      }

      // Scaled with the DPI, within what font metrics allow.
      const Layout& first = opened;
      for (size_t i = 0; i < moved.children.size(); ++i) {
        if (GetDlgCtrlID(children(d)[i]) == DIALOG_LOGO_PICTURE) continue;  // its own size, checked above
        const double want = (first.children[i].right - first.children[i].left) * double(dpi) / start;
        const double got = moved.children[i].right - moved.children[i].left;
        EXPECT_NEAR(got, want, 2 + want * 0.12) << "width of control " << GetDlgCtrlID(children(d)[i]);
      }
      // What the controls show stays.
      EXPECT_EQ(comboSelection(d, 1005), combo);
      EXPECT_EQ(scrollPosition(d, 1003), stored.animationSpeed);
      EXPECT_TRUE(checked(d, 1016));
      if (!shots.empty())
        saveShot(d, shots + "\\from_" + std::to_string(start) + "_to_" + std::to_string(dpi) + ".bmp");
    }
    click(d, IDCANCEL);
  });
}

// The same DPI again (a move between two monitors of one DPI) only moves it.
TEST_F(DialogDpiChange, TheSameDpiOnlyMovesIt) {
  runDialog([&](HWND d) {
    const int dpi = dpiOf(d);
    const Layout before = layoutOf(d);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(item(d, 1005), WM_GETFONT, 0, 0));
    RECT window;
    GetWindowRect(d, &window);
    const RECT suggested = {20, 30, 20 + window.right - window.left, 30 + window.bottom - window.top};
    SendMessageW(d, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT now;
    GetWindowRect(d, &now);
    EXPECT_EQ(now.left, 20);
    EXPECT_EQ(now.top, 30);
    expectSameLayout(d, layoutOf(d), before, "the same DPI");
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(item(d, 1005), WM_GETFONT, 0, 0)), font);
    click(d, IDCANCEL);
  });
}

}  // namespace
