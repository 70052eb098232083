#include "shell/settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/text.h"
#include "runtime/scene_state.h"
#include "shell/settings_store.h"

SaverSettings saverSettings;

const SettingDefinition settingDefinitions[SETTING_COUNT] = {
    {&SaverSettings::characterType, "Character Type", "character", CHARACTER_BOY, CHARACTER_NONE, CHARACTER_GIRL,
     CONTROL_COMBO_BOX, 1005},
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

const SettingDefinition* findSetting(std::string_view name, SettingNames accepted) {
  for (const SettingDefinition& d : settingDefinitions) {
    if (equalsIgnoringCase(name, d.storeName)) return &d;
    if (accepted == STORE_NAMES_AND_KEYS && equalsIgnoringCase(name, d.key)) return &d;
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

SaverSettings settingsAsDrawn(const SaverSettings& stored) {
  SaverSettings drawn = stored;
  drawn.characterType = drawnCharacter(stored.characterType);
  if (stored.displayBG == 0) drawn.characterColor = 1;
  return drawn;
}

void applySettings() { sceneState.settings = settingsAsDrawn(saverSettings); }

bool parseSettingOverride(const char* text, ValidationMessage* why) {
  if (!text) return fail(why, "no override given");
  const char* eq = std::strchr(text, '=');
  if (!eq) return fail(why, "override \"%s\" is not of the form Name=value", text);
  const std::string_view name(text, static_cast<size_t>(eq - text));
  if (name.empty()) return fail(why, "override \"%s\" names no setting", text);
  const SettingDefinition* d = findSetting(name);
  if (!d) {
    // A long name is shown by its start.
    if (name.size() >= 64) return fail(why, "unknown setting \"%.40s...\"", text);
    return fail(why, "unknown setting \"%.*s\"", static_cast<int>(name.size()), name.data());
  }

  const char* digits = eq + 1;
  // strtol skips leading blanks; a value must be the number alone.
  if (*digits == '\0' || !(*digits == '-' || *digits == '+' || (*digits >= '0' && *digits <= '9')))
    return fail(why, "%s: \"%s\" is not a number", d->storeName, digits);
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(digits, &end, 10);
  if (end == digits || *end != '\0') return fail(why, "%s: \"%s\" is not a number", d->storeName, digits);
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
