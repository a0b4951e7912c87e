// Stub until fonts and script shaders land.
#include "runtime/gfx/font_shader_names_stub.h"

#include "runtime/platform/name_table_stub.h"

namespace {
// Built on first call, so it does not depend on the order in which static objects are initialised.
NameTableStub& Fonts() {
  static NameTableStub names;
  return names;
}
// A table of its own: index 3 can name a font and a shader at once, and setting one leaves the
// other unchanged.
NameTableStub& Shaders() {
  static NameTableStub names;
  return names;
}
// Turns the tables' null for an unnamed index into a printable string, so neither GetName function
// returns null.
const char* OrUndefined(const char* name) { return name != nullptr ? name : "<undefined>"; }
}  // namespace

int32_t Font_Find(const char* name) { return Fonts().Find(name); }
bool Font_Exists(int32_t index) { return Fonts().Exists(index); }
const char* Font_GetName(int32_t index) { return OrUndefined(Fonts().Get(index)); }
void Font_List(std::vector<int32_t>* out) { Fonts().List(out); }
int32_t Font_CountUsed() { return Fonts().CountUsed(); }

int32_t Shader_Find(const char* name) { return Shaders().Find(name); }
bool Shader_Exists(int32_t index) { return Shaders().Exists(index); }
const char* Shader_GetName(int32_t index) { return OrUndefined(Shaders().Get(index)); }
void Shader_List(std::vector<int32_t>* out) { Shaders().List(out); }

void FontShaderNamesStub_SetFont(int32_t index, const char* name) { Fonts().Set(index, name); }
void FontShaderNamesStub_SetShader(int32_t index, const char* name) { Shaders().Set(index, name); }
// Both tables are emptied together; there is no way here to reset only one.
void FontShaderNamesStub_Reset() {
  Fonts().Reset();
  Shaders().Reset();
}
