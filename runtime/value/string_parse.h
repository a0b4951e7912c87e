// The one text grammar for turning script strings into numbers and booleans:
// decimal, hexadecimal after "0x", binary after "0b", '_' between digit groups,
// and "ref " before reference text.
#pragma once

#include <cstdint>

// Strict number parsing: when true a number must end the text; when false any
// text after it is ignored. True at start; the game's options may turn it off.
extern bool g_StrictNumberParse;

// Each returns success. String_ParseReal leaves the parsed prefix in *out also
// when it fails; the integer and bool forms write *out only on success.
bool String_ParseReal(const char* text, double* out);
bool String_ParseInt64(const char* text, int64_t* out);
// Always strict, whatever g_StrictNumberParse says; wraps to 32 bits.
bool String_ParseInt32(const char* text, int32_t* out);
// A number gives value > 0.5; otherwise the words true and false, any case.
bool String_ParseBool(const char* text, bool* out);

// Conversions that raise a runtime error on failure when `report` is set.
// *failed is set to true on failure and left alone on success.
double String_ToReal(const char* text, bool report, bool* failed);
int64_t String_ToInt64(const char* text, bool report, bool* failed);
bool String_ToBool(const char* text, bool report, bool* failed);

// Writes value in the given radix (2 to 36, lower-case digits, '-' for negative
// values) into buffer (at least 34 bytes); another radix gives "". Returns buffer.
char* IntToString(int32_t value, char* buffer, int radix);
