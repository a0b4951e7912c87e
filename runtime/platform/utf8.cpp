/*
 * Walks NUL-terminated UTF-8 one code point at a time. The cursor form of Utf8_DecodeChar drives
 * the comparison and the search, which rely on it returning 0 at the end and staying there.
 * Decoding accepts malformed bytes; Utf8_IsWellFormed is the separate, strict check.
 */
#include "runtime/platform/utf8.h"

#include <cwctype>

namespace {

constexpr int kReplacementChar = 0xFFFD;

}  // namespace

int Utf8_DecodeChar(const char** cursor) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
  const unsigned lead = p[0];
  int length;
  if (lead < 0x80) {
    // The four-byte test must come before the 0x20 test, because F0 to F7 have that bit set too.
    // Leads that fit no pattern still get a length: 0x85 counts as two bytes, 0xA5 and 0xFF as
    // three.
    length = 1;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
  } else if (lead & 0x20) {
    length = 3;
  } else {
    length = 2;
  }
  // A NUL where a continuation byte belongs ends the text: stop on it.
  for (int i = 1; i < length; ++i) {
    if (p[i] == 0) {
      *cursor += i;
      return kReplacementChar;
    }
  }
  // The masks strip the length bits of the lead after shifting. E2 82 AC gives 0x2000 | 0x080 |
  // 0x2C = 0x20AC.
  int value;
  switch (length) {
    case 1:
      value = static_cast<int>(lead);
      break;
    case 2:
      value = static_cast<int>(((lead << 6) & 0x7FF) | (p[1] & 0x3F));
      break;
    case 3:
      value = static_cast<int>(((lead << 12) & 0xFFFF) | ((p[1] << 6) & 0xFFF) | (p[2] & 0x3F));
      break;
    default:
      value = static_cast<int>(((lead << 18) & 0x1FFFFF) | ((p[1] << 12) & 0x3FFFF) |
                               ((p[2] << 6) & 0xFFF) | (p[3] & 0x3F));
      break;
  }
  // The terminator itself is not passed over.
  if (lead != 0) *cursor += length;
  return value;
}

int Utf8_DecodeChar(const char* text) {
  return Utf8_DecodeChar(&text);
}

// Writes no NUL, and the caller must leave room for up to 4 bytes. 0x20AC comes out as E2 82 AC.
// Surrogates are encoded like other values, and a negative argument, taken as unsigned, lands in
// the four-byte branch.
void Utf8_EncodeChar(char** cursor, int code_point) {
  const uint32_t cp = static_cast<uint32_t>(code_point);
  unsigned char* out = reinterpret_cast<unsigned char*>(*cursor);
  int length;
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    length = 1;
  } else if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    length = 2;
  } else if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    length = 3;
  } else {
    out[0] = static_cast<unsigned char>(0xF0 | ((cp >> 18) & 7));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    length = 4;
  }
  *cursor += length;
}

bool Utf8_IsWellFormed(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const unsigned lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    int length;
    // The second byte's range rules out overlong forms (E0, F0), surrogates (ED)
    // and code points past U+10FFFF (F4); C0, C1 and F5..FF never lead.
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // E0 80 AF fails here as overlong (0x80 is below 0xA0), and ED A0 80 as a surrogate (0xA0 is
    // above 0x9F). A NUL is below low, so a cut sequence fails too.
    if (p[1] < low || p[1] > high) return false;
    // A NUL is no continuation byte, so nothing past the terminator is read.
    for (int i = 2; i < length; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += length;
  }
  return true;
}

int Utf8_Length(const char* text) {
  int count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    // Counts the bytes that start a character: C3 A9 adds one, for C3.
    if ((*p & 0xC0) != 0x80) ++count;
  }
  return count;
}

namespace {

// Compares code point by code point; limit < 0 means no limit.
int CompareNoCase(const char* a, const char* b, int limit) {
  for (int i = 0; limit < 0 || i < limit; ++i) {
    const int ca = Utf8_DecodeChar(&a);
    const int cb = Utf8_DecodeChar(&b);
    // The test for 0 ends the loop when both texts end together. If one ends first the other's
    // code point decides: "ab" against "abc" gives 0 - 99 = -99.
    if (ca == 0 || std::towlower(static_cast<wint_t>(ca)) != std::towlower(static_cast<wint_t>(cb))) {
      return ca - cb;
    }
  }
  return 0;
}

}  // namespace

int Utf8_CompareNoCase(const char* a, const char* b) {
  return CompareNoCase(a, b, -1);
}

int Utf8_CompareNoCaseN(const char* a, const char* b, int n) {
  // A negative n must not reach CompareNoCase, which would take it as no limit.
  return n <= 0 ? 0 : CompareNoCase(a, b, n);
}

const char* Utf8_FindLastOf(const char* text, int c1, int c2) {
  const char* found = nullptr;
  const char* cursor = text;
  for (;;) {
    // Remembers where the character starts, since decoding moves the cursor past it. In "a/b/c" a
    // search for '/' ends with found at offset 3.
    const char* at = cursor;
    const int c = Utf8_DecodeChar(&cursor);
    if (c == 0) break;
    if (c == c1 || c == c2) found = at;
  }
  return found;
}
