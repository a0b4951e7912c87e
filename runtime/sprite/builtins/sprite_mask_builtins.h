// The sprite builtin that remakes a sprite's collision masks.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// sprite_collision_mask.
BuiltinGroup Sprite_MaskBuiltins();
