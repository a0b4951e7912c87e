// Argument and result helpers shared by the sprite builtins of this folder.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

// Argument n as a sprite index. Checked: an index outside the table or an empty
// slot raises the invalid-reference error naming the builtin and argument n + 1;
// quiet: neither is an error. The index comes back either way.
int32_t SpriteArg(const RValue* args, int n, bool quiet);
// The result becomes a sprite reference to the index (-1 included).
void Result_SetSprite(RValue& result, int32_t index);
