/*
 * Turns stored values and textual overrides into the settings the scene runs with. One table
 * drives loading, saving and override parsing. Loading fills the record with defaults, then store
 * values, then accepted overrides, each step replacing the one before; applying copies the result
 * into sceneState. An override therefore has to be parsed before loading, and loading has to come
 * before applying.
 */
#include "shell/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/scene_state.h"
#include "shell/settings_store.h"

SaverSettings saverSettings;

// Row order matters: overrides are kept by row index, and applySettings takes the fallback
// character from row 0, so characterType must stay first.
const SettingDefinition settingDefinitions[SETTING_COUNT] = {
    {&SaverSettings::characterType, "Character Type", "character", 1, 0, 2, CONTROL_COMBO_BOX, 1005},
    {&SaverSettings::animationSpeed, "Animation Speed", "speed", 50, 1, 100, CONTROL_SCROLL_BAR, 1003},
    {&SaverSettings::characterColor, "Character Color", "white", 0, 0, 1, CONTROL_CHECK_BOX, 1016},
    {&SaverSettings::displayBG, "Display BG", "background", 1, 0, 1, CONTROL_CHECK_BOX, 1026},
    {&SaverSettings::adjustBG, "Adjust BG", "fit", 0, 0, 1, CONTROL_CHECK_BOX, 1028},
    {&SaverSettings::displayLogo, "Display Logo", "logo", 1, 0, 1, CONTROL_CHECK_BOX, 1023},
    {&SaverSettings::crossFade, "Cross Fade", "crossfade", 0, 0, 1, CONTROL_CHECK_BOX, 1027},
    {&SaverSettings::bgSpeed, "BG Speed", "interval", 25, 1, 100, CONTROL_SCROLL_BAR, 1006},
};

// Compares sizes only: eight int32_t fields make 32 bytes, matching eight rows. A new field
// without a row stops the build; a row naming the wrong field does not.
static_assert(sizeof(SaverSettings) == SETTING_COUNT * sizeof(int32_t),
              "every field of SaverSettings needs a row in settingDefinitions");

namespace {

// Borrowed, since nothing here deletes it: whoever installs a store keeps it alive while it is
// installed.
SettingsStore* currentStore = nullptr;

// Folds ASCII letters only, independent of the locale. The terminators are compared too, so
// "speed" does not match "speeds".
bool sameNameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// Both arrays run parallel to settingDefinitions. As a global the set starts zeroed, so no
// override is present.
struct OverrideSet {
  bool present[SETTING_COUNT];
  int32_t value[SETTING_COUNT];
};
OverrideSet overrides;

}  // namespace

void setSettingsStore(SettingsStore* store) { currentStore = store; }
SettingsStore* settingsStore() { return currentStore; }

const SettingDefinition* findSetting(const char* name) {
  if (!name) return nullptr;
  for (const SettingDefinition& d : settingDefinitions) {
    if (sameNameIgnoringCase(name, d.storeName) || sameNameIgnoringCase(name, d.key)) return &d;
  }
  return nullptr;
}

void resetSettings() {
  for (const SettingDefinition& d : settingDefinitions) saverSettings.*d.field = d.defaultValue;
}

void loadSettings() {
  resetSettings();
  if (currentStore && currentStore->openKey()) {
    for (const SettingDefinition& d : settingDefinitions) {
      int32_t value = 0;
      uint32_t length = 0;
      // Shorter or longer than 4 bytes is unreadable: the default stays.
      if (currentStore->readValue(d.storeName, &value, &length) && length == 4) saverSettings.*d.field = value;
    }
    // Closed only after a successful openKey; a key that failed to open leaves the defaults in
    // place.
    currentStore->closeKey();
  }
  // Runs last and without a store as well, so an override wins over both the default and the
  // stored value.
  for (int i = 0; i < SETTING_COUNT; ++i) {
    if (overrides.present[i]) saverSettings.*settingDefinitions[i].field = overrides.value[i];
  }
}

void saveSettings() {
  if (!currentStore) return;
  StoredValue values[SETTING_COUNT];
  for (int i = 0; i < SETTING_COUNT; ++i) {
    values[i] = {settingDefinitions[i].storeName, saverSettings.*settingDefinitions[i].field};
  }
  currentStore->writeValues(values, SETTING_COUNT);
}

// Only selchara is range-checked here, because the store may hold any 32-bit number; the other
// values pass through as loaded.
void applySettings() {
  const SaverSettings& s = saverSettings;
  // selchara indexes three-row tables: anything else is the default, the boy.
  sceneState.selchara = (s.characterType >= 0 && s.characterType <= 2) ? s.characterType
                                                                        : settingDefinitions[0].defaultValue;
  sceneState.animationSpeed = s.animationSpeed;
  sceneState.showBackground = s.displayBG;
  sceneState.fitBackground = s.adjustBG;
  sceneState.showLogo = s.displayLogo;
  sceneState.crossFade = s.crossFade;
  sceneState.backgroundInterval = s.bgSpeed;
  sceneState.whiteCharacter = s.characterColor;
  // A black character on the black clear colour would be invisible.
  if (s.displayBG == 0) sceneState.whiteCharacter = 1;
}

// A rejected override leaves the set untouched, and a repeated name replaces the earlier value.
// The record itself changes at the next loadSettings.
bool parseSettingOverride(const char* text, ValidationMessage* why) {
  if (!text) return fail(why, "no override given");
  const char* eq = std::strchr(text, '=');
  if (!eq) return fail(why, "override \"%s\" is not of the form Name=value", text);
  char name[64];
  size_t nameLength = static_cast<size_t>(eq - text);
  if (nameLength == 0) return fail(why, "override \"%s\" names no setting", text);
  // The buffer takes at most 63 characters and the terminator, so a longer name is refused before
  // the copy.
  if (nameLength >= sizeof name) return fail(why, "unknown setting \"%.40s...\"", text);
  std::memcpy(name, text, nameLength);
  name[nameLength] = '\0';
  const SettingDefinition* d = findSetting(name);
  if (!d) return fail(why, "unknown setting \"%s\"", name);

  const char* digits = eq + 1;
  // strtol skips leading blanks; a value must be the number alone.
  if (*digits == '\0' || !(*digits == '-' || *digits == '+' || (*digits >= '0' && *digits <= '9')))
    return fail(why, "%s: \"%s\" is not a number", d->storeName, digits);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  long long v = std::strtoll(digits, &end, 10);
  if (end == digits || *end != '\0') return fail(why, "%s: \"%s\" is not a number", d->storeName, digits);
  // long long is wider than 32 bits, so 3000000000 parses intact and is refused here instead of
  // wrapping in the cast below.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
    return fail(why, "%s: %s does not fit in 32 bits", d->storeName, digits);
  if (v < d->minimum || v > d->maximum)
    return fail(why, "%s: %lld is outside %d..%d", d->storeName, v, d->minimum, d->maximum);
  int index = static_cast<int>(d - settingDefinitions);
  overrides.present[index] = true;
  overrides.value[index] = static_cast<int32_t>(v);
  return true;
}

void clearSettingOverrides() { overrides = OverrideSet{}; }
