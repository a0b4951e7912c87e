#include "runtime/builtins/builtin_rows.h"

#include <string_view>
#include <unordered_set>

#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/platform/console.h"

namespace {

// False (and a console line) for a name this family listed already.
bool FirstListing(std::unordered_set<std::string_view>& seen, const char* family, const char* name) {
  if (seen.insert(name).second) return true;
  g_Console->Output("Builtin family %s lists %s twice\n", family, name);
  return false;
}

}  // namespace

int Builtin_RegisterFamily(const char* family, const BuiltinGroup* groups, size_t groupCount) {
  std::unordered_set<std::string_view> seen;
  int duplicates = 0;
  for (size_t g = 0; g < groupCount; ++g) {
    const BuiltinGroup& group = groups[g];
    if (group.rows != nullptr) {
      for (size_t i = 0; i < group.count; ++i) {
        const BuiltinRow& row = group.rows[i];
        if (!FirstListing(seen, family, row.name)) {
          ++duplicates;
          continue;
        }
        if (Function_FindBuiltin(row.name) >= 0) continue;
        // A row without a body holds the place of a builtin not built yet.
        Function_Add(row.name, row.function != nullptr ? row.function : &Builtin_NotBuilt, row.argc, false);
      }
    } else if (group.stubNames != nullptr) {
      for (const char* const* name = group.stubNames; *name != nullptr; ++name) {
        if (!FirstListing(seen, family, *name)) {
          ++duplicates;
          continue;
        }
        if (Function_FindBuiltin(*name) < 0) Function_Add(*name, &Builtin_NotBuilt, -1, false);
      }
    }
  }
  return duplicates;
}
