#pragma once
// Small helpers shared by the Wine test programs.
#include <windows.h>

// Parses a whole decimal argument within [low, high].
bool parseLong(const char* text, long low, long high, long* out);

// A window handle as the decimal number a command line carries.
unsigned long long handleNumber(HWND window);

// Writes 2^64 + value in decimal: a number that a parser wrapping at 64 bits
// would turn back into value.
void formatPlus2To64(unsigned long long value, char* out, size_t size);

// Dispatches this thread's messages for the given time.
void pumpMessagesFor(DWORD milliseconds);
