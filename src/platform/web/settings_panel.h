#pragma once
// The page's settings panel: the configuration dialog's rules beside a
// running saver. The rules edit saverSettings in place, but the saver loads
// that record afresh from the store on every tick; so the panel keeps its
// own record and lends it to saverSettings only while a rule runs. OK saves
// it, and the saver shows it at its next tick.
#include <cstdint>
#include <string>

#include "shell/dialog_rules.h"
#include "shell/settings.h"

struct SettingsPanel {
  SaverSettings record = {};  // what the panel edits
  DialogView view = {};       // what its widgets show
};

// The dialog opening: the settings in force (store, then overrides) shown.
void panelOpen(SettingsPanel* panel);
void panelScroll(SettingsPanel* panel, int32_t control, ScrollRequest request, int32_t thumb);
// A check box or the combo box changed (dialogSetControl).
void panelSetControl(SettingsPanel* panel, int32_t control, int32_t value);
// A button, the picture or the link (dialogCommand). OK also drops the
// address's overrides: from then on the page shows what was saved.
DialogAction panelCommand(SettingsPanel* panel, int32_t control, int32_t notification);

// The dialog as the page builds it: title, address, steps, the character
// entries and every control with its kind, text, rectangle in dialog units,
// setting and whether it follows the background box. JSON, UTF-8.
std::string dialogDescriptionJson();
// What each control shows now, row for row, and the read-out. JSON.
std::string panelViewJson(const SettingsPanel& panel);
