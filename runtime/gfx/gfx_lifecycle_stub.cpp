#include "runtime/gfx/gfx_lifecycle_stub.h"

#include "runtime/gfx/render_state.h"

bool g_GR_D3D_InitFailsStub = false;

// Stubs until built-in images and sprites land.
void BuiltinImages_Register() {}
void Sprite_InitTextures() {}
void Sprite_FreeAll() {}

void RenderStateManager_SaveStates() { g_States.SaveStates(); }
