#include "runtime/value/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Splits a finite non-zero magnitude into its decimal digits (no trailing zeros)
// and the decimal point position. std::to_chars gives the shortest round-trip
// digits when no precision is passed.
int SplitDigits(double magnitude, int32_t digits, char* out, int* decpt) {
  // An exact expansion of a double never needs more than 767 significant digits.
  if (digits > 767) digits = 767;
  char text[800];
  std::to_chars_result r =
      digits > 0 ? std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                                 digits - 1)
                 : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  // Text is d[.ddd]e(+|-)xx.
  const char* p = text;
  const char* end = r.ptr;
  int count = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') out[count++] = *p;
    ++p;
  }
  int exponent = 0;
  if (p < end) std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
  while (count > 1 && out[count - 1] == '0') --count;
  out[count] = '\0';
  *decpt = exponent + 1;
  return count;
}

// Appends a non-negative integer in decimal; false when it would run into the
// terminator's byte.
bool PutDecimal(char*& p, char* last, int value) {
  char tmp[16];
  int n = 0;
  do {
    tmp[n++] = char('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (p + n > last) return false;
  while (n > 0) *p++ = tmp[--n];
  return true;
}

}  // namespace

char* Double_FormatDigits(char* buffer, const char* digits, const char* digitsEnd, int32_t decpt,
                          bool negative, size_t size) {
  const long k = digitsEnd - digits;
  if (size < size_t(k) + 6) return nullptr;
  char* p = buffer;
  char* const last = buffer + size - 1;  // room for the terminator

  // Every form's length is known up front, so nothing is written past the buffer.
  if (decpt < -5 || decpt > k + 20) {
    if (negative) *p++ = '-';
    *p++ = digits[0];
    if (k > 1) {
      *p++ = '.';
      std::memcpy(p, digits + 1, size_t(k - 1));
      p += k - 1;
    }
    *p++ = 'e';
    if (decpt < 1) {
      *p++ = '-';
      if (!PutDecimal(p, last, 1 - decpt)) return nullptr;
    } else {
      *p++ = '+';
      if (!PutDecimal(p, last, decpt - 1)) return nullptr;
    }
  } else if (decpt <= 0) {
    const long length = (negative ? 1 : 0) + 2 + (-decpt) + k;
    if (length > last - buffer) return nullptr;
    if (negative) *p++ = '-';
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -decpt; ++i) *p++ = '0';
    std::memcpy(p, digits, size_t(k));
    p += k;
  } else {
    const long length = (negative ? 1 : 0) + (decpt < k ? k + 1 : decpt);
    if (length > last - buffer) return nullptr;
    if (negative) *p++ = '-';
    if (decpt < k) {
      std::memcpy(p, digits, size_t(decpt));
      p += decpt;
      *p++ = '.';
      std::memcpy(p, digits + decpt, size_t(k - decpt));
      p += k - decpt;
    } else {
      std::memcpy(p, digits, size_t(k));
      p += k;
      for (long i = k; i < decpt; ++i) *p++ = '0';
    }
  }
  *p = '\0';
  return p;
}

char* Double_FormatShortest(char* buffer, const double* value, int32_t digits, size_t size) {
  if (digits < 0) digits = 0;
  if (size < size_t(digits) + 10) return nullptr;
  const double v = *value;
  const bool negative = std::signbit(v);
  if (std::isinf(v) || std::isnan(v)) {
    const char* text = std::isnan(v) ? "NaN" : (negative ? "-Infinity" : "Infinity");
    size_t n = std::strlen(text);
    std::memcpy(buffer, text, n + 1);
    return buffer + n;
  }
  if (v == 0) {
    const char* text = negative ? "-0" : "0";
    size_t n = std::strlen(text);
    std::memcpy(buffer, text, n + 1);
    return buffer + n;
  }
  char digitText[800];
  int decpt = 0;
  int k = SplitDigits(std::fabs(v), digits, digitText, &decpt);
  return Double_FormatDigits(buffer, digitText, digitText + k, decpt, negative, size);
}
