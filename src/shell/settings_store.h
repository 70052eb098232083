#pragma once
// Where the settings persist: a per-user key holding named 32-bit values.
// One implementation per platform (registry, per-user file) and a memory
// store for tests and the headless host.
#include <cstdint>

// One value as written: its store name and the 32-bit value.
struct StoredValue {
  const char* name;
  int32_t value;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Opens the key for reading; false when it is missing or cannot be opened.
  virtual bool openKey() = 0;
  // Reads one value of the open key. False when there is no such value.
  // Otherwise *length is the byte length of the value's data, whatever its
  // type, and *value holds it as a little-endian 32-bit integer when the
  // length is exactly 4 (unchanged otherwise).
  virtual bool readValue(const char* name, int32_t* value, uint32_t* length) = 0;
  virtual void closeKey() = 0;
  // Creates the key when missing and writes the values, each as a 32-bit
  // integer. False when nothing could be written.
  virtual bool writeValues(const StoredValue* values, int count) = 0;
};

// With no store installed every setting takes its default and saving does
// nothing.
void setSettingsStore(SettingsStore* store);
SettingsStore* settingsStore();
