#include "runtime/gfx/script_shader_stub.h"

namespace {
Shader* s_applied = nullptr;
}

// Stubs until script shaders land: the applied shader is what a caller installs.
Shader* Shader_GetApplied() { return s_applied; }
void Shader_SetApplied(Shader* shader) { s_applied = shader; }
