#include "runtime/builtins/builtin_rows.h"

#include <string_view>
#include <unordered_set>

#include "runtime/builtins/builtin_families.h"
#include "runtime/platform/console.h"

namespace {

// Registers one name of the family; false (and a console line) when the name
// is taken already, by this family or by one registered before it.
bool AddOnce(std::unordered_set<std::string_view>& seen, const char* family, const char* name, BuiltinFn fn,
             int32_t argc) {
  const bool listedBefore = !seen.insert(name).second;
  if (Function_AddIfNew(name, fn, argc)) return true;
  if (listedBefore) {
    g_Console->Output("Builtin family %s lists %s twice\n", family, name);
  } else {
    g_Console->Output("Builtin family %s lists %s, which another family registered first\n", family, name);
  }
  return false;
}

}  // namespace

BuiltinGroup BuiltinGroup_Range(const BuiltinRow* rows, size_t count, const char* first, const char* last) {
  size_t from = count, to = count;
  for (size_t i = 0; i < count; ++i) {
    if (from == count && std::string_view(rows[i].name) == first) from = i;
    if (std::string_view(rows[i].name) == last) to = i;
  }
  if (from == count || to == count || to < from) {
    g_Console->Output("Builtin rows %s .. %s are not in their table in that order\n", first, last);
    return BuiltinGroup{nullptr, 0};
  }
  return BuiltinGroup{rows + from, to - from + 1};
}

int Builtin_RegisterFamily(const char* family, const BuiltinGroup* groups, size_t groupCount) {
  std::unordered_set<std::string_view> seen;
  int duplicates = 0;
  for (size_t g = 0; g < groupCount; ++g) {
    const BuiltinGroup& group = groups[g];
    for (size_t i = 0; i < group.count; ++i) {
      const BuiltinRow& row = group.rows[i];
      // A row given no function keeps its place with the guard body.
      const BuiltinFn fn = row.function != nullptr ? row.function : &Builtin_NotBuilt;
      if (!AddOnce(seen, family, row.name, fn, row.argc)) ++duplicates;
    }
  }
  return duplicates;
}
