// The range rule of the array builtins (and of the joining builtins): an
// offset that may count from the end and a count whose sign gives the
// direction, both clamped. An offset outside the array is a warning.
#pragma once

#include <cstdint>

struct ArrayRange {
  int32_t start;
  int32_t step;   // +1 or -1
  int32_t count;  // elements visited: start, start + step, ...
};

// How the out-of-bounds message is given.
enum class RangeWarning { Warning, Console };

// Computes the range over an array of `length` elements; false after printing
// "<name> :: index is not within the array bounds.\n" for an offset outside
// it. A length of 0 gives a range of no elements.
bool ArrayRange_Compute(int32_t length, double offset, double count, const char* name, ArrayRange* out,
                        RangeWarning how = RangeWarning::Warning);

// Index of the i-th visited element.
inline int32_t ArrayRange_At(const ArrayRange& r, int32_t i) { return r.start + r.step * i; }
