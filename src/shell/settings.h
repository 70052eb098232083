#pragma once
// The eight user settings, their one definition table, and the operations
// that load, save, reset and apply them.
#include <cstdint>
#include <string_view>

#include "base/validation.h"
#include "runtime/saver_settings.h"

extern SaverSettings saverSettings;

// How the configuration dialog edits a setting.
enum SettingControl : int32_t {
  CONTROL_COMBO_BOX = 1,   // selected position
  CONTROL_SCROLL_BAR = 2,  // position, with the range below
  CONTROL_CHECK_BOX = 3,   // check state 0 or 1
};

// One setting, defined once: the store, the dialogs and the command-line
// overrides all read this table.
struct SettingDefinition {
  int32_t SaverSettings::*field;
  const char* storeName;  // value name in the store
  const char* key;        // short lower-case name for overrides
  int32_t defaultValue;
  int32_t minimum;  // range the dialog offers; the store keeps what it is given
  int32_t maximum;
  SettingControl control;
  int32_t controlId;  // dialog control that shows it
};

constexpr int SETTING_COUNT = 8;

// In record order, which is also the order of reading and writing the store.
extern const SettingDefinition settingDefinitions[SETTING_COUNT];

// Which names a lookup accepts: a store holds value names only; an override
// may also use the short key.
enum SettingNames : int32_t {
  STORE_NAMES = 1,
  STORE_NAMES_AND_KEYS = 2,
};

// The one place a name becomes a setting: the definition with this name,
// ignoring case as registry value names do, or null.
const SettingDefinition* findSetting(std::string_view name, SettingNames accepted = STORE_NAMES_AND_KEYS);

void resetSettings();
// Defaults, then every value the store holds as exactly 4 bytes, then the
// override set.
void loadSettings();
void saveSettings();
// The record as drawn into sceneState.settings (settingsAsDrawn).
void applySettings();
// What the scene draws for a stored record: the character by
// drawnCharacter, and a white character without a background, as a black
// one on the black clear colour would be invisible. The rest as stored.
SaverSettings settingsAsDrawn(const SaverSettings& stored);

// Adds "Name=value" to the override set; Name is a store value name
// ("Animation Speed") or a short key ("speed"). Rejects unknown names,
// values that are not decimal 32-bit integers and values outside the
// setting's range, with the reason in why.
bool parseSettingOverride(const char* text, ValidationMessage* why);
void clearSettingOverrides();
