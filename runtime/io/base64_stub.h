// Base64 (standard alphabet A-Z a-z 0-9 + /, '=' padding) as the buffer and
// secure-map code uses it. Stub until the file area's hash and base64 helpers land.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the text of `length` bytes and a NUL; nothing past `capacity` (the text
// needs 4 * ceil(length / 3) + 1 bytes). False when it does not fit.
bool base64_encode(const void* bytes, size_t length, char* out, size_t capacity);
// Bytes a complete text decodes to (the empty text gives -3; 0 or less: nothing).
int base64_decoded_length(const char* text);
// Decodes group by group, stopping at '=', a character outside the alphabet or
// the end; nothing past `capacity` (with terminate, a NUL follows the bytes).
// Returns the bytes decoded.
int base64_decode(const char* text, size_t capacity, uint8_t* out, bool terminate);
