// Character stepping over script text for the string builtins. Texts are C
// strings holding UTF-8 that is never validated: a character's length comes
// from its lead byte alone (below 0x80 one byte; 0xF0-0xF7 four; otherwise
// three when bit 0x20 is set, else two), so stray continuation bytes step as if
// they led a character. Every step is clamped to the text's end, so a
// character cut short by the end is never read past it.
#pragma once

#include <cstddef>
#include <cstdint>

inline size_t Text_LeadLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xF8) == 0xF0) return 4;
  return (lead & 0x20) != 0 ? 3 : 2;
}

// Byte offset of the character after the one starting at p (at most n).
inline size_t Text_Next(const char* s, size_t n, size_t p) {
  const size_t next = p + Text_LeadLength(uint8_t(s[p]));
  return next < n ? next : n;
}

// Byte offset of the character before p: back over continuation bytes.
inline size_t Text_Prev(const char* s, size_t p) {
  if (p == 0) return 0;
  --p;
  while (p > 0 && (uint8_t(s[p]) & 0xC0) == 0x80) --p;
  return p;
}

// Steps over `count` characters from p; *taken (when given) receives how many
// were stepped before the end stopped it.
size_t Text_Advance(const char* s, size_t n, size_t p, int64_t count, int64_t* taken = nullptr);

// Byte length minus continuation bytes (0x80-0xBF), eight bytes at a time.
int64_t Text_CountChars(const char* s, size_t n);

// The code point of the character at p; missing bytes at the end read as 0.
uint32_t Text_DecodeAt(const char* s, size_t n, size_t p);

// Writes the UTF-8 form of code point c (only its low 21 bits above 0xFFFF);
// returns the byte count (1 to 4).
size_t Text_Encode(uint32_t c, char out[4]);

// Whether the bytes s[a .. b) are all below 0x80 (then each is a character start).
bool Text_AllAscii(const char* s, size_t a, size_t b);

// Forward search for sub (length m) at character starts of s[p .. n): the first
// character start q >= p with q + m <= n where the m bytes equal sub, else n.
// p must be a character start. An empty sub matches at p.
size_t Text_FindAtCharStart(const char* s, size_t n, size_t p, const char* sub, size_t m);
