#include "platform/headless/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

bool parseNumber(const char* text, long long low, long long high, long long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

bool parseDecimal(const char* text, double low, double high, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // NaN fails both comparisons, so it is kept out by asking for the range.
  if (errno || *end != '\0' || !(v >= low && v <= high)) return false;
  *out = v;
  return true;
}

bool parseSize(const char* text, int* width, int* height) {
  const char* x = text ? std::strchr(text, 'x') : nullptr;
  if (!x) return false;
  long long w = 0, h = 0;
  if (!parseNumber(std::string(text, x).c_str(), 1, 16384, &w) || !parseNumber(x + 1, 1, 16384, &h)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

CommandOption numberOption(const char* name, long long low, long long high, int* field, const char* needs) {
  return {name, 1, [=](const char* const* v) -> const char* {
            long long n = 0;
            if (!parseNumber(v[0], low, high, &n)) return needs;
            *field = static_cast<int>(n);
            return nullptr;
          }};
}

CommandOption numberListOption(const char* name, long long low, long long high, std::vector<int>* list,
                               const char* needs) {
  return {name, 1, [=](const char* const* v) -> const char* {
            long long n = 0;
            if (!parseNumber(v[0], low, high, &n)) return needs;
            list->push_back(static_cast<int>(n));
            return nullptr;
          }};
}

CommandOption seedOption(const std::function<void(uint32_t)>& take) {
  return {"--seed", 1, [=](const char* const* v) -> const char* {
            long long n = 0;
            if (!parseNumber(v[0], 0, 0xffffffffLL, &n)) return "needs a number from 0 to 4294967295";
            take(static_cast<uint32_t>(n));
            return nullptr;
          }};
}

CommandOption sizeOption(const std::function<void(int width, int height)>& take) {
  return {"--size", 1, [=](const char* const* v) -> const char* {
            int w = 0, h = 0;
            if (!parseSize(v[0], &w, &h)) return "needs WxH, each 1 to 16384";
            take(w, h);
            return nullptr;
          }};
}

CommandOption textOption(const char* name, std::string* field, const char* needs) {
  return {name, 1, [=](const char* const* v) -> const char* {
            if (!v[0]) return needs;
            *field = v[0];
            return nullptr;
          }};
}

CommandOption switchOption(const char* name, bool* field) {
  return {name, 0, [=](const char* const*) -> const char* {
            *field = true;
            return nullptr;
          }};
}

int parseCommandOptions(const char* command, int argc, char** argv, const std::vector<CommandOption>& options,
                        void (*usage)(FILE* to)) {
  for (int i = 1; i < argc; ++i) {
    const char* name = argv[i];
    if (!std::strcmp(name, "--help") || !std::strcmp(name, "-h")) {
      usage(stdout);
      return -1;
    }
    const CommandOption* option = nullptr;
    for (const CommandOption& o : options)
      if (!std::strcmp(name, o.name)) option = &o;
    if (!option) {
      std::fprintf(stderr, "%s: unknown option '%s'\n", command, name);
      usage(stderr);
      return 2;
    }
    std::vector<const char*> values(option->values);
    for (int k = 0; k < option->values; ++k) values[k] = i + 1 + k < argc ? argv[i + 1 + k] : nullptr;
    if (const char* needs = option->take(values.data())) {
      std::fprintf(stderr, "%s: %s %s\n", command, name, needs);
      return 2;
    }
    i += option->values;
  }
  return 0;
}
