// Graphics services of start-up and shutdown. The device steps are real (see
// device_frame.h); the ones whose areas are not built yet are stubs that succeed
// and do nothing.
#pragma once

#include <cstdint>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/page_loader.h"

// Registers the 17 built-in images ({size, offset}) for Graphics_LoadBuiltinImage.
void BuiltinImages_Register();
// Test hook: makes GR_D3D_Init fail (tests of the failing start).
extern bool g_GR_D3D_InitFailsStub;
