// Stub of asset name lookup until the asset tables land.
#include "runtime/builtins/asset_name_stub.h"

#include <map>
#include <utility>

namespace {
std::map<std::pair<int32_t, int32_t>, const char*>& Names() {
  static auto* names = new std::map<std::pair<int32_t, int32_t>, const char*>();
  return *names;
}
}  // namespace

const char* Asset_GetName(int32_t index, int32_t type) {
  auto it = Names().find({type, index});
  return it == Names().end() ? nullptr : it->second;
}

void Asset_StubSetName(int32_t index, int32_t type, const char* name) { Names()[{type, index}] = name; }
