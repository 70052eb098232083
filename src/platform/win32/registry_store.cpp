/*
 * Keeps the settings as values under one registry key of the current user. Reads use the handle
 * openKey leaves in key_, while writeValues opens and closes its own and needs no openKey before
 * it.
 */
#include "platform/win32/registry_store.h"

#include "platform/win32/saver_logic.h"

static_assert(ERROR_SUCCESS == QUERY_SUCCESS && ERROR_MORE_DATA == QUERY_MORE_DATA,
              "the query results the store tells apart");

bool RegistrySettingsStore::openKey() {
  // Closing first keeps a repeated open from leaking the old handle and leaves key_ null on
  // failure, so readValue then returns false.
  closeKey();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, REGISTRY_SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  key_ = key;
  return true;
}

bool RegistrySettingsStore::readValue(const char* name, int32_t* value, uint32_t* length) {
  if (!key_ || !name) return false;
  BYTE data[4] = {};
  DWORD size = sizeof data;
  LONG status = RegQueryValueExA(key_, name, nullptr, nullptr, data, &size);
  return storedValueFromQuery(status, size, data, value, length);
}

void RegistrySettingsStore::closeKey() {
  if (!key_) return;
  RegCloseKey(key_);
  key_ = nullptr;
}

bool RegistrySettingsStore::writeValues(const StoredValue* values, int count) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, REGISTRY_SETTINGS_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // One value that fails does not stop the others.
  bool anyWritten = false;
  for (int i = 0; i < count; ++i) {
    DWORD data = static_cast<DWORD>(values[i].value);
    // The call stands left of the || so that it still runs after an earlier success.
    anyWritten = RegSetValueExA(key, values[i].name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
                     ERROR_SUCCESS ||
                 anyWritten;
  }
  RegCloseKey(key);
  return anyWritten;
}
