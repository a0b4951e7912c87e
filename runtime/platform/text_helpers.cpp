#include "runtime/platform/text_helpers.h"

#include <algorithm>

char* Support_IntToString(int32_t value, char* buffer, int base) {
  if (base < 2 || base > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  // Centred on '0' so that negative remainders pick the same digit as positive ones;
  // the value is never negated, which keeps INT32_MIN safe.
  static const char kDigits[] =
      "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
  char* out = buffer;
  int32_t rest = value;
  do {
    *out++ = kDigits[35 + rest % base];
    rest /= base;
  } while (rest != 0);
  if (value < 0) *out++ = '-';
  *out = '\0';
  std::reverse(buffer, out);
  return buffer;
}

uint32_t Support_NextPowerOfTwo(uint32_t n) {
  if (n == 0) return 0;
  --n;
  n |= n >> 1;
  n |= n >> 2;
  n |= n >> 4;
  n |= n >> 8;
  n |= n >> 16;
  return n + 1;  // wraps to 0 above 0x80000000
}
