#include "shell/dialog_rules.h"

#include <cstdio>

namespace {

// Returns a reference to the table's own row, not a copy, so that dialogControls can keep its
// address.
const SettingDefinition& definitionOf(int32_t SaverSettings::*field) {
  for (const SettingDefinition& d : settingDefinitions) {
    if (d.field == field) return d;
  }
  // Every field has a row; settings.cpp asserts as much.
  return settingDefinitions[0];
}

// Whatever is neither a combo box nor a scroll bar becomes a check box, so a new kind of
// SettingControl needs its own case here.
DialogControlKind kindOf(SettingControl control) {
  if (control == CONTROL_COMBO_BOX) return DIALOG_KIND_COMBO_BOX;
  if (control == CONTROL_SCROLL_BAR) return DIALOG_KIND_SCROLL_BAR;
  return DIALOG_KIND_CHECK_BOX;
}

// A control that edits a setting takes its id and kind from the setting's
// definition. settingDefinitions is constant-initialized, so reading it here,
// during dynamic initialization, is safe.
DialogControl edits(int32_t SaverSettings::*field, const char* text, DialogRect rect, bool followsBackground) {
  const SettingDefinition& d = definitionOf(field);
  return {d.controlId, kindOf(d.control), text, rect, &d, followsBackground};
}

// The setting stays null, so fieldOf must not be given such a row.
DialogControl shows(int32_t id, DialogControlKind kind, const char* text, DialogRect rect,
                    bool followsBackground = false) {
  return {id, kind, text, rect, nullptr, followsBackground};
}

// Compares in 64 bits before narrowing, so a step past either end of int32_t cannot wrap round
// into the range.
int32_t clampToRange(int64_t value, const SettingDefinition& d) {
  if (value < d.minimum) return d.minimum;
  if (value > d.maximum) return d.maximum;
  return static_cast<int32_t>(value);
}

// A reference into the live record: assigning to it edits saverSettings. It dereferences
// c.setting, so callers check the row's kind first.
int32_t& fieldOf(const DialogControl& c) { return saverSettings.*c.setting->field; }

void enableBackgroundControls(DialogView* view, bool enabled) {
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    if (dialogControls[i].followsBackground) view->controls[i].enabled = enabled;
  }
}

// Only what is shown changes: a stored 3 shows no selection, while the field keeps its 3.
int32_t comboSelection(int32_t position) {
  return position >= 0 && position < DIALOG_CHARACTER_ENTRY_COUNT ? position : DIALOG_NO_SELECTION;
}

// fillControls: the combo box, the check boxes and what the background box
// enables. The scroll bars and the read-out are
// dialogRefreshSliders'.
void fillControls(DialogView* view) {
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    DialogControlState& s = view->controls[i];
    s.enabled = true;
    s.value = 0;
    // A stored type outside the entries shows the character it draws.
    if (c.kind == DIALOG_KIND_COMBO_BOX) s.value = drawnCharacter(fieldOf(c));
    if (c.kind == DIALOG_KIND_CHECK_BOX) s.value = fieldOf(c) != 0 ? DIALOG_CHECKED : DIALOG_UNCHECKED;
  }
  enableBackgroundControls(view, saverSettings.displayBG != 0);
}

}  // namespace

const char dialogTitle[] = "Orvae OpenGL スクリーンセーバー";
const char dialogFontFace[] = "ＭＳ Ｐゴシック";
const char dialogWebAddress[] = ORVAE_WEB_ADDRESS;

const char* const dialogCharacterEntries[DIALOG_CHARACTER_ENTRY_COUNT] = {"なし", "オルヴェ", "ミサラ"};

// The read-out row is written out in full because it shows the animation speed under its own id,
// where edits would give it the setting's control id.
const DialogControl dialogControls[DIALOG_CONTROL_COUNT] = {
    shows(DIALOG_NO_ID, DIALOG_KIND_GROUP_BOX, "キャラクター", {7, 7, 115, 79}),
    shows(DIALOG_NO_ID, DIALOG_KIND_LABEL, "種類", {14, 18, 15, 8}),
    edits(&SaverSettings::characterType, nullptr, {14, 28, 95, 46}, false),
    shows(DIALOG_NO_ID, DIALOG_KIND_LABEL, "アニメーション速度", {15, 45, 62, 10}),
    {DIALOG_SPEED_READOUT,
     DIALOG_KIND_READOUT,
     "Static",
     {78, 45, 21, 10},
     &definitionOf(&SaverSettings::animationSpeed),
     false},
    edits(&SaverSettings::animationSpeed, nullptr, {14, 55, 99, 9}, false),
    edits(&SaverSettings::characterColor, "白色で表示する", {14, 70, 95, 10}, false),
    shows(DIALOG_BACKGROUND_GROUP, DIALOG_KIND_GROUP_BOX, "背景", {7, 91, 115, 77}),
    edits(&SaverSettings::displayBG, "背景を表示する", {14, 101, 62, 10}, false),
    edits(&SaverSettings::adjustBG, "画面サイズにあわせる", {22, 113, 97, 10}, true),
    edits(&SaverSettings::crossFade, "切り替え時にフェードする", {22, 126, 89, 10}, true),
    shows(DIALOG_INTERVAL_LABEL, DIALOG_KIND_LABEL, "切り替わる間隔", {16, 141, 46, 8}, true),
    shows(DIALOG_SHORT_LABEL, DIALOG_KIND_LABEL, "短", {13, 152, 9, 8}, true),
    edits(&SaverSettings::bgSpeed, nullptr, {21, 151, 85, 9}, true),
    shows(DIALOG_LONG_LABEL, DIALOG_KIND_LABEL, "長", {108, 152, 8, 8}, true),
    edits(&SaverSettings::displayLogo, "ロゴとURLを表示", {133, 76, 62, 10}, false),
    shows(DIALOG_LOGO_PICTURE, DIALOG_KIND_PICTURE, nullptr, {130, 91, 69, 53}),
    shows(DIALOG_LINK, DIALOG_KIND_LINK, dialogWebAddress, {133, 145, 64, 8}),
    shows(DIALOG_NOTICE, DIALOG_KIND_NOTICE, "OpenGLに対応しているグラフィックボードが必要です。", {23, 180, 163, 11}),
    shows(DIALOG_OK, DIALOG_KIND_DEFAULT_BUTTON, "OK", {147, 8, 53, 14}),
    shows(DIALOG_CANCEL, DIALOG_KIND_BUTTON, "キャンセル", {147, 24, 53, 14}),
    shows(DIALOG_DEFAULTS, DIALOG_KIND_BUTTON, "デフォルト設定", {147, 44, 53, 14}),
};

int dialogControlIndex(int32_t id) {
  // Three rows carry DIALOG_NO_ID; without this test the search would answer with the first of
  // them, row 0.
  if (id == DIALOG_NO_ID) return -1;
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    if (dialogControls[i].id == id) return i;
  }
  return -1;
}

// The pointer leads into the view passed in, so it is good only as long as that view is.
const DialogControlState* dialogControlState(const DialogView& view, int32_t id) {
  int i = dialogControlIndex(id);
  return i < 0 ? nullptr : &view.controls[i];
}

void dialogRefreshSliders(DialogView* view) {
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (c.kind == DIALOG_KIND_SCROLL_BAR) {
      // The clamped speed goes back into the record, which is why dialogPendingSettings can take
      // the speeds as they stand.
      fieldOf(c) = clampToRange(fieldOf(c), *c.setting);
      view->controls[i].value = fieldOf(c);
    }
  }
  // A second pass, because the read-out's row comes before its scroll bar's. In a single pass a
  // stored 500 would read "[500]" beside a thumb at 100.
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (c.kind != DIALOG_KIND_READOUT) continue;
    view->controls[i].value = fieldOf(c);
    // The longest 32-bit number has 11 characters, so brackets and terminator make 14, within the
    // 16 of readout.
    std::snprintf(view->readout, sizeof view->readout, "[%3d]", fieldOf(c));
  }
}

void dialogShowSettings(DialogView* view) {
  // Sets the scroll bar and read-out rows to 0, so dialogRefreshSliders must come second.
  fillControls(view);
  dialogRefreshSliders(view);
}

void dialogOpen(DialogView* view) {
  loadSettings();
  dialogShowSettings(view);
}

void dialogScroll(DialogView* view, int32_t control, ScrollRequest request, int32_t thumb) {
  int i = dialogControlIndex(control);
  // Besides unknown ids, this keeps out rows whose setting is null, which fieldOf could not
  // handle.
  if (i >= 0 && dialogControls[i].kind == DIALOG_KIND_SCROLL_BAR) {
    int32_t& value = fieldOf(dialogControls[i]);
    // Wide enough for a stored value at either end of 32 bits.
    int64_t next = value;
    switch (request) {
      case SCROLL_LINE_LEFT:
        next -= SCROLL_LINE_STEP;
        break;
      case SCROLL_LINE_RIGHT:
        next += SCROLL_LINE_STEP;
        break;
      case SCROLL_PAGE_LEFT:
        next -= SCROLL_PAGE_STEP;
        break;
      case SCROLL_PAGE_RIGHT:
        next += SCROLL_PAGE_STEP;
        break;
      case SCROLL_THUMB_POSITION:
      case SCROLL_THUMB_TRACK:
        next = thumb;
        break;
      default:  // the ends and the end of a scroll move nothing
        break;
    }
    // One clamp serves steps and thumb positions alike: a page right from 95 asks for 105 and,
    // with a maximum of 100, stores 100.
    value = clampToRange(next, *dialogControls[i].setting);
  }
  dialogRefreshSliders(view);
}

void dialogToggleBackground(DialogView* view, bool checked) {
  saverSettings.displayBG = checked ? 1 : 0;
  // The index is used without a test because the displayBG row takes its id from this same
  // definition.
  int i = dialogControlIndex(definitionOf(&SaverSettings::displayBG).controlId);
  view->controls[i].value = checked ? DIALOG_CHECKED : DIALOG_UNCHECKED;
  enableBackgroundControls(view, checked);
}

void dialogSetControl(DialogView* view, int32_t control, int32_t value) {
  int i = dialogControlIndex(control);
  if (i < 0) return;
  const DialogControl& c = dialogControls[i];
  if (c.kind == DIALOG_KIND_COMBO_BOX) {
    view->controls[i].value = comboSelection(value);
  } else if (c.kind == DIALOG_KIND_CHECK_BOX) {
    // Told apart by field rather than by id. This box goes through the toggle because the enabled
    // state of other rows hangs on it.
    if (c.setting->field == &SaverSettings::displayBG) {
      dialogToggleBackground(view, value == DIALOG_CHECKED);
    } else {
      view->controls[i].value = value == DIALOG_CHECKED ? DIALOG_CHECKED : DIALOG_UNCHECKED;
    }
  }
}

void dialogDefaults(DialogView* view) {
  resetSettings();
  dialogShowSettings(view);
}

int32_t dialogAcceptedCharacter(int32_t selection) { return drawnCharacter(selection); }

void dialogPendingSettings(const DialogView& view, SaverSettings* out) {
  // Starting from the whole record carries over the speeds and any field without a combo box or
  // check box. Working on a local copy also lets out be saverSettings itself, as in dialogAccept.
  SaverSettings pending = saverSettings;
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    const int32_t shown = view.controls[i].value;
    if (c.kind == DIALOG_KIND_COMBO_BOX) {
      pending.*c.setting->field = dialogAcceptedCharacter(shown);
    } else if (c.kind == DIALOG_KIND_CHECK_BOX) {
      // Switches come out as exactly 0 or 1: a stored 5 shows as checked and is saved as 1.
      pending.*c.setting->field = shown == DIALOG_CHECKED ? 1 : 0;
    }
  }
  *out = pending;
}

void dialogAccept(const DialogView& view) {
  dialogPendingSettings(view, &saverSettings);
  saveSettings();
}

DialogAction dialogCommand(DialogView* view, int32_t control, int32_t notification) {
  switch (control) {
    case DIALOG_OK:
      dialogAccept(*view);
      return DIALOG_END_OK;
    case DIALOG_CANCEL:
      // Speeds, displayBG or defaults already changed in saverSettings are not put back here; they
      // are just not saved.
      return DIALOG_END_CANCEL;
    case DIALOG_LINK:
    case DIALOG_LOGO_PICTURE:
      // A double click has its own notification, DIALOG_DOUBLE_CLICKED, which does nothing here.
      return notification == DIALOG_CLICKED ? DIALOG_OPEN_ADDRESS : DIALOG_NOTHING;
    case DIALOG_DEFAULTS:
      dialogDefaults(view);
      return DIALOG_SHOW_VIEW;
    default:
      // Combo box, check box and scroll bar changes come in through dialogSetControl and
      // dialogScroll instead.
      return DIALOG_NOTHING;
  }
}
