// The runner's one base64 coder (standard alphabet, "=" padding), used by the
// hash builtins, extension options, the native-extension interface and any area
// that stores bytes as text.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the base64 text of the bytes and a terminating zero. The text needs
// Base64_EncodedSize(length) bytes; with less capacity nothing is written, the
// runtime error "base64_encode:: error too small a buffer ..." is raised and the
// answer is false.
bool base64_encode(const void* source, size_t length, char* destination, size_t capacity);
// 4 x ceil(length / 3) + 1: the encoded text with its terminator.
size_t Base64_EncodedSize(size_t length);

// Decodes group by group (4 characters give 3 bytes) up to the first "=", the
// first character outside the alphabet or the end of the text; a last group of 2
// or 3 characters gives 1 or 2 bytes. Never writes past capacity; with terminate
// a zero byte follows the decoded bytes (which then take at most capacity - 1).
// Answers the number of decoded bytes (the terminator not counted).
size_t base64_decode(const char* text, size_t capacity, uint8_t* destination, bool terminate);

// The number of bytes a complete text decodes to; -3 for the empty text. Callers
// treat 0 or less as nothing to decode.
int base64_decoded_length(const char* text);
