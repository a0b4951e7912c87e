// Builtin family tables: each family file lists its builtins as {name, function,
// registered argument count} rows in registration order, and its registrar adds
// them with Function_Add. A row without a function stands for a builtin whose
// body is not built yet: it is registered under its name with the shared
// not-built body, so its place in the order (and its index) is already its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/script/function_registry.h"

struct BuiltinRow {
  const char* name;
  BuiltinFn function;  // null: not built yet
  int32_t argc;        // recorded only; -1 any number
};

// Adds the rows in order. A name that is registered already keeps its entry.
void Builtin_AddRows(const BuiltinRow* rows, size_t count);
template <size_t N>
void Builtin_AddRows(const BuiltinRow (&rows)[N]) {
  Builtin_AddRows(rows, N);
}
