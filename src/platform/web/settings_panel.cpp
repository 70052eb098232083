#include "platform/web/settings_panel.h"

#include <cstdio>

namespace {

// Runs one rule with the panel's record in saverSettings, then gives the
// saver its own back.
template <typename Rule>
auto withPanelRecord(SettingsPanel* panel, Rule rule) {
  // A copy, not a reference: the next line overwrites saverSettings, and this is what restores it.
  const SaverSettings saver = saverSettings;
  saverSettings = panel->record;
  // The destructor does the exchange back, so it happens after the rule's result is built and
  // works for rules that return nothing. What the rule changed in saverSettings is saved to
  // panel->record before the saver's copy returns; the other order would lose it.
  struct Restore {
    SettingsPanel* panel;
    const SaverSettings& saver;
    ~Restore() {
      panel->record = saverSettings;
      saverSettings = saver;
    }
  } restore{panel, saver};
  return rule();
}

const char* kindName(DialogControlKind kind) {
  switch (kind) {
    case DIALOG_KIND_GROUP_BOX:
      return "group";
    case DIALOG_KIND_LABEL:
      return "label";
    case DIALOG_KIND_READOUT:
      return "readout";
    case DIALOG_KIND_COMBO_BOX:
      return "combo";
    case DIALOG_KIND_SCROLL_BAR:
      return "scroll";
    case DIALOG_KIND_CHECK_BOX:
      return "check";
    case DIALOG_KIND_PICTURE:
      return "picture";
    case DIALOG_KIND_LINK:
      return "link";
    case DIALOG_KIND_NOTICE:
      return "notice";
    case DIALOG_KIND_DEFAULT_BUTTON:
      return "default-button";
    case DIALOG_KIND_BUTTON:
      return "button";
  }
  return "label";
}

// A null text becomes the JSON word null, without quotes, which keeps it distinct from an empty
// string.
void appendString(std::string* out, const char* text) {
  if (!text) {
    *out += "null";
    return;
  }
  *out += '"';
  for (const char* p = text; *p; ++p) {
    // Unsigned, because where char is signed the bytes of a UTF-8 sequence are negative and would
    // count as control characters below 0x20.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      *out += escaped;
    } else {
      *out += static_cast<char>(c);  // UTF-8 passes as it is
    }
  }
  *out += '"';
}

void appendInt(std::string* out, long long value) { *out += std::to_string(value); }

// Places the comma by looking at the last character: none right after '{', one before each later
// field. It must therefore be called inside an open object, with out not empty; array elements get
// their commas from the loops instead.
void appendField(std::string* out, const char* name) {
  if (out->back() != '{') *out += ',';
  appendString(out, name);
  *out += ':';
}

void appendIntField(std::string* out, const char* name, long long value) {
  appendField(out, name);
  appendInt(out, value);
}

void appendStringField(std::string* out, const char* name, const char* value) {
  appendField(out, name);
  appendString(out, value);
}

void appendSetting(std::string* out, const SettingDefinition* d) {
  if (!d) {
    *out += "null";
    return;
  }
  *out += '{';
  appendStringField(out, "key", d->key);
  appendStringField(out, "name", d->storeName);
  appendIntField(out, "min", d->minimum);
  appendIntField(out, "max", d->maximum);
  appendIntField(out, "default", d->defaultValue);
  *out += '}';
}

}  // namespace

void panelOpen(SettingsPanel* panel) {
  withPanelRecord(panel, [&] { dialogOpen(&panel->view); });
}

void panelScroll(SettingsPanel* panel, int32_t control, ScrollRequest request, int32_t thumb) {
  withPanelRecord(panel, [&] { dialogScroll(&panel->view, control, request, thumb); });
}

void panelSetControl(SettingsPanel* panel, int32_t control, int32_t value) {
  withPanelRecord(panel, [&] { dialogSetControl(&panel->view, control, value); });
}

DialogAction panelCommand(SettingsPanel* panel, int32_t control, int32_t notification) {
  DialogAction action = withPanelRecord(panel, [&] { return dialogCommand(&panel->view, control, notification); });
  // Runs after withPanelRecord has returned, so saverSettings is the saver's own again here. Other
  // actions, cancel included, do not clear the overrides.
  if (action == DIALOG_END_OK) clearSettingOverrides();
  return action;
}

std::string dialogDescriptionJson() {
  std::string out = "{";
  appendStringField(&out, "title", dialogTitle);
  appendStringField(&out, "address", dialogWebAddress);
  appendIntField(&out, "width", DIALOG_WIDTH);
  appendIntField(&out, "height", DIALOG_HEIGHT);
  appendIntField(&out, "lineStep", SCROLL_LINE_STEP);
  appendIntField(&out, "pageStep", SCROLL_PAGE_STEP);
  appendIntField(&out, "checked", DIALOG_CHECKED);
  appendIntField(&out, "unchecked", DIALOG_UNCHECKED);
  appendIntField(&out, "noSelection", DIALOG_NO_SELECTION);
  appendIntField(&out, "clicked", DIALOG_CLICKED);
  appendField(&out, "ids");
  out += '{';
  appendIntField(&out, "ok", DIALOG_OK);
  appendIntField(&out, "cancel", DIALOG_CANCEL);
  appendIntField(&out, "defaults", DIALOG_DEFAULTS);
  appendIntField(&out, "readout", DIALOG_SPEED_READOUT);
  appendIntField(&out, "link", DIALOG_LINK);
  appendIntField(&out, "picture", DIALOG_LOGO_PICTURE);
  appendIntField(&out, "shortLabel", DIALOG_SHORT_LABEL);
  appendIntField(&out, "longLabel", DIALOG_LONG_LABEL);
  out += '}';
  appendField(&out, "requests");
  out += '{';
  appendIntField(&out, "lineLeft", SCROLL_LINE_LEFT);
  appendIntField(&out, "lineRight", SCROLL_LINE_RIGHT);
  appendIntField(&out, "pageLeft", SCROLL_PAGE_LEFT);
  appendIntField(&out, "pageRight", SCROLL_PAGE_RIGHT);
  appendIntField(&out, "thumbPosition", SCROLL_THUMB_POSITION);
  appendIntField(&out, "thumbTrack", SCROLL_THUMB_TRACK);
  appendIntField(&out, "toLeft", SCROLL_TO_LEFT);
  appendIntField(&out, "toRight", SCROLL_TO_RIGHT);
  appendIntField(&out, "end", SCROLL_END);
  out += '}';
  appendField(&out, "actions");
  out += '{';
  appendIntField(&out, "nothing", DIALOG_NOTHING);
  appendIntField(&out, "showView", DIALOG_SHOW_VIEW);
  appendIntField(&out, "endOk", DIALOG_END_OK);
  appendIntField(&out, "endCancel", DIALOG_END_CANCEL);
  appendIntField(&out, "openAddress", DIALOG_OPEN_ADDRESS);
  out += '}';
  appendField(&out, "entries");
  out += '[';
  for (int i = 0; i < DIALOG_CHARACTER_ENTRY_COUNT; ++i) {
    if (i > 0) out += ',';
    appendString(&out, dialogCharacterEntries[i]);
  }
  out += ']';
  appendField(&out, "controls");
  out += '[';
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    const DialogControl& c = dialogControls[i];
    if (i > 0) out += ',';
    out += '{';
    appendIntField(&out, "id", c.id);
    appendStringField(&out, "kind", kindName(c.kind));
    appendStringField(&out, "text", c.text);
    appendIntField(&out, "x", c.rect.x);
    appendIntField(&out, "y", c.rect.y);
    appendIntField(&out, "width", c.rect.width);
    appendIntField(&out, "height", c.rect.height);
    appendField(&out, "setting");
    appendSetting(&out, c.setting);
    appendField(&out, "followsBackground");
    out += c.followsBackground ? "true" : "false";
    out += '}';
  }
  out += "]}";
  return out;
}

std::string panelViewJson(const SettingsPanel& panel) {
  std::string out = "{";
  appendStringField(&out, "readout", panel.view.readout);
  appendField(&out, "controls");
  out += '[';
  for (int i = 0; i < DIALOG_CONTROL_COUNT; ++i) {
    if (i > 0) out += ',';
    out += '{';
    // Index i means the same control in dialogControls and in panel.view.controls; the id ties the
    // entry to its description.
    appendIntField(&out, "id", dialogControls[i].id);
    appendField(&out, "enabled");
    out += panel.view.controls[i].enabled ? "true" : "false";
    appendIntField(&out, "value", panel.view.controls[i].value);
    out += '}';
  }
  out += "]}";
  return out;
}
