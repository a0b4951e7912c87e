#include "runtime/builtins/text_steps.h"

#include <cstring>

size_t Text_Advance(const char* s, size_t n, size_t p, int64_t count, int64_t* taken) {
  int64_t stepped = 0;
  while (stepped < count && p < n) {
    p = Text_Next(s, n, p);
    ++stepped;
  }
  if (taken != nullptr) *taken = stepped;
  return p;
}

int64_t Text_CountChars(const char* s, size_t n) {
  size_t continuation = 0;
  size_t i = 0;
  // A byte 10xxxxxx has bit 7 set and bit 6 clear.
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    const uint64_t marks = word & ~(word << 1) & 0x8080808080808080ull;
    continuation += size_t(__builtin_popcountll(marks));
  }
  for (; i < n; ++i) continuation += (uint8_t(s[i]) & 0xC0) == 0x80 ? 1 : 0;
  return int64_t(n - continuation);
}

uint32_t Text_DecodeAt(const char* s, size_t n, size_t p) {
  if (p >= n) return 0;
  const uint8_t b = uint8_t(s[p]);
  const size_t length = Text_LeadLength(b);
  auto c = [&](size_t k) -> uint32_t { return p + k < n ? uint32_t(uint8_t(s[p + k]) & 0x3F) : 0; };
  switch (length) {
    case 1:
      return b;
    case 2:
      return (uint32_t(b & 0x1F) << 6) | c(1);
    case 3:
      return (uint32_t(b & 0x0F) << 12) | (c(1) << 6) | c(2);
    default:
      return (uint32_t(b & 0x07) << 18) | (c(1) << 12) | (c(2) << 6) | c(3);
  }
}

size_t Text_Encode(uint32_t c, char out[4]) {
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | ((c >> 12) & 0x0F));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | ((c >> 18) & 0x07));
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

bool Text_AllAscii(const char* s, size_t a, size_t b) {
  size_t i = a;
  for (; i + 8 <= b; i += 8) {
    uint64_t word;
    std::memcpy(&word, s + i, 8);
    if ((word & 0x8080808080808080ull) != 0) return false;
  }
  for (; i < b; ++i) {
    if (uint8_t(s[i]) >= 0x80) return false;
  }
  return true;
}

size_t Text_FindAtCharStart(const char* s, size_t n, size_t p, const char* sub, size_t m) {
  if (m == 0) return p <= n ? p : n;
  if (m > n) return n;
  const size_t last = n - m;  // latest start that fits
  while (p <= last) {
    // The next byte equal to sub's first byte is a candidate; it is a character
    // start when only ASCII bytes lie between p and it (p always is one).
    const void* hit = std::memchr(s + p, sub[0], last - p + 1);
    if (hit == nullptr) return n;
    const size_t q = size_t(static_cast<const char*>(hit) - s);
    if (!Text_AllAscii(s, p, q)) {
      // Multi-byte characters in between: step to or past the candidate.
      while (p < q) p = Text_Next(s, n, p);
      if (p != q) continue;  // the candidate sat inside a character
    }
    if (std::memcmp(s + q, sub, m) == 0) return q;
    p = Text_Next(s, n, q);
  }
  return n;
}
