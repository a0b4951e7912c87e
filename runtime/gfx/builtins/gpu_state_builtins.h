// GPU state builtins: the render-state and sampler-state cache of the back end
// as scripts set and read it (depth, stencil, blending, fog, culling, colour
// writes, alpha test, texture sampling, scissor, draw depth, sprite culling), the
// state stack and the state as a ds_map.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Gpu_Builtins();
