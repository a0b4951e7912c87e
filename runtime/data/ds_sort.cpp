#include "runtime/data/ds_sort.h"

#include <cstdlib>

#include "runtime/data/ds_tables.h"
#include "runtime/data/value_compare.h"

namespace {

// qsort passes no context: the direction and key array of the sort in progress.
thread_local int t_direction = 1;
thread_local const RValue* t_keys = nullptr;

// A comparison must not raise inside qsort: an unset side (never a stored script
// value) sorts after everything instead of raising.
int Compare(const RValue* a, const RValue* b) {
  if (RValue_IsUnset(a) || RValue_IsUnset(b)) return RValue_IsUnset(a) ? 1 : -1;
  return RValue_Compare(a, b, false, g_DsEpsilon) * t_direction;
}

int CompareValues(const void* a, const void* b) {
  return Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b));
}

int CompareRows(const void* a, const void* b) {
  return Compare(&t_keys[*static_cast<const int32_t*>(a)], &t_keys[*static_cast<const int32_t*>(b)]);
}

}  // namespace

void DS_SortValues(RValue* items, int32_t count, bool ascending) {
  if (items == nullptr || count < 2) return;
  t_direction = ascending ? 1 : -1;
  std::qsort(items, size_t(count), sizeof(RValue), CompareValues);
}

void DS_SortRowsByKey(int32_t* rows, int32_t count, const RValue* keys, bool ascending) {
  if (rows == nullptr || count < 2) return;
  t_direction = ascending ? 1 : -1;
  t_keys = keys;
  std::qsort(rows, size_t(count), sizeof(int32_t), CompareRows);
  t_keys = nullptr;
}
