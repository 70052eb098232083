#pragma once
// The settings window must tell the user when OK could not save, but
// saveSettings returns nothing: this store passes every call on to the
// real one and keeps the result of the write, with errno as the write
// left it.
#include <string>

#include "shell/settings_store.h"

class CheckedStore : public SettingsStore {
 public:
  explicit CheckedStore(SettingsStore* inner) : inner_(inner) {}

  bool openKey() override { return inner_ && inner_->openKey(); }
  bool readValue(const char* name, int32_t* value, uint32_t* length) override {
    return inner_ && inner_->readValue(name, value, length);
  }
  void closeKey() override {
    if (inner_) inner_->closeKey();
  }
  bool writeValues(const StoredValue* values, int count) override;

  // Forgets the last write, before a save.
  void resetWrite();
  // Whether a write was asked for since resetWrite, and whether it went
  // through; the error number it failed with, 0 when none was left.
  bool writeAsked() const { return writeAsked_; }
  bool writeSucceeded() const { return writeSucceeded_; }
  int writeError() const { return writeError_; }

 private:
  SettingsStore* inner_;
  bool writeAsked_ = false;
  bool writeSucceeded_ = false;
  int writeError_ = 0;
};

// The names of the settings whose stored values cannot be read (they are
// present but not 4 bytes long), as "\"Animation Speed\", \"BG Speed\"";
// empty when there are none or the key cannot be opened.
std::string unreadableValueNames(SettingsStore* store, int* count);
