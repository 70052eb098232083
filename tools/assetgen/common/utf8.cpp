/*
 * Decodes bytes to code points, resuming one byte after a malformed start so that valid text
 * behind it survives.
 */
#include "common/utf8.h"

std::vector<uint32_t> decodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // n counts the continuation bytes: e3 81 82 has n = 2, keeps 3 from the lead byte and yields
    // 0x3042.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || (n > 0 && i + n >= s.size())) {
      out.push_back(UTF8_REPLACEMENT);
      ++i;
      continue;
    }
    uint32_t cp = n == 0 ? c : c & (0x3f >> n);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d >> 6) != 2) ok = false;
      cp = (cp << 6) | (d & 0x3f);
    }
    out.push_back(ok ? cp : UTF8_REPLACEMENT);
    i += ok ? n + 1 : 1;
  }
  return out;
}
