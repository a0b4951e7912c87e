// Secure map files: an 80-character tag bound to this machine, followed by the
// base64 text of the map's JSON form (its terminating NUL included). A file
// written on one machine is refused on another.
#pragma once

#include <cstdint>

// This machine's tag: ten groups of eight lower-case hex digits, the words of two
// SHA-1 digests of texts made from the machine identifier, interleaved. A new
// memory-manager text.
char* DS_MapSecureTag();
// Whether the 80 characters are this machine's tag.
bool DS_MapSecureTagMatches(const char* characters);
// The secure text of a map (a new memory-manager text), or null for a missing map.
char* DS_MapSecureText(int32_t map);
// A new map from `length` characters of secure text; -1 when the tag is refused,
// the text is too short or does not decode.
int32_t DS_MapFromSecureText(const char* characters, int64_t length);
