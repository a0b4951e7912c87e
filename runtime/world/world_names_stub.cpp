// Stub until backgrounds and motion planning land.
#include "runtime/world/world_names_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
NameTableStub& Backgrounds() {
  static NameTableStub names;
  return names;
}
const char* OrUndefined(const char* name) { return name != nullptr ? name : "<undefined>"; }
}  // namespace

int32_t Background_Find(const char* name) { return Backgrounds().Find(name); }
bool Background_Exists(int32_t index) { return Backgrounds().Exists(index); }
const char* Background_GetName(int32_t index) { return OrUndefined(Backgrounds().Get(index)); }
void Background_List(std::vector<int32_t>* out) { Backgrounds().List(out); }

int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}

void WorldNamesStub_SetBackground(int32_t index, const char* name) { Backgrounds().Set(index, name); }
void WorldNamesStub_Reset() {
  Backgrounds().Reset();
}
