#include "platform/win32/test_support.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

bool parseLong(const char* text, long low, long high, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (errno || *end != '\0' || v < low || v > high) return false;
  *out = v;
  return true;
}

unsigned long long handleNumber(HWND window) {
  return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window));
}

void formatPlus2To64(unsigned long long value, char* out, size_t size) {
  unsigned __int128 n = (static_cast<unsigned __int128>(1) << 64) + value;
  char digits[48];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0 && count < sizeof digits);
  size_t i = 0;
  for (; i < count && i + 1 < size; ++i) out[i] = digits[count - 1 - i];
  out[i] = '\0';
}

void pumpMessagesFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
  }
}
