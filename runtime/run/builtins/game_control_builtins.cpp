#include "runtime/run/builtins/game_control_builtins.h"

#include <algorithm>

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/run/builtins/game_save_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/timing.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/exception.h"
#include "runtime/platform/real_to_int.h"

namespace {

constexpr int64_t kLongestSleepUs = 3000000;

int32_t RoomArg(RValue* args, int index) {
  return QkGetRef(args, index, world_ref::kRoom, Room_Count(), nullptr, false, false);
}

void SetRoom(RValue& result, int32_t room) { RValue_SetRef(&result, world_ref::kRoom, room); }

// With a status the process exits with it; the game-end code runs once, and the
// end line is printed unless that code is running already.
void EndGame(bool hasStatus, int32_t status) {
  if (hasStatus) g_ExitStatus = status;
  if (Game_EndRequest()) g_Console->Output("###game_end###%d\n", g_ExitStatus);
}

// Past the room slots the argument is a bad reference; a slot inside them that
// holds no room is Room_Goto's to report, and that aborts the game.
void F_RoomGoto(RValue&, CInstance*, CInstance*, int, RValue* args) { Room_Goto(RoomArg(args, 0)); }
void F_RoomGotoPrevious(RValue&, CInstance*, CInstance*, int, RValue*) { Room_GotoPrevious(); }
void F_RoomGotoNext(RValue&, CInstance*, CInstance*, int, RValue*) { Room_GotoNext(); }
void F_RoomRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Room_Restart(); }

void F_RoomPrevious(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t room = RoomArg(args, 0);
  SetRoom(result, Room_Exists(room) && room != Room_First() ? Room_Previous(room) : -1);
}

void F_RoomNext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t room = RoomArg(args, 0);
  SetRoom(result, Room_Exists(room) && room != Room_Last() ? Room_Next(room) : -1);
}

void F_GameEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  EndGame(argc >= 1, argc >= 1 ? QkGetInt32(args, 0) : 0);
}

void F_GameRestart(RValue&, CInstance*, CInstance*, int, RValue*) { Command_GameRestart(); }

void F_GameChange(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Launching another game is not a feature here: the arguments are only read.
  (void)QkGetString(args, 0);
  (void)QkGetString(args, 1);
}

void F_Sleep(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int64_t us = std::clamp(Real_ToInt64(QkGetReal(args, 0) * 1000.0), int64_t(0), kLongestSleepUs);
  Timing_Sleep(us, false);
}

void F_SchedulerResolutionSet(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_SchedulerResolutionGet(RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&result, -1); }

}  // namespace

const BuiltinRow kGameControlBuiltins[] = {
    {"room_goto", Builtin_AtLeast<F_RoomGoto, 1>, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_previous", Builtin_AtLeast<F_RoomPrevious, 1>, 1},
    {"room_next", Builtin_AtLeast<F_RoomNext, 1>, 1},
    {"room_restart", F_RoomRestart, 0},
    {"game_end", F_GameEnd, -1},
    {"game_restart", F_GameRestart, 0},
    {"game_load", Builtin_AtLeast<F_GameLoad, 1>, 1},
    {"game_save", Builtin_AtLeast<F_GameSave, 1>, 1},
    {"game_save_buffer", Builtin_AtLeast<F_GameSaveBuffer, 1>, 1},
    {"game_load_buffer", Builtin_AtLeast<F_GameLoadBuffer, 1>, 1},
    {"game_change", Builtin_AtLeast<F_GameChange, 2>, 2},
    {"sleep", Builtin_AtLeast<F_Sleep, 1>, 1},
    // Reads nothing, so it takes any number of arguments.
    {"scheduler_resolution_set", F_SchedulerResolutionSet, 1},
    {"scheduler_resolution_get", F_SchedulerResolutionGet, 0},
};
const size_t kGameControlBuiltinCount = sizeof(kGameControlBuiltins) / sizeof(kGameControlBuiltins[0]);

void Game_End(int argc, RValue** args) {
  const bool hasStatus = argc >= 1 && args != nullptr && args[0] != nullptr;
  EndGame(hasStatus, hasStatus ? RValue_ToInt32(args[0]) : 0);
}

void Game_Restart() { Command_GameRestart(); }
