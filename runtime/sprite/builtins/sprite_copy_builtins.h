// Builtins that copy and combine sprites at run time.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The resource family registers these apart (its order interleaves the sprite
// rows of several files). sprite_set_alpha_from_sprite:
BuiltinGroup Sprite_AlphaBuiltins();
// sprite_create_from_surface, sprite_add_from_surface:
BuiltinGroup Sprite_SurfaceBuiltins();
// sprite_duplicate, sprite_assign, sprite_merge:
BuiltinGroup Sprite_DuplicateBuiltins();
