/*
 * Reads a sprite index out of a builtin's script arguments and writes one into its script result,
 * with one reference tag for both directions.
 */
#include "runtime/sprite/builtins/sprite_args.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/sprite/sprite.h"

int32_t SpriteArg(const RValue* args, int n, bool quiet) {
  const int32_t index = QkGetRef(args, n, kRefTagSprite, Sprite_Count(), nullptr, quiet, false);
  // The range check alone lets an empty slot (a deleted sprite) through.
  if (!quiet && index >= 0 && index < Sprite_Count() && !Sprite_Exists(index)) {
    Code_Error("%s argument %d invalid reference to (%s) - requested %d max is %d",
               Function_GetName(g_CurrentBuiltin), n + 1, RefType_GetName(kRefTagSprite), index, Sprite_Count());
  }
  // The index is returned even after an error was raised, so callers go through Sprite_Get and
  // test for null before touching the sprite.
  return index;
}

void Result_SetSprite(RValue& result, int32_t index) { Result_SetRef(result, kRefTagSprite, index); }
