#include "platform/web/local_storage_store.h"

#include <cstdio>
#include <string>

namespace {

// Item texts of ours are a dozen bytes; a longer one is not a number.
constexpr int ITEM_TEXT_SIZE = 32;

std::string itemName(const char* valueName) { return std::string(STORAGE_ITEM_PREFIX) + valueName; }

}  // namespace

void readStoredText(const char* text, int32_t* value, uint32_t* length) {
  *length = 0;
  const char* p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  if (*p == '\0') return;
  int64_t v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return;
    v = v * 10 + (*p - '0');
    // Stops before v can overflow. 2147483648 must still pass here, as "-2147483648" is valid; the
    // range check below refuses it when positive.
    if (v > INT64_C(2147483648)) return;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return;
  *value = static_cast<int32_t>(v);
  *length = 4;
}

bool LocalStorageSettingsStore::openKey() { return storageAvailable() || !visitOnly_.empty(); }

bool LocalStorageSettingsStore::readValue(const char* name, int32_t* value, uint32_t* length) {
  auto kept = visitOnly_.find(name);
  if (kept != visitOnly_.end()) {
    *value = kept->second;
    *length = 4;
    return true;
  }
  if (!storageAvailable()) return false;
  char text[ITEM_TEXT_SIZE];
  int size = items_.get(itemName(name).c_str(), text, ITEM_TEXT_SIZE);
  if (size < 0) return false;
  if (size >= ITEM_TEXT_SIZE) {
    *length = 0;
    return true;
  }
  readStoredText(text, value, length);
  return true;
}

bool LocalStorageSettingsStore::writeValues(const StoredValue* values, int count) {
  const bool available = storageAvailable();
  for (int i = 0; i < count; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(values[i].value));
    if (available && items_.set(itemName(values[i].name).c_str(), text)) {
      visitOnly_.erase(values[i].name);
    } else {
      visitOnly_[values[i].name] = values[i].value;
      keptForVisit_ = true;
    }
  }
  return count > 0;
}
