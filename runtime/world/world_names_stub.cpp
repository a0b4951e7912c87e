// Stub until the world builtins land.
#include "runtime/world/world_names_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
NameTableStub& Paths() {
  static NameTableStub names;
  return names;
}
NameTableStub& TimeLines() {
  static NameTableStub names;
  return names;
}
NameTableStub& Backgrounds() {
  static NameTableStub names;
  return names;
}
const char* OrUndefined(const char* name) { return name != nullptr ? name : "<undefined>"; }
}  // namespace

int32_t Path_Find(const char* name) { return Paths().Find(name); }
bool Path_Exists(int32_t index) { return Paths().Exists(index); }
const char* Path_GetName(int32_t index) { return OrUndefined(Paths().Get(index)); }
void Path_List(std::vector<int32_t>* out) { Paths().List(out); }
int32_t Path_CountUsed() { return Paths().CountUsed(); }

int32_t TimeLine_Find(const char* name) { return TimeLines().Find(name); }
bool TimeLine_Exists(int32_t index) { return TimeLines().Exists(index); }
void TimeLine_List(std::vector<int32_t>* out) { TimeLines().List(out); }
int32_t TimeLine_CountUsed() { return TimeLines().CountUsed(); }
const char* TimeLineNamesStub_Get(int32_t index) { return TimeLines().Get(index); }

int32_t Background_Find(const char* name) { return Backgrounds().Find(name); }
bool Background_Exists(int32_t index) { return Backgrounds().Exists(index); }
const char* Background_GetName(int32_t index) { return OrUndefined(Backgrounds().Get(index)); }
void Background_List(std::vector<int32_t>* out) { Backgrounds().List(out); }

int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}

void WorldNamesStub_SetPath(int32_t index, const char* name) { Paths().Set(index, name); }
void WorldNamesStub_SetTimeLine(int32_t index, const char* name) { TimeLines().Set(index, name); }
void WorldNamesStub_SetBackground(int32_t index, const char* name) { Backgrounds().Set(index, name); }
void WorldNamesStub_Reset() {
  Paths().Reset();
  TimeLines().Reset();
  Backgrounds().Reset();
}
