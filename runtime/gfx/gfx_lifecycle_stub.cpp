#include "runtime/gfx/gfx_lifecycle_stub.h"

#include "runtime/gfx/render_state.h"

bool g_GR_D3D_InitFailsStub = false;

// Stub until built-in images land.
void BuiltinImages_Register() {}

