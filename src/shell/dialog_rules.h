#pragma once
// The configuration dialog's rules, once for every host: its controls and
// their texts, how the settings show in them, scroll steps and clamps, the
// speed read-out, which controls the show-background box enables, what the
// default-settings button puts back and what OK stores.
//
// A host builds its widgets from dialogControls, copies a DialogView into
// them whenever an operation here hands one back, and reports what the user
// does. The dialog edits saverSettings in place, as the store's record; only
// OK saves it. Nothing here knows a window system.
#include <cstdint>

#include "shell/settings.h"

// The dialog as a resource and a window.
constexpr int32_t DIALOG_RESOURCE = 2003;
constexpr int32_t DIALOG_LOGO_BITMAP = 110;  // the picture beside the address
constexpr int32_t DIALOG_HAND_CURSOR = 111;  // shown over the address
constexpr int DIALOG_WIDTH = 207;            // dialog units
constexpr int DIALOG_HEIGHT = 209;
extern const char dialogTitle[];  // UTF-8
// The dialog's font: face name (UTF-8) and size in points.
extern const char dialogFontFace[];
constexpr int DIALOG_FONT_POINTS = 9;

// The product web address: the text of the link and what a click opens.
extern const char dialogWebAddress[];

// What the dialog closes with; the host makes it the exit code.
constexpr int DIALOG_RESULT_OK = 1;
constexpr int DIALOG_RESULT_CANCEL = 2;

// Ids of the controls that edit no setting. The controls that do (combo box,
// scroll bars, check boxes) take their ids from settingDefinitions.
enum DialogControlId : int32_t {
  DIALOG_NO_ID = -1,  // frames and labels that no rule addresses
  DIALOG_OK = 1,
  DIALOG_CANCEL = 2,
  DIALOG_SPEED_READOUT = 1004,
  DIALOG_LINK = 1021,
  DIALOG_LOGO_PICTURE = 1022,
  DIALOG_DEFAULTS = 1024,
  DIALOG_BACKGROUND_GROUP = 1025,
  DIALOG_SHORT_LABEL = 1029,
  DIALOG_LONG_LABEL = 1030,
  DIALOG_INTERVAL_LABEL = 1031,
  DIALOG_NOTICE = 1032,
};

enum DialogControlKind : int32_t {
  DIALOG_KIND_GROUP_BOX = 1,
  DIALOG_KIND_LABEL,
  DIALOG_KIND_READOUT,  // a label whose text is DialogView::readout
  DIALOG_KIND_COMBO_BOX,
  DIALOG_KIND_SCROLL_BAR,
  DIALOG_KIND_CHECK_BOX,
  DIALOG_KIND_PICTURE,  // DIALOG_LOGO_BITMAP, clickable
  DIALOG_KIND_LINK,     // the web address drawn as a link, clickable
  DIALOG_KIND_NOTICE,   // centred text in a border
  DIALOG_KIND_DEFAULT_BUTTON,
  DIALOG_KIND_BUTTON,
};

// Position and size in dialog units.
struct DialogRect {
  int16_t x, y, width, height;
};

struct DialogControl {
  int32_t id;
  DialogControlKind kind;
  const char* text;  // UTF-8; null where the control has none
  DialogRect rect;
  const SettingDefinition* setting;  // the setting it shows, or null
  bool followsBackground;            // enabled only while the background is shown
};

// Template order, which is also the tab order.
constexpr int DIALOG_CONTROL_COUNT = 22;
extern const DialogControl dialogControls[DIALOG_CONTROL_COUNT];

// The combo box's entries; the position is the value of characterType.
constexpr int DIALOG_CHARACTER_ENTRY_COUNT = CHARACTER_GIRL + 1;
extern const char* const dialogCharacterEntries[DIALOG_CHARACTER_ENTRY_COUNT];

// Row of dialogControls with this id; -1 for DIALOG_NO_ID and unknown ids.
int dialogControlIndex(int32_t id);

// A scroll bar's requests. The values are Win32's SB_* codes, so the Win32
// host passes the low word of WM_HSCROLL's wParam as it is:
// SB_LINELEFT 0, SB_LINERIGHT 1, SB_PAGELEFT 2, SB_PAGERIGHT 3,
// SB_THUMBPOSITION 4, SB_THUMBTRACK 5, SB_LEFT 6, SB_RIGHT 7, SB_ENDSCROLL 8.
// Other hosts map their own events onto these.
enum ScrollRequest : int32_t {
  SCROLL_LINE_LEFT = 0,       // -SCROLL_LINE_STEP
  SCROLL_LINE_RIGHT = 1,      // +SCROLL_LINE_STEP
  SCROLL_PAGE_LEFT = 2,       // -SCROLL_PAGE_STEP
  SCROLL_PAGE_RIGHT = 3,      // +SCROLL_PAGE_STEP
  SCROLL_THUMB_POSITION = 4,  // the thumb position
  SCROLL_THUMB_TRACK = 5,     // the thumb position, while dragged
  SCROLL_TO_LEFT = 6,         // no change, nor for any value not named here
  SCROLL_TO_RIGHT = 7,        // no change
  SCROLL_END = 8,             // no change
};
constexpr int32_t SCROLL_LINE_STEP = 1;
constexpr int32_t SCROLL_PAGE_STEP = 10;

// Check states and the combo box without a selection, as Win32 has them
// (BST_UNCHECKED, BST_CHECKED, CB_ERR).
constexpr int32_t DIALOG_UNCHECKED = 0;
constexpr int32_t DIALOG_CHECKED = 1;
constexpr int32_t DIALOG_NO_SELECTION = -1;
// The notifications of a click and of a double click on the picture or the
// link (STN_CLICKED, STN_DBLCLK).
constexpr int32_t DIALOG_CLICKED = 0;
constexpr int32_t DIALOG_DOUBLE_CLICKED = 1;

// What one control shows.
struct DialogControlState {
  bool enabled;
  // Combo box: the selected position, or DIALOG_NO_SELECTION. Check box:
  // DIALOG_CHECKED or DIALOG_UNCHECKED. Scroll bar: the thumb position,
  // within the setting's range. Read-out: the value it shows. Else 0.
  int32_t value;
};

constexpr int DIALOG_READOUT_SIZE = 16;

// What the dialog shows, row for row of dialogControls.
struct DialogView {
  DialogControlState controls[DIALOG_CONTROL_COUNT];
  char readout[DIALOG_READOUT_SIZE];  // "[%3d]" of the animation speed: "[  1]", "[ 50]", "[100]"
};

// The state of the control with this id, or null.
const DialogControlState* dialogControlState(const DialogView& view, int32_t id);

// What the host does after a command.
enum DialogAction : int32_t {
  DIALOG_NOTHING = 0,
  DIALOG_SHOW_VIEW,     // copy the view into the widgets again
  DIALOG_END_OK,        // close with DIALOG_RESULT_OK; the settings are saved
  DIALOG_END_CANCEL,    // close with DIALOG_RESULT_CANCEL; nothing is saved
  DIALOG_OPEN_ADDRESS,  // open dialogWebAddress with the shell's default action
};

// Opening: loadSettings, then dialogShowSettings. The host sets each scroll
// bar's range from its setting's minimum and maximum.
void dialogOpen(DialogView* view);

// The whole record in the view: first both speeds are brought into their
// ranges in saverSettings (a stored 0 or 500 shows, and is saved, as 1 or
// 100); then the combo box selects the character the saver draws for
// characterType (drawnCharacter: the boy for a value outside the entries),
// each check box is checked when its field is nonzero, the scroll
// bars and the read-out show the speeds, and the background controls are
// enabled exactly when displayBG is nonzero.
void dialogShowSettings(DialogView* view);

// Both speeds brought into their ranges in saverSettings, and shown in the
// scroll bars and the read-out; the other controls stay as they are.
void dialogRefreshSliders(DialogView* view);

// A request from scroll bar control: moves the animation speed or the
// background interval in saverSettings, brings both speeds back into range
// and shows them and the read-out; the other controls stay as they are.
// thumb counts only for the two thumb requests. Another control changes
// nothing, but the speeds are still shown.
void dialogScroll(DialogView* view, int32_t control, ScrollRequest request, int32_t thumb);

// The user changed a check box or the combo box: the view shows value (a
// check state, DIALOG_CHECKED alone counting as checked; a combo position).
// The record takes it only on OK, except for the show-background box, which
// dialogToggleBackground handles at once. Other controls are ignored.
void dialogSetControl(DialogView* view, int32_t control, int32_t value);

// The show-background box: displayBG takes it at once, and the background
// controls are enabled or disabled with it; their values stay.
void dialogToggleBackground(DialogView* view, bool checked);

// The default-settings button: resetSettings, then dialogShowSettings.
// Nothing is saved until OK.
void dialogDefaults(DialogView* view);

// The character OK stores for a combo selection: drawnCharacter's rule, so
// that with no selection OK stores the boy, the character the saver draws
// for such a value, and OK keeps what the user has been seeing.
int32_t dialogAcceptedCharacter(int32_t selection);

// The record OK would save, without saving it: saverSettings with
// characterType from the combo selection (dialogAcceptedCharacter) and the
// five switches 1 where their box shows DIALOG_CHECKED and 0 otherwise; the
// speeds are in the record already. A live preview shows this.
void dialogPendingSettings(const DialogView& view, SaverSettings* out);

// OK: dialogPendingSettings into saverSettings, then saveSettings.
void dialogAccept(const DialogView& view);

// A command from a button, the picture or the link, with its notification:
// OK accepts and ends with 1, Cancel ends with 2, the default-settings button
// puts the defaults in the view, and a click (DIALOG_CLICKED, and no other
// notification) on the picture or the link opens the address. Any other
// control does nothing.
DialogAction dialogCommand(DialogView* view, int32_t control, int32_t notification);
