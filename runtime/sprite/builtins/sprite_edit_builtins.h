// Sprite editing builtins: moving a sprite's origin and deleting a sprite made
// at run time.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// sprite_set_offset, sprite_delete.
BuiltinGroup Sprite_EditBuiltins();
