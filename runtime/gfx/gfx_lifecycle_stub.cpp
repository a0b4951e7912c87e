#include "runtime/gfx/gfx_lifecycle_stub.h"

#include "runtime/gfx/render_state.h"

bool g_GR_D3D_InitFailsStub = false;

// Stubs until built-in images and fonts land.
void BuiltinImages_Register() {}
void Font_FreeAll() {}
void Font_ResetDefault() {}

void RenderStateManager_SaveStates() { g_States.SaveStates(); }
