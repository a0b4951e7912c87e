// Builtin families as tables: each family file lists its builtins as
// {name, function, argument count} rows, and a registrar merges the groups of
// its family in their fixed order. A name registered twice is reported and
// registered once, so a slip in one table cannot shift every later index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/function_registry.h"

struct BuiltinRow {
  const char* name;
  BuiltinFn function;  // null: registered with the guard body (no row is, today)
  int32_t argc;  // -1: any number
};

// One group of a family: a run of rows.
struct BuiltinGroup {
  const BuiltinRow* rows;
  size_t count;
};

template <size_t N>
constexpr BuiltinGroup BuiltinGroup_Of(const BuiltinRow (&rows)[N]) {
  return BuiltinGroup{rows, N};
}
// The rows of a table from the row named `first` to the one named `last`, both
// included: a family whose fixed order interleaves the rows of several tables
// registers slices of them. Empty (and reported on the console) when a name is
// missing or the two are out of order.
BuiltinGroup BuiltinGroup_Range(const BuiltinRow* rows, size_t count, const char* first, const char* last);

// Registers the groups in order. A name already in the table (listed twice by
// this family, or registered by an earlier one) keeps its first entry and is
// reported on the console with the family's name and in
// Function_RegisteredTwice: the later row would never be reached. Returns the
// number of such names.
int Builtin_RegisterFamily(const char* family, const BuiltinGroup* groups, size_t groupCount);

template <size_t N>
int Builtin_RegisterFamily(const char* family, const BuiltinGroup (&groups)[N]) {
  return Builtin_RegisterFamily(family, groups, N);
}
