/*
 * Passes settings writes on while recording their outcome, and lists stored values whose length is
 * not four bytes.
 */
#include "platform/gtk/checked_store.h"

#include <cerrno>

#include "shell/settings.h"

bool CheckedStore::writeValues(const StoredValue* values, int count) {
  writeAsked_ = true;
  // Cleared so that an older error is not taken for this write's; without inner_ the write fails
  // with error 0.
  errno = 0;
  writeSucceeded_ = inner_ && inner_->writeValues(values, count);
  writeError_ = writeSucceeded_ ? 0 : errno;
  return writeSucceeded_;
}

void CheckedStore::resetWrite() {
  writeAsked_ = false;
  writeSucceeded_ = false;
  writeError_ = 0;
}

std::string unreadableValueNames(SettingsStore* store, int* count) {
  std::string names;
  *count = 0;
  if (!store || !store->openKey()) return names;
  for (const SettingDefinition& d : settingDefinitions) {
    int32_t value = 0;
    uint32_t length = 0;
    // A value for which readValue returns false is skipped, not listed.
    if (!store->readValue(d.storeName, &value, &length) || length == 4) continue;
    if (!names.empty()) names += ", ";
    names += "\"";
    names += d.storeName;
    names += "\"";
    ++*count;
  }
  store->closeKey();
  return names;
}
