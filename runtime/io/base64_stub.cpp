/*
 * Encodes through one loop that pads missing bytes with zero, and decodes by shifting sextets into
 * a 24-bit group. Encoding refuses a buffer that cannot hold the whole text, while decoding stops
 * storing at its limit. Both the decoder and the length count end at the first character that
 * Sextet rejects.
 */
#include "runtime/io/base64_stub.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

bool base64_encode(const void* bytes, size_t length, char* out, size_t capacity) {
  const size_t needed = 4 * ((length + 2) / 3) + 1;
  if (out == nullptr || capacity < needed) {
    // A refused call still leaves an empty string wherever there is room for one.
    if (out != nullptr && capacity > 0) out[0] = '\0';
    return false;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  size_t o = 0;
  for (size_t i = 0; i < length; i += 3) {
    const uint32_t b0 = in[i];
    const uint32_t b1 = i + 1 < length ? in[i + 1] : 0;
    const uint32_t b2 = i + 2 < length ? in[i + 2] : 0;
    const uint32_t group = b0 << 16 | b1 << 8 | b2;
    out[o++] = kAlphabet[(group >> 18) & 63];
    out[o++] = kAlphabet[(group >> 12) & 63];
    out[o++] = i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
    out[o++] = i + 2 < length ? kAlphabet[group & 63] : '=';
  }
  out[o] = '\0';
  return true;
}

int base64_decoded_length(const char* text) {
  if (text == nullptr || text[0] == '\0') return -3;
  const size_t length = std::strlen(text);
  // Index of the last group's first character. For "TWFuTQ==" it is 4, n starts at 3, 'Q' adds one
  // and '=' ends the count at 4.
  const size_t lastGroup = (length - 1) / 4 * 4;
  int n = int(3 * ((length - 1) / 4));
  for (size_t i = lastGroup + 1; i < length && i < lastGroup + 4 && Sextet(text[i]) >= 0; ++i) ++n;
  return n;
}

int base64_decode(const char* text, size_t capacity, uint8_t* out, bool terminate) {
  if (text == nullptr || out == nullptr || capacity == 0) return 0;
  const size_t limit = terminate ? capacity - 1 : capacity;
  size_t o = 0;
  uint32_t group = 0;
  int filled = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const int v = Sextet(*p);
    if (v < 0) break;
    group = group << 6 | uint32_t(v);
    // Three bytes leave the group from the top down; the limit may cut it part way.
    if (++filled == 4) {
      for (int shift = 16; shift >= 0 && o < limit; shift -= 8) out[o++] = uint8_t(group >> shift);
      group = 0;
      filled = 0;
    }
  }
  // A last group of 2 or 3 characters gives 1 or 2 bytes.
  if (filled >= 2) {
    // Moves the sextets to where a full group has them: "TQ" gives 0x4D0, shifted by 12 to
    // 0x4D0000, whose top byte is 77.
    group <<= 6 * (4 - filled);
    for (int k = 0; k < filled - 1 && o < limit; ++k) out[o++] = uint8_t(group >> (16 - 8 * k));
  }
  // Fits because limit left one byte free, so o is at most capacity - 1.
  if (terminate) out[o] = '\0';
  return int(o);
}
