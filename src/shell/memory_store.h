#pragma once
// A settings store held in memory: for tests and for the headless host,
// which must not touch the user's own settings. Values are raw bytes so
// that values of the wrong length can be set up too; names match ignoring
// case, as registry value names do.
#include <cstdint>

#include "shell/settings_store.h"

class MemorySettingsStore : public SettingsStore {
 public:
  static constexpr int CAPACITY = 16;
  static constexpr int NAME_SIZE = 64;
  static constexpr int DATA_SIZE = 16;

  bool openKey() override;
  bool readValue(const char* name, int32_t* value, uint32_t* length) override;
  void closeKey() override;
  bool writeValues(const StoredValue* values, int count) override;

  // The key exists from the first value put in it; removing it removes
  // every value.
  bool hasKey() const { return keyPresent_; }
  void removeKey();
  // A 4-byte little-endian value.
  bool setValue(const char* name, int32_t value);
  // Data of any length up to DATA_SIZE.
  bool setBytes(const char* name, const uint8_t* data, uint32_t length);
  void removeValue(const char* name);
  // Reads back what was stored; false when missing or not 4 bytes long.
  bool value(const char* name, int32_t* out) const;
  // A store that refuses to open or write, like a key without access.
  void setLocked(bool locked) { locked_ = locked; }

  int openCount() const { return openCount_; }
  int writeCount() const { return writeCount_; }

 private:
  struct Entry {
    char name[NAME_SIZE];
    uint8_t data[DATA_SIZE];
    uint32_t length;
    bool used;
  };
  Entry* find(const char* name);
  const Entry* find(const char* name) const;

  Entry entries_[CAPACITY] = {};
  bool keyPresent_ = false;
  bool locked_ = false;
  int openCount_ = 0;
  int writeCount_ = 0;
};
