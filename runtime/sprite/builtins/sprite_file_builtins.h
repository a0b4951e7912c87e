// Builtins that load sprites from files, data URIs and URLs, and save frames
// as PNG files.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// sprite_add, sprite_add_ext, sprite_replace, sprite_save_strip, sprite_save.
BuiltinGroup Sprite_FileBuiltins();
