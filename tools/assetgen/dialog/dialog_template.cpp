/*
 * Turns the shared control table into a Windows resource script and saves it under the output
 * directory. generateDialog asks dialogTemplateScript for the whole text, which passes each string
 * through rcWideString and each control kind through formOf. An error in any of them comes back as
 * false with a reason, and the file is written only after the complete script has been built.
 */
#include "dialog/dialog_template.h"

#include <cstdio>
#include <filesystem>

#include "assetgen.h"
#include "common/emit.h"
#include "common/utf8.h"
#include "shell/dialog_rules.h"

namespace {

// The system's predefined control classes, as ordinals of the template.
constexpr int BUTTON_CLASS = 0x80;
constexpr int STATIC_CLASS = 0x82;
constexpr int SCROLL_BAR_CLASS = 0x84;
constexpr int COMBO_BOX_CLASS = 0x85;

struct ControlForm {
  int windowClass;
  const char* styles;  // beside WS_CHILD and WS_VISIBLE, which every control has
};

// Classes and styles are given in full through CONTROL statements: the
// shorthand statements would add styles of their own.
ControlForm formOf(DialogControlKind kind) {
  // There is no default case: a kind not listed falls through to the null styles below, which
  // dialogTemplateScript reports as an error. A new kind therefore needs its own case here.
  switch (kind) {
    case DIALOG_KIND_GROUP_BOX:
      return {BUTTON_CLASS, "BS_GROUPBOX"};
    case DIALOG_KIND_LABEL:
    case DIALOG_KIND_READOUT:
      return {STATIC_CLASS, "SS_LEFT | WS_GROUP"};
    case DIALOG_KIND_COMBO_BOX:
      return {COMBO_BOX_CLASS, "CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP"};
    case DIALOG_KIND_SCROLL_BAR:
      return {SCROLL_BAR_CLASS, "SBS_HORZ | WS_TABSTOP"};
    case DIALOG_KIND_CHECK_BOX:
      return {BUTTON_CLASS, "BS_AUTOCHECKBOX | WS_TABSTOP"};
    // Static controls report clicks to the dialog only with SS_NOTIFY, so the picture and the link
    // both carry it.
    case DIALOG_KIND_PICTURE:
      return {STATIC_CLASS, "SS_BITMAP | SS_NOTIFY"};
    case DIALOG_KIND_LINK:
      return {STATIC_CLASS, "SS_LEFT | SS_NOTIFY | WS_TABSTOP"};
    case DIALOG_KIND_NOTICE:
      return {STATIC_CLASS, "SS_CENTER | WS_BORDER | WS_GROUP"};
    case DIALOG_KIND_DEFAULT_BUTTON:
      return {BUTTON_CLASS, "BS_DEFPUSHBUTTON | WS_TABSTOP"};
    case DIALOG_KIND_BUTTON:
      return {BUTTON_CLASS, "BS_PUSHBUTTON | WS_TABSTOP"};
  }
  return {0, nullptr};
}

void appendf(std::string* out, const char* format, auto... args) {
  char line[256];
  std::snprintf(line, sizeof line, format, args...);
  *out += line;
}

}  // namespace

// Sets *literal only on success. A genuine U+FFFD in the text is refused as well, since decodeUtf8
// uses that same value to mark malformed bytes. Control characters such as line breaks take the \x
// path.
bool rcWideString(const std::string& utf8, std::string* literal) {
  std::string out = "L\"";
  for (uint32_t cp : decodeUtf8(utf8)) {
    if (cp == UTF8_REPLACEMENT || cp > 0x10ffff || (cp >= 0xd800 && cp < 0xe000)) return false;
    if (cp == '"') {
      out += "\"\"";
    } else if (cp == '\\') {
      out += "\\\\";
    } else if (cp >= 0x20 && cp < 0x7f) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      // Always four digits: the compiler reads at most four, so a following
      // hex digit is not taken into the escape.
      appendf(&out, "\\x%04x", static_cast<unsigned>(cp));
    } else {
      // Splits the code point into a surrogate pair: U+1F600 gives v = 0xf600, hence d83d and
      // de00.
      const uint32_t v = cp - 0x10000;
      appendf(&out, "\\x%04x\\x%04x", static_cast<unsigned>(0xd800 + (v >> 10)),
              static_cast<unsigned>(0xdc00 + (v & 0x3ff)));
    }
  }
  *literal = out + "\"";
  return true;
}

// *script is set only on success. Pass *why in empty: the title error replaces its contents, but
// the control errors are appended to it.
bool dialogTemplateScript(std::string* script, std::string* why) {
  std::string title, face;
  if (!rcWideString(dialogTitle, &title) || !rcWideString(dialogFontFace, &face)) {
    *why = "the dialog's title or font name is not UTF-8";
    return false;
  }
  std::string s =
      "// Written by the asset generator from the dialog's control table; the\n"
      "// saver's resource script includes it. Template order is the tab order.\n";
  // The position can stay 0, 0 because DS_CENTER places the dialog.
  appendf(&s, "%d DIALOGEX 0, 0, %d, %d\n", DIALOG_RESOURCE, DIALOG_WIDTH, DIALOG_HEIGHT);
  s += "STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT\n";
  s += "CAPTION " + title + "\n";
  // Normal weight, upright, the Japanese character set (SHIFTJIS_CHARSET).
  appendf(&s, "FONT %d, %s, 400, 0, 0x80\n", DIALOG_FONT_POINTS, face.c_str());
  s += "BEGIN\n";
  for (const DialogControl& c : dialogControls) {
    const ControlForm form = formOf(c.kind);
    if (!form.styles) {
      appendf(why, "control %d has no known kind", c.id);
      return false;
    }
    // The first field of CONTROL is either a bare resource number, for a picture, or a quoted
    // string; a null text becomes L"".
    std::string text;
    if (c.kind == DIALOG_KIND_PICTURE) {
      text = std::to_string(DIALOG_LOGO_BITMAP);  // a bitmap resource, by its id
    } else if (!rcWideString(c.text ? c.text : "", &text)) {
      appendf(why, "the text of control %d is not UTF-8", c.id);
      return false;
    }
    appendf(&s, "  CONTROL %s, %d, 0x%02x, %s | WS_CHILD | WS_VISIBLE, %d, %d, %d, %d\n", text.c_str(), c.id,
            form.windowClass, form.styles, c.rect.x, c.rect.y, c.rect.width, c.rect.height);
  }
  s += "END\n";
  *script = s;
  return true;
}

// A bad text or an unknown kind stops the run before anything on disk is touched, so an earlier
// script stays as it was.
bool generateDialog(const std::string& outDir) {
  std::string script, why;
  if (!dialogTemplateScript(&script, &why)) {
    std::fprintf(stderr, "assetgen dialog: %s\n", why.c_str());
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir + "/win", ec);
  if (ec) {
    std::fprintf(stderr, "assetgen dialog: cannot create %s/win: %s\n", outDir.c_str(), ec.message().c_str());
    return false;
  }
  // writeTextFile has already printed the reason for a failure.
  if (!writeTextFile(outDir + "/win/dialog2003.rc", script)) return false;
  std::printf("dialog: %d controls in template %d\n", DIALOG_CONTROL_COUNT, DIALOG_RESOURCE);
  return true;
}
