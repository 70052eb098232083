#pragma once
// UTF-8 text as code points, for lettering and for resource scripts.
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t UTF8_REPLACEMENT = 0xfffd;

// A malformed byte becomes UTF8_REPLACEMENT.
std::vector<uint32_t> decodeUtf8(const std::string& s);
