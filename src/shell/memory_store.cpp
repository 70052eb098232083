/*
 * Imitates a registry key with a fixed array of slots, found by scanning for the name. Every value
 * written goes through setBytes, the one place that fills a slot. The lock affects openKey and
 * writeValues alone, so values can still be set up and inspected directly while the store is
 * locked.
 */
#include "shell/memory_store.h"

#include <cstring>

#include "base/text.h"

MemorySettingsStore::Entry* MemorySettingsStore::find(const char* name) {
  for (Entry& e : entries_) {
    if (e.used && equalsIgnoringCase(e.name, name)) return &e;
  }
  return nullptr;
}

const MemorySettingsStore::Entry* MemorySettingsStore::find(const char* name) const {
  return const_cast<MemorySettingsStore*>(this)->find(name);
}

bool MemorySettingsStore::openKey() {
  // Counted before the test, so refused opens count too.
  ++openCount_;
  return keyPresent_ && !locked_;
}

bool MemorySettingsStore::readValue(const char* name, int32_t* value, uint32_t* length) {
  const Entry* e = find(name);
  if (!e) return false;
  *length = e->length;
  // For other lengths *value is left untouched, so the caller must look at *length before using
  // it.
  if (e->length == 4) {
    uint32_t v =
        uint32_t(e->data[0]) | uint32_t(e->data[1]) << 8 | uint32_t(e->data[2]) << 16 | uint32_t(e->data[3]) << 24;
    *value = static_cast<int32_t>(v);
  }
  return true;
}

void MemorySettingsStore::closeKey() {}

bool MemorySettingsStore::writeValues(const StoredValue* values, int count) {
  if (locked_) return false;
  ++writeCount_;
  keyPresent_ = true;
  bool all = true;
  // setValue stands left of && so that one failure does not keep the remaining values from being
  // written.
  for (int i = 0; i < count; ++i) all = setValue(values[i].name, values[i].value) && all;
  return all;
}

void MemorySettingsStore::removeKey() {
  for (Entry& e : entries_) e = Entry{};
  keyPresent_ = false;
}

bool MemorySettingsStore::setValue(const char* name, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  // Low byte first: 300 is stored as 2C 01 00 00.
  const uint8_t data[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return setBytes(name, data, 4);
}

bool MemorySettingsStore::setBytes(const char* name, const uint8_t* data, uint32_t length) {
  // A name may have at most 63 characters, leaving room for the terminator.
  if (!name || std::strlen(name) >= NAME_SIZE || length > DATA_SIZE) return false;
  Entry* e = find(name);
  if (!e) {
    for (Entry& free : entries_) {
      if (!free.used) {
        e = &free;
        break;
      }
    }
    // With all slots taken a new name fails, but an existing one can still be overwritten.
    if (!e) return false;
    std::strcpy(e->name, name);
    e->used = true;
  }
  if (length) std::memcpy(e->data, data, length);
  e->length = length;
  keyPresent_ = true;
  return true;
}

void MemorySettingsStore::removeValue(const char* name) {
  // Frees the slot for reuse; the key stays present even when this was its last value.
  if (Entry* e = find(name)) *e = Entry{};
}

bool MemorySettingsStore::value(const char* name, int32_t* out) const {
  const Entry* e = find(name);
  if (!e || e->length != 4) return false;
  *out = static_cast<int32_t>(uint32_t(e->data[0]) | uint32_t(e->data[1]) << 8 | uint32_t(e->data[2]) << 16 |
                              uint32_t(e->data[3]) << 24);
  return true;
}
