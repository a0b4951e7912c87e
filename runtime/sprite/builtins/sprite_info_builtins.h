// Sprite information builtins: the texture and UVs of a frame and the
// description of a sprite as a struct (sprite_get_texture, sprite_get_uvs,
// sprite_get_info).
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Sprite_InfoBuiltins();
