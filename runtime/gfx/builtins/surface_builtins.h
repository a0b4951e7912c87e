// The surface builtins: creating, resizing, querying and freeing surfaces and
// making them the drawing target (surface_builtins.cpp), drawing them
// (surface_draw_builtins.cpp), and saving, reading and copying their pixels
// (surface_pixel_builtins.cpp). Every record lives in the back end (surface.h).
#pragma once

#include <cstdint>

#include "runtime/builtins/builtin_rows.h"
#include "runtime/value/rvalue.h"

constexpr int32_t kSurfaceRefTag = 0x08000004;

BuiltinGroup Surface_Builtins();
BuiltinGroup Surface_DrawBuiltins();
BuiltinGroup Surface_PixelBuiltins();

// A surface argument (a surface reference or a number); another reference type,
// undefined or a struct raises the argument error.
int32_t Surface_Arg(const RValue* args, int index);
// Surface_Arg, then "Trying to use non-existing surface." for an unknown id
// (false after the error).
bool Surface_ArgExisting(const RValue* args, int index, int32_t* id);

// surface_set_target for compiled code: the surface becomes the stage-0 target
// (one stack entry) with depthId's depth, -1 standing for the surface itself.
// True when the target was set.
bool Surface_SetTarget(int32_t id, int32_t depthId);
