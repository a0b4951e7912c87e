// Sprite texture builtins: loading a sprite's pages onto the device ahead of
// use and releasing them again (sprite_prefetch, sprite_flush and their forms
// for an array of sprites).
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup Sprite_TextureBuiltins();
