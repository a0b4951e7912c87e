// Sprite information builtins: the texture and UVs of a frame and the
// description of a sprite as a struct (sprite_get_texture, sprite_get_uvs,
// sprite_get_info), and a sprite's nine-slice settings.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The Graphics family's rows: texture, UVs, info.
BuiltinGroup Sprite_InfoBuiltins();
// The Resource family's rows: sprite_get_nineslice, sprite_set_nineslice,
// sprite_nineslice_create.
BuiltinGroup Sprite_NineSliceBuiltins();
