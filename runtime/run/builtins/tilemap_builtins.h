// Tilemap element and tile data builtins.
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

extern const BuiltinRow kTilemapBuiltins[];
extern const size_t kTilemapBuiltinCount;
