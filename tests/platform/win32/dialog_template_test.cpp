// Dialog 2003 as orvae.scr carries it, read from the template's bytes
// (Wine changes some styles of the windows it makes from it), and the
// windows the system makes from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/dialog_harness.h"
#include "shell/dialog_rules.h"

namespace {

constexpr int BUTTON = 0x80, STATIC = 0x82, SCROLL_BAR = 0x84, COMBO_BOX = 0x85;
constexpr DWORD LABEL = SS_LEFT | WS_GROUP, CHECK_BOX = BS_AUTOCHECKBOX | WS_TABSTOP;

// Template order, with every control's class and styles beside WS_CHILD and
// WS_VISIBLE.
const struct {
  int id;
  int windowClass;
  DWORD style;
} EXPECTED[] = {
    {-1, BUTTON, BS_GROUPBOX},
    {-1, STATIC, LABEL},
    {1005, COMBO_BOX, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
    {-1, STATIC, LABEL},
    {1004, STATIC, LABEL},
    {1003, SCROLL_BAR, SBS_HORZ | WS_TABSTOP},
    {1016, BUTTON, CHECK_BOX},
    {1025, BUTTON, BS_GROUPBOX},
    {1026, BUTTON, CHECK_BOX},
    {1028, BUTTON, CHECK_BOX},
    {1027, BUTTON, CHECK_BOX},
    {1031, STATIC, LABEL},
    {1029, STATIC, LABEL},
    {1006, SCROLL_BAR, SBS_HORZ | WS_TABSTOP},
    {1030, STATIC, LABEL},
    {1023, BUTTON, CHECK_BOX},
    {1022, STATIC, SS_BITMAP | SS_NOTIFY},
    {1021, STATIC, SS_LEFT | SS_NOTIFY | WS_TABSTOP},
    {1032, STATIC, SS_CENTER | WS_BORDER | WS_GROUP},
    {IDOK, BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {IDCANCEL, BUTTON, BS_PUSHBUTTON | WS_TABSTOP},
    {1024, BUTTON, BS_PUSHBUTTON | WS_TABSTOP},
};
static_assert(sizeof EXPECTED / sizeof EXPECTED[0] == DIALOG_CONTROL_COUNT);

// A string or an ordinal of a template.
struct NameOrOrdinal {
  bool ordinal = false;
  int number = 0;
  std::string text;
};

// Reads an extended dialog template; any read past its end sets failed.
class TemplateReader {
 public:
  TemplateReader(const BYTE* data, size_t size) : start_(data), at_(data), end_(data + size) {}
  bool failed() const { return failed_; }
  WORD word() {
    WORD v = 0;
    read(&v, 2);
    return v;
  }
  DWORD dword() {
    DWORD v = 0;
    read(&v, 4);
    return v;
  }
  BYTE byte() {
    BYTE v = 0;
    read(&v, 1);
    return v;
  }
  short coordinate() { return static_cast<short>(word()); }
  std::string text() {
    std::wstring w;
    for (WORD c = word(); c != 0 && !failed_; c = word()) w += static_cast<wchar_t>(c);
    return utf8(w.c_str());
  }
  NameOrOrdinal nameOrOrdinal() {
    NameOrOrdinal n;
    const WORD first = word();
    if (first == 0xffff) {
      n.ordinal = true;
      n.number = word();
    } else if (first != 0) {
      at_ -= 2;
      n.text = text();
    }
    return n;
  }
  void alignToDword() {
    while ((at_ - start_) % 4 != 0 && at_ < end_) ++at_;
  }
  void skip(size_t n) {
    if (n > static_cast<size_t>(end_ - at_)) failed_ = true;
    at_ += failed_ ? 0 : n;
  }

 private:
  void read(void* out, size_t n) {
    if (failed_ || n > static_cast<size_t>(end_ - at_)) {
      failed_ = true;
      return;
    }
    std::memcpy(out, at_, n);
    at_ += n;
  }
  const BYTE* start_;
  const BYTE* at_;
  const BYTE* end_;
  bool failed_ = false;
};

TEST(DialogTemplate, TheSaversTemplateIsTheControlTable) {
  HRSRC resource = FindResourceExW(saverModule, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(DIALOG_RESOURCE),
                                   MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  ASSERT_NE(resource, nullptr) << "no Japanese dialog 2003";
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(saverModule, resource)));
  ASSERT_NE(data, nullptr);
  TemplateReader r(data, SizeofResource(saverModule, resource));

  EXPECT_EQ(r.word(), 1);       // version
  EXPECT_EQ(r.word(), 0xffff);  // the extended form
  r.dword();                    // help id
  EXPECT_EQ(r.dword(), 0u);     // extended style
  EXPECT_EQ(r.dword(), static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT));
  const int count = r.word();
  ASSERT_EQ(count, DIALOG_CONTROL_COUNT);
  EXPECT_EQ(r.coordinate(), 0);
  EXPECT_EQ(r.coordinate(), 0);
  EXPECT_EQ(r.coordinate(), 207);
  EXPECT_EQ(r.coordinate(), 209);
  const NameOrOrdinal menu = r.nameOrOrdinal(), windowClass = r.nameOrOrdinal();
  EXPECT_TRUE(!menu.ordinal && menu.text.empty());
  EXPECT_TRUE(!windowClass.ordinal && windowClass.text.empty());
  EXPECT_EQ(r.text(), "Orvae OpenGL スクリーンセーバー");
  EXPECT_EQ(r.word(), 9);  // points
  r.word();                // weight
  r.byte();                // italic
  r.byte();                // character set
  EXPECT_EQ(r.text(), "ＭＳ Ｐゴシック");

  for (int i = 0; i < count; ++i) {
    const DialogControl& c = dialogControls[i];
    SCOPED_TRACE(testing::Message() << "control " << i << ", id " << EXPECTED[i].id);
    r.alignToDword();
    r.dword();  // help id
    EXPECT_EQ(r.dword(), 0u);
    EXPECT_EQ(r.dword(), EXPECTED[i].style | WS_CHILD | WS_VISIBLE);
    const short x = r.coordinate(), y = r.coordinate(), width = r.coordinate(), height = r.coordinate();
    EXPECT_EQ(x, c.rect.x);
    EXPECT_EQ(y, c.rect.y);
    EXPECT_EQ(width, c.rect.width);
    EXPECT_EQ(height, c.rect.height);
    const int id = static_cast<int>(r.dword());
    EXPECT_EQ(id, EXPECTED[i].id);
    EXPECT_EQ(id, c.id);
    const NameOrOrdinal cls = r.nameOrOrdinal();
    EXPECT_TRUE(cls.ordinal);
    EXPECT_EQ(cls.number, EXPECTED[i].windowClass);
    const NameOrOrdinal text = r.nameOrOrdinal();
    if (c.kind == DIALOG_KIND_PICTURE) {
      EXPECT_TRUE(text.ordinal);
      EXPECT_EQ(text.number, DIALOG_LOGO_BITMAP);
    } else {
      EXPECT_FALSE(text.ordinal);
      EXPECT_EQ(text.text, c.text ? c.text : "");
    }
    r.skip(r.word());  // creation data
    ASSERT_FALSE(r.failed());
  }
}

TEST(DialogTemplate, WindowsInTemplateOrderAndTabOrder) {
  const INT_PTR result = runDialog([](HWND d) {
    std::vector<int> ids, expectedIds;
    for (HWND c : children(d)) ids.push_back(static_cast<short>(GetDlgCtrlID(c)));
    for (const DialogControl& c : dialogControls) expectedIds.push_back(c.id);
    EXPECT_EQ(ids, expectedIds);

    std::vector<int> tabs;
    HWND first = GetNextDlgTabItem(d, nullptr, FALSE);
    HWND at = first;
    do {
      tabs.push_back(GetDlgCtrlID(at));
      at = GetNextDlgTabItem(d, at, FALSE);
    } while (at && at != first && tabs.size() < 40);
    EXPECT_EQ(tabs, (std::vector<int>{1005, 1003, 1016, 1026, 1028, 1027, 1006, 1023, 1021, IDOK, IDCANCEL, 1024}));

    // The picture shows bitmap 110, the logo.
    BITMAP logo = {};
    HGDIOBJ image =
        reinterpret_cast<HGDIOBJ>(SendDlgItemMessageW(d, DIALOG_LOGO_PICTURE, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(GetObjectW(image, sizeof logo, &logo), 0);
    EXPECT_EQ(logo.bmWidth, 120);
    EXPECT_EQ(logo.bmHeight, 80);
    click(d, IDCANCEL);
  });
  EXPECT_EQ(result, DIALOG_RESULT_CANCEL);
}

}  // namespace
