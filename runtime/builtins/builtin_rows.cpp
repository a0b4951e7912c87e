#include "runtime/builtins/builtin_rows.h"

#include "runtime/builtins/builtin_family_stubs.h"

void Builtin_AddRows(const BuiltinRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (Function_FindBuiltin(rows[i].name) >= 0) continue;
    if (rows[i].function != nullptr) {
      Function_Add(rows[i].name, rows[i].function, rows[i].argc, true);
    } else {
      Function_Add(rows[i].name, &Builtin_NotBuilt, -1, false);
    }
  }
}
