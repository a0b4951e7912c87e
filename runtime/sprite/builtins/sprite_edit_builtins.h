// Sprite editing builtins: moving a sprite's origin and deleting a sprite made
// at run time.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The resource family registers these apart (its order interleaves the sprite
// rows of several files). sprite_set_offset:
BuiltinGroup Sprite_OffsetBuiltins();
// sprite_delete:
BuiltinGroup Sprite_DeleteBuiltins();
