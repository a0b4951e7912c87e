// Stub until fonts land.
#include "runtime/gfx/font_names_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
// The table is built on first use, so a call made during static initialisation of another source
// finds it ready.
NameTableStub& Fonts() {
  static NameTableStub names;
  return names;
}
}  // namespace

int32_t Font_Find(const char* name) { return Fonts().Find(name); }
bool Font_Exists(int32_t index) { return Fonts().Exists(index); }
const char* Font_GetName(int32_t index) {
  const char* name = Fonts().Get(index);
  // Get gives null for an index without a name; the fallback lets callers use the result as a
  // string unchecked.
  return name != nullptr ? name : "<undefined>";
}
void Font_List(std::vector<int32_t>* out) { Fonts().List(out); }
int32_t Font_CountUsed() { return Fonts().CountUsed(); }

void FontNamesStub_Set(int32_t index, const char* name) { Fonts().Set(index, name); }
void FontNamesStub_Reset() { Fonts().Reset(); }
