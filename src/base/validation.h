#pragma once
#include <cstdarg>
#include <cstdio>

// What a validate() found wrong, in words that name the rule broken.
struct ValidationMessage {
  char text[256] = {};
};

// Writes the reason into why (when given) and returns false, so that a check
// reads: if (bad) return fail(why, "bone %d: ...", b);
inline bool fail(ValidationMessage* why, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline bool fail(ValidationMessage* why, const char* format, ...) {
  if (why) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(why->text, sizeof why->text, format, args);
    va_end(args);
  }
  return false;
}
