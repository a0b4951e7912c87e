/*
 * Turns an offset and a signed count into a clamped start, step and number of elements, warning
 * and failing when the offset lies outside the array.
 */
#include "runtime/builtins/array_range.h"

#include <cmath>

#include "runtime/platform/console.h"
#include "runtime/script/code_error.h"

bool ArrayRange_Compute(int32_t length, double offset, double count, const char* name, ArrayRange* out,
                        RangeWarning how) {
  const double l = length;
  // Offset 0 passes even for an empty array.
  if (offset != 0 && !std::isnan(offset) && (offset < -l || offset >= l)) {
    if (how == RangeWarning::Console) {
      g_Console->Output("%s :: index is not within the array bounds.\n", name);
    } else {
      Code_Warning("%s :: index is not within the array bounds.\n", name);
    }
    return false;
  }
  double s = 0;
  // With length 5, offset -2 becomes 3. NaN reads as 0.
  if (!std::isnan(offset)) s = offset >= 0 ? std::fmin(offset, l - 1) : std::fmax(offset + l, 0.0);
  out->start = length > 0 ? int32_t(std::trunc(s)) : 0;
  if (length == 0) {
    out->step = 1;
    out->count = 0;
    return true;
  }
  double k;
  if (count >= 0) {
    out->step = 1;
    k = std::fmin(count, l - out->start);
  } else {
    out->step = -1;
    // From start 1, count -3 visits two elements, 1 and 0.
    k = std::isnan(count) ? out->start + 1.0 : std::fmin(-count, out->start + 1.0);
  }
  out->count = int32_t(std::trunc(k));
  return true;
}
