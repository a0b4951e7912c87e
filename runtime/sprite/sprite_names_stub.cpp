// Stub until sprites land.
#include "runtime/sprite/sprite_names_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
NameTableStub& Names() {
  // Built on the first call, so a lookup made during static initialisation still finds a
  // constructed table. All the functions below share it, and names stay until a reset.
  static NameTableStub names;
  return names;
}
}  // namespace

int32_t Sprite_Find(const char* name) { return Names().Find(name); }
const char* Sprite_GetName(int32_t index) { return Names().Get(index); }
void Sprite_List(std::vector<int32_t>* out) { Names().List(out); }
int32_t Sprite_CountUsed() { return Names().CountUsed(); }
void SpriteNamesStub_Set(int32_t index, const char* name) { Names().Set(index, name); }
void SpriteNamesStub_Reset() { Names().Reset(); }
