// Builtins that load sprites from files, data URIs and URLs, and save frames
// as PNG files.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The resource family registers these apart (its order interleaves the sprite
// rows of several files). sprite_add, sprite_add_ext:
BuiltinGroup Sprite_AddBuiltins();
// sprite_replace, sprite_save_strip:
BuiltinGroup Sprite_ReplaceBuiltins();
// sprite_save:
BuiltinGroup Sprite_SaveBuiltins();
