// UTF-8 decoding, encoding and the small text scans built on them.
#pragma once

#include <cstdint>

// Decodes the code point at *cursor and moves the cursor past it. No validation:
// the lead byte alone picks the length. A sequence cut short by the terminating NUL
// decodes as U+FFFD and leaves the cursor on the NUL, so nothing is read past it.
int Utf8_DecodeChar(const char** cursor);
// Decodes the code point at text without moving anything.
int Utf8_DecodeChar(const char* text);

// Writes code point as 1 to 4 bytes at *cursor and moves the cursor past them.
void Utf8_EncodeChar(char** cursor, int code_point);

// True when the text up to its NUL is well-formed UTF-8: no stray continuation
// bytes, no sequence cut short, no overlong form, no surrogate, nothing past
// U+10FFFF. The decoder above accepts all of these; text that becomes a path must
// pass this first, or "\xC0\xAE" would decode as "." behind a check on bytes.
bool Utf8_IsWellFormed(const char* text);

// Number of code points up to the NUL: bytes that are not continuation bytes.
int Utf8_Length(const char* text);

// Case-insensitive compare (towlower per code point): the difference of the first
// code points that differ (unlowered), 0 when equal.
int Utf8_CompareNoCase(const char* a, const char* b);
// The same over at most n code points; 0 when the first n match.
int Utf8_CompareNoCaseN(const char* a, const char* b, int n);

// Pointer to the last code point of text equal to c1 or c2, or null.
const char* Utf8_FindLastOf(const char* text, int c1, int c2);
