#pragma once
// Command-line options of the offscreen programs: one number parser and one
// loop over the options, so every command rejects a bad value the same way:
// "COMMAND: --option what it needs", exit status 2.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A whole decimal number from low to high; false for anything else (empty,
// trailing text, out of range, null).
bool parseNumber(const char* text, long long low, long long high, long long* out);
// A decimal number from low to high (no NaN, no trailing text).
bool parseDecimal(const char* text, double low, double high, double* out);
// WxH, each 1 to 16384.
bool parseSize(const char* text, int* width, int* height);

// One option: its name, how many values follow it, and what to do with them.
// take gets the values (null for those missing past the end) and returns
// null when they were taken, else what the option needs ("needs 1 or 2").
struct CommandOption {
  const char* name;
  int values;
  std::function<const char*(const char* const* values)> take;
};

// The common kinds: a whole number from low to high, a text (a file name),
// a switch that needs no value.
CommandOption numberOption(const char* name, long long low, long long high, int* field, const char* needs);
// Repeatable: each value is added to *list.
CommandOption numberListOption(const char* name, long long low, long long high, std::vector<int>* list,
                               const char* needs);
// --seed S, 0 to 4294967295, handed to take.
CommandOption seedOption(const std::function<void(uint32_t)>& take);
// --size WxH, each 1 to 16384, handed to take.
CommandOption sizeOption(const std::function<void(int width, int height)>& take);
CommandOption textOption(const char* name, std::string* field, const char* needs);
CommandOption switchOption(const char* name, bool* field);

// Goes through argv[1..argc-1]. Returns 0 to go on; -1 after --help or -h
// (usage written to standard output); 2 after a bad value or an unknown
// option, with the reason (and, for an unknown option, the usage) on
// standard error.
int parseCommandOptions(const char* command, int argc, char** argv, const std::vector<CommandOption>& options,
                        void (*usage)(FILE* to));
