#include "runtime/value/string_parse.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "runtime/value/code_error.h"

bool g_StrictNumberParse = true;

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// The characters that may start a new digit group after an underscore: only
// '0'/'1' in binary, decimal digits, and in hexadecimal digits and upper-case A-F.
bool StartsGroup(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  return DigitValue(c) < base;
}

struct Digits {
  uint64_t value = 0;
  const char* end = nullptr;
  bool any = false;  // at least one digit
};

// One run of digits as the platform's unsigned conversion reads it: a value too
// large for 64 bits saturates at the largest one. `saturation` is that largest
// value (the signed conversion of 32-bit text saturates lower).
uint64_t ScanRun(const char*& p, int base, uint64_t saturation, int* length) {
  uint64_t value = 0;
  bool saturated = false;
  *length = 0;
  while (DigitValue(*p) < base) {
    uint64_t next;
    if (__builtin_mul_overflow(value, uint64_t(base), &next) ||
        __builtin_add_overflow(next, uint64_t(DigitValue(*p)), &next) || next > saturation) {
      saturated = true;
    }
    value = next;
    ++*length;
    ++p;
  }
  return saturated ? saturation : value;
}

// The underscore-separated groups after a first run ending at p: each group
// makes value x base^(its length) + its value, in wrapping 64-bit arithmetic.
void ContinueGroups(Digits* d, const char* p, int base) {
  int length = 0;
  if (d->any) {
    while (*p == '_') {
      const char* q = p;
      while (*q == '_') ++q;
      if (*q == '\0' || !StartsGroup(*q, base)) {
        p = q;
        break;
      }
      p = q;
      const uint64_t run = ScanRun(p, base, UINT64_MAX, &length);
      uint64_t scale = 1;
      for (int i = 0; i < length; ++i) scale *= uint64_t(base);
      d->value = d->value * scale + run;
    }
  }
  d->end = p;
}

// A run of digits followed by underscore-separated groups.
Digits ScanGroups(const char* p, int base, uint64_t saturation = UINT64_MAX) {
  Digits d;
  int length = 0;
  d.value = ScanRun(p, base, saturation, &length);
  d.any = length > 0;
  ContinueGroups(&d, p, base);
  return d;
}

// The digits after a "0x" or "0b" prefix: the first run as the platform's
// conversion reads it (blanks and a sign may come first, and in hexadecimal
// another "0x"; too large a value saturates), then the groups.
Digits ScanPrefixed(const char* p, int base, bool signedLong) {
  Digits d;
  char* end = nullptr;
  d.value = signedLong ? uint64_t(std::strtol(p, &end, base)) : uint64_t(std::strtoull(p, &end, base));
  d.any = end != p;
  ContinueGroups(&d, end, base);
  return d;
}

// An integer as the platform's integer conversions see it: white space and a
// sign before decimal digits; digits only after a "0x" or "0b" prefix. The sign
// applies to the whole grouped number.
// `signedLong`: the first run saturates as the platform's signed long
// conversion does (at 2^63 - 1, or 2^63 for negative text).
Digits ScanInteger(const char* text, bool signedLong) {
  const uint64_t positive = signedLong ? uint64_t(INT64_MAX) : UINT64_MAX;
  if (text[0] == '0' && text[1] == 'x') return ScanPrefixed(text + 2, 16, signedLong);
  if (text[0] == '0' && text[1] == 'b') return ScanPrefixed(text + 2, 2, signedLong);
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  Digits d = ScanGroups(p, 10, negative && signedLong ? uint64_t(INT64_MAX) + 1 : positive);
  if (negative) d.value = uint64_t(0) - d.value;
  return d;
}

}  // namespace

bool String_ParseReal(const char* text, double* out) {
  if (text == nullptr) return false;
  const char* end;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'b')) {
    Digits d = ScanPrefixed(text + 2, text[1] == 'x' ? 16 : 2, false);
    *out = double(d.value);
    if (!d.any) return false;
    end = d.end;
  } else {
    char* stop;
    *out = std::strtod(text, &stop);
    if (stop == text) {
      if (std::strncmp(text, "ref ", 4) != 0) return false;
      *out = std::strtod(text + 4, &stop);
      if (stop == text + 4) return false;
    }
    end = stop;
  }
  return !g_StrictNumberParse || *end == '\0';
}

bool String_ParseInt64(const char* text, int64_t* out) {
  if (text == nullptr) return false;
  Digits d = ScanInteger(text, false);
  if (!d.any) return false;
  if (g_StrictNumberParse && *d.end != '\0') return false;
  *out = int64_t(d.value);
  return true;
}

bool String_ParseInt32(const char* text, int32_t* out) {
  if (text == nullptr) return false;
  Digits d = ScanInteger(text, true);
  if (!d.any || *d.end != '\0') return false;
  *out = int32_t(uint32_t(d.value));
  return true;
}

bool String_ParseBool(const char* text, bool* out) {
  if (text == nullptr) return false;
  double value;
  if (String_ParseReal(text, &value)) {
    *out = value > 0.5;
    return true;
  }
  if (strcasecmp(text, "true") == 0) {
    *out = true;
    return true;
  }
  if (strcasecmp(text, "false") == 0) {
    *out = false;
    return true;
  }
  return false;
}

double String_ToReal(const char* text, bool report, bool* failed) {
  double value = 0.0;
  if (!String_ParseReal(text, &value)) {
    *failed = true;
    if (report) Code_Error("unable to convert string \"%s\" to float", text ? text : "");
  }
  return value;
}

int64_t String_ToInt64(const char* text, bool report, bool* failed) {
  int64_t value = 0;
  if (!String_ParseInt64(text, &value)) {
    *failed = true;
    if (report) Code_Error("unable to convert string \"%s\" to int64", text ? text : "");
  }
  return value;
}

bool String_ToBool(const char* text, bool report, bool* failed) {
  bool value = false;
  if (!String_ParseBool(text, &value)) {
    *failed = true;
    if (report) Code_Error("unable to convert string \"%s\" to bool", text ? text : "");
  }
  return value;
}

char* IntToString(int32_t value, char* buffer, int radix) {
  buffer[0] = '\0';
  if (radix < 2 || radix > 36) return buffer;
  // Indexed by 35 + remainder, so negative remainders pick the same digit.
  static const char kDigits[] = "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
  char* p = buffer;
  int32_t v = value;
  do {
    *p++ = kDigits[35 + v % radix];
    v /= radix;
  } while (v != 0);
  if (value < 0) *p++ = '-';
  *p = '\0';
  for (char *a = buffer, *b = p - 1; a < b; ++a, --b) {
    char t = *a;
    *a = *b;
    *b = t;
  }
  return buffer;
}
