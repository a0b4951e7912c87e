// Builtins that copy and combine sprites at run time.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// sprite_set_alpha_from_sprite, sprite_create_from_surface, sprite_add_from_surface,
// sprite_duplicate, sprite_assign, sprite_merge.
BuiltinGroup Sprite_CopyBuiltins();
