/*
 * Lets scripts move a sprite's origin and delete run-time sprites. Both builtins turn the first
 * argument into an index through SpriteArg_Checked and then act on the shared sprite table.
 */
#include "runtime/sprite/builtins/sprite_edit_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/sprite/builtins/sprite_query_builtins.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"

#define BUILTIN(name) void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int, RValue* args)

namespace {

BUILTIN(F_SpriteSetOffset) {
  const int32_t index = SpriteArg_Checked(args);
  const int32_t x = QkGetInt32(args, 1);
  const int32_t y = QkGetInt32(args, 2);
  CSprite* s = Sprite_Get(index);
  // SpriteArg_Checked reports a deleted sprite but still returns its index, so the null test stays
  // necessary.
  if (s == nullptr) return;
  s->originX = x;
  s->originY = y;
  s->ComputeBoundingRadius();
  // Instances drawn or masked with the sprite measure their boxes again.
  Sprite_RefreshInstanceBoxes(index);
}

BUILTIN(F_SpriteDelete) {
  // With 10 loaded sprites, index 9 is refused with -1, while an existing sprite 10 reaches
  // Sprite_Delete and answers 1 or 0.
  const int32_t index = SpriteArg_Checked(args);
  // Sprites of the game data stay: instances and rooms refer to them by index.
  if (!Sprite_Exists(index) || index < Sprite_LoadedCount()) {
    Result_SetReal(result, -1);
    return;
  }
  Result_SetReal(result, Sprite_Delete(index) ? 1 : 0);
}

const BuiltinRow kOffsetRows[] = {
    {"sprite_set_offset", F_SpriteSetOffset, 3},
};

const BuiltinRow kDeleteRows[] = {
    {"sprite_delete", F_SpriteDelete, 1},
};

}  // namespace

BuiltinGroup Sprite_OffsetBuiltins() { return BuiltinGroup_Of(kOffsetRows); }
BuiltinGroup Sprite_DeleteBuiltins() { return BuiltinGroup_Of(kDeleteRows); }
