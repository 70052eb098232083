#pragma once
// The page's address query, ?character=girl&speed=70&white=1: setting
// overrides by the names of the one settings table (short keys or store
// names, any case), the characters also by name, and the page's own options.
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/saver_settings.h"

struct PageOptions {
  bool seedGiven = false;
  uint32_t seed = 0;   // ?seed=N: start-up seeds with N instead of the clock
  bool trace = false;  // ?trace=1: the trace lines go to the console
};

// One query component with %XX escapes and '+' decoded. False when an
// escape is malformed.
bool decodeQueryComponent(std::string_view text, std::string* out);

using QueryWarning = void (*)(const char* text, void* context);

// Reads every name=value pair of query (with or without its leading '?')
// into options and the settings override set. A pair that is not taken is
// ignored and reported through warn, naming the pair and the reason; empty
// pairs are skipped. Returns how many pairs were ignored.
int applyPageQuery(std::string_view query, PageOptions* options, QueryWarning warn, void* context);
