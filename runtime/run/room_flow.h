// Room flow: room requests only set the pending-room code; the frame applies it at
// its end (Run_ApplyRoomChange). Room start (persistent rooms, carried instances,
// the creation pass), room end, the game's first start (Run_Init), restart and the
// game's end (Run_End). Main thread only.
#pragma once

#include <cstdint>

#include "runtime/script/error_context.h"

class CInstance;

// Pending-room codes besides room indices.
enum : int32_t {
  ROOM_PENDING_NONE = -1,
  ROOM_PENDING_END = -100,
  ROOM_PENDING_RESTART = -200,
  ROOM_PENDING_LOAD = -300,
  ROOM_PENDING_ABORT = -400,
};
// g_NewRoom (the room to change to at the end of the frame) and g_CurrentRoomIndex
// are in script/error_context.h.
// transition_kind.
extern int32_t g_RunTransitionKind;

// Requests (room_goto and its variants). Errors are raised through Code_Error.
void Room_Goto(int32_t room);
void Room_GotoNext();
void Room_GotoPrevious();
void Room_Restart();
// game_end: runs the game-end scripts once, then requests the end. False (and
// nothing done) while the game-end scripts are running. While a restart the
// debugger asked for is under way it does nothing else (the restart goes on).
bool Game_EndRequest();
// Installed by the debugger link: whether a restart it asked for is under way
// (null: never).
extern bool (*g_DebuggerRestartPending)();
// game_restart: the restart request and the debugger's "Game restarted" event.
void Command_GameRestart();
// Called once a requested restart has been applied (the debugger link installs it).
extern void (*g_RunGameRestartedHook)();
// The game-end scripts: count little-endian code indices (the game data's
// game-end chunk); Game_Prepare installs the loaded list.
void Run_SetGameEndScripts(int32_t count, const uint8_t* codeIndices);

// Saved-game loads: the running room's UI-space instances taken out of it to be
// kept (as at room end, without the persistent ones), and brought into the room
// that replaces it (as at room start).
void Room_CarryKeptInstances();
void Room_BringInKeptInstances();

// Applies the pending code; true when the game has ended.
bool Run_ApplyRoomChange();
void Room_StartRoom(int32_t index, bool gameStart);
void Room_EndRoom(bool gameEnd);
void Room_Switch(int32_t index);
// Starts the first room unless the game waits for its debugger (the room is then
// held back for Run_StartHeldFirstRoom).
bool Run_Init(bool restart);
// Installed by the debugger link: whether the game waits for a debugger before
// its first room (null: never).
extern bool (*g_RunWaitForDebugger)();
// Starts the first room Run_Init held back, if it did; false when the game
// ended before that room instead.
bool Run_StartHeldFirstRoom();
void Run_End();
// Run-state reset at game preparation (start-up).
void Game_Prepare();
// Shutdown of the carried instances.
void Run_FreeInstances();
// Between two games: no pending room, no running room index, no game-end list,
// timing back to its start values.
void Run_ResetBetweenGames();
// Adds every room-held instance to the collection being marked (the collector's
// root provider while the game runs).
void Run_AddCollectorRoots();
// Number of carried instances waiting for the next room.
int32_t Run_CarriedCount();
