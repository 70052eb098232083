#pragma once
// The settings in the browser's localStorage: the eight values of the
// settings table, each an item named after the key and the value,
// "Kestavo/Orvae SS OpenGL Type/Animation Speed", holding its decimal text.
// The saver reads them on every tick, so a change saved in another tab
// shows at the next one.
#include <cstdint>
#include <map>
#include <string>

#include "shell/settings_store.h"

constexpr const char* STORAGE_ITEM_PREFIX = "Kestavo/Orvae SS OpenGL Type/";

// The page's storage as the store uses it; the page supplies the browser's,
// the tests their own.
struct TextItems {
  // False when the storage cannot be used at all (blocked by the browser).
  bool (*available)();
  // Copies item name into out (size bytes, always terminated) and returns
  // its length in bytes, or -1 when there is no such item.
  int (*get)(const char* name, char* out, int size);
  // False when the item could not be written (storage full or blocked).
  bool (*set)(const char* name, const char* text);
};

// The text of an item as a stored value: a decimal 32-bit integer, and
// nothing else, is 4 bytes long; any other text has no usable length, so its
// setting keeps the default, as a registry value of the wrong type does.
void readStoredText(const char* text, int32_t* value, uint32_t* length);

// A value the browser refuses to keep (site data blocked, storage full) is
// kept in memory instead and read from there: the change lasts for the
// visit rather than vanishing at the next tick. The page tells the visitor.
class LocalStorageSettingsStore : public SettingsStore {
 public:
  explicit LocalStorageSettingsStore(const TextItems& items) : items_(items) {}

  bool openKey() override;
  bool readValue(const char* name, int32_t* value, uint32_t* length) override;
  void closeKey() override {}
  bool writeValues(const StoredValue* values, int count) override;

  // True once a value was saved that only this visit keeps.
  bool keptForVisit() const { return keptForVisit_; }

 private:
  bool storageAvailable() const { return items_.available && items_.available(); }

  TextItems items_;
  std::map<std::string, int32_t> visitOnly_;  // store name -> value the browser refused
  bool keptForVisit_ = false;
};
