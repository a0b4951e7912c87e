// Stub until the audio front end lands.
#include "runtime/audio/sound_table_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
// Built on the first call, so it is ready even for callers that run during static initialisation.
// The lookups and the two SoundTableStub functions share this table.
NameTableStub& Names() {
  static NameTableStub names;
  return names;
}
}  // namespace

int32_t Audio_Find(const char* name) { return Names().Find(name); }
bool Audio_SoundExists(int32_t index) { return Names().Exists(index); }
const char* Audio_SoundGetName(int32_t index) { return Names().Get(index); }
void Audio_SoundList(std::vector<int32_t>* out) { Names().List(out); }
// Both pointers are written unconditionally and must not be null.
int32_t Audio_EngineGetNumEmitters(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}
void SoundTableStub_Set(int32_t index, const char* name) { Names().Set(index, name); }
void SoundTableStub_Reset() { Names().Reset(); }
