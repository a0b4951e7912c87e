// Stub of the ds_map table until data structures land.
#include "runtime/builtins/ds_map_stub.h"

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {
struct Entry {
  bool isString = false;
  double real = 0;
  std::string text;
};
using Map = std::map<std::string, Entry>;
std::vector<std::unique_ptr<Map>>& Table() {
  static std::vector<std::unique_ptr<Map>> table;
  return table;
}
Map* Get(int32_t map) {
  auto& t = Table();
  return map >= 0 && size_t(map) < t.size() ? t[size_t(map)].get() : nullptr;
}
}  // namespace

int32_t CreateDsMap() {
  auto& t = Table();
  for (size_t i = 0; i < t.size(); ++i) {
    if (!t[i]) {
      t[i] = std::make_unique<Map>();
      return int32_t(i);
    }
  }
  t.push_back(std::make_unique<Map>());
  return int32_t(t.size() - 1);
}

void DsMap_AddReal(int32_t map, const char* key, double value) {
  if (Map* m = Get(map)) (*m)[key] = Entry{false, value, {}};
}

void DsMap_AddString(int32_t map, const char* key, const char* value) {
  if (Map* m = Get(map)) (*m)[key] = Entry{true, 0, value != nullptr ? value : ""};
}

void DestroyDsMap(int32_t map, bool quiet) {
  if (Get(map) == nullptr) {
    if (!quiet) std::fprintf(stderr, "ds_map_destroy: map %d does not exist\n", map);
    return;
  }
  Table()[size_t(map)].reset();
}

bool DsMap_Exists(int32_t map) { return Get(map) != nullptr; }

double DsMap_GetReal(int32_t map, const char* key) {
  Map* m = Get(map);
  if (m == nullptr) return 0;
  auto it = m->find(key);
  return it != m->end() ? it->second.real : 0;
}

std::string DsMap_GetString(int32_t map, const char* key) {
  Map* m = Get(map);
  if (m == nullptr) return {};
  auto it = m->find(key);
  return it != m->end() ? it->second.text : std::string();
}

int32_t DsMap_LiveCount() {
  int32_t n = 0;
  for (auto& m : Table()) n += m ? 1 : 0;
  return n;
}
