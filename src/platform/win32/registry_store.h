#pragma once
// The settings in the current user's registry: one key, eight REG_DWORD
// values, read with full access and written by creating the key.
#include <windows.h>

#include "shell/settings_store.h"

constexpr const char* REGISTRY_SETTINGS_KEY = "Software\\Kestavo\\Orvae SS OpenGL Type";

class RegistrySettingsStore : public SettingsStore {
 public:
  ~RegistrySettingsStore() override { closeKey(); }

  // A key the user may read but not write counts as missing: reading asks
  // for full access.
  bool openKey() override;
  // Any value that fits 4 bytes is read whatever its type; a longer one
  // reports its length and so takes the default.
  bool readValue(const char* name, int32_t* value, uint32_t* length) override;
  void closeKey() override;
  // False when the key cannot be created or opened for writing; then
  // nothing is written and the old values stay.
  bool writeValues(const StoredValue* values, int count) override;

 private:
  HKEY key_ = nullptr;
};
