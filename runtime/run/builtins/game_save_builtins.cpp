/*
 * Backs the four saved-game builtins: each reads its single argument as a file name or a buffer,
 * passes it to the saved-game code and returns that call's answer as a bool, with loads going
 * through the queue functions.
 */
#include "runtime/run/builtins/game_save_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer_table.h"
#include "runtime/run/saved_game/saved_game.h"
#include "runtime/run/saved_game/saved_game_queue.h"
#include "runtime/script/arguments.h"

namespace {

// The buffer a saved-game builtin names, or -1 when the value names none.
int32_t BufferIndex(const RValue* args) {
  // Any other kind, such as a string or an array, gives -1 without a lookup, and both buffer
  // builtins hand that -1 on as the index.
  switch (RValue_Kind(&args[0])) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return QkGetRefValue(args, 0, kRefTagBuffer, true);
    default:
      return -1;
  }
}

}  // namespace

void F_GameSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, GameSave_ToFile(QkGetString(args, 0)));
}

void F_GameLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, GameLoad_QueueFile(QkGetString(args, 0)));
}

void F_GameSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, GameSaveStream(BufferIndex(args)));
}

void F_GameLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetBool(result, GameLoad_QueueBuffer(BufferIndex(args)));
}
