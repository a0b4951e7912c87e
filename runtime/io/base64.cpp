/*
 * Converts bytes to Base64 text and back, with the caller supplying every buffer. The encoder
 * checks the whole size before it writes, while the decoder fills what fits and cuts the rest.
 * Sextet gives -1 for the terminating NUL as well as for '=', and both decoding functions rely on
 * that to stop inside the text.
 */
#include "runtime/io/base64.h"

#include <cstring>

#include "runtime/script/code_error.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, -1 for anything else ("=" included).
int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// Four characters per started group of three bytes, plus the NUL: 4 bytes need 9, 0 bytes need 1.
size_t Base64_EncodedSize(size_t length) { return (length + 2) / 3 * 4 + 1; }

bool base64_encode(const void* source, size_t length, char* destination, size_t capacity) {
  const size_t needed = Base64_EncodedSize(length);
  if (capacity < needed) {
    Code_Error("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %d, buffer size %d\n",
               int(needed), int(capacity));
    return false;
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  char* out = destination;
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
    *out++ = kAlphabet[group >> 18 & 63];
    *out++ = kAlphabet[group >> 12 & 63];
    *out++ = kAlphabet[group >> 6 & 63];
    *out++ = kAlphabet[group & 63];
  }
  // One or two bytes remain, with zero bits filling the group: the single byte 77 gives sextets 19
  // and 16, so "TQ==".
  if (i < length) {
    const bool two = i + 1 < length;
    const uint32_t group = uint32_t(bytes[i]) << 16 | (two ? uint32_t(bytes[i + 1]) << 8 : 0);
    *out++ = kAlphabet[group >> 18 & 63];
    *out++ = kAlphabet[group >> 12 & 63];
    *out++ = two ? kAlphabet[group >> 6 & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
  return true;
}

size_t base64_decode(const char* text, size_t capacity, uint8_t* destination, bool terminate) {
  if (text == nullptr || capacity == 0) return 0;
  // Keeps one byte back for the NUL; a capacity of 1 then decodes nothing and writes only the NUL.
  const size_t room = terminate ? capacity - 1 : capacity;
  size_t written = 0;
  auto put = [&](uint8_t b) {
    if (written < room) destination[written++] = b;
  };
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  bool ended = false;
  while (!ended && written < room) {
    int v[4];
    int count = 0;
    while (count < 4) {
      const int s = Sextet(p[count]);
      if (s < 0) break;
      v[count++] = s;
    }
    // A short group is the last one. "TWE=" stops at three sextets (19, 22, 4) and gives bytes 77
    // and 97; a lone sextet gives none.
    if (count < 4) ended = true;
    if (count >= 2) put(uint8_t(v[0] << 2 | v[1] >> 4));
    if (count >= 3) put(uint8_t((v[1] & 15) << 4 | v[2] >> 2));
    if (count == 4) put(uint8_t((v[2] & 3) << 6 | v[3]));
    p += count;
  }
  if (terminate) destination[written] = 0;
  return written;
}

int base64_decoded_length(const char* text) {
  if (text == nullptr || text[0] == '\0') return -3;
  const size_t length = std::strlen(text);
  // Subtracting 1 keeps a full final group last: length 8 gives 1, not 2.
  const size_t lastGroup = (length - 1) / 4;
  int count = int(3 * lastGroup);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text) + lastGroup * 4 + 1;
  for (int k = 0; k < 3 && Sextet(p[k]) >= 0; ++k) ++count;
  return count;
}
