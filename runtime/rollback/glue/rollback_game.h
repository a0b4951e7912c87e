// One rollback game from creation to reset. Once a session is made the run
// loop's tick is replaced by Rollback_Tick: it polls the session, simulates
// frames with the simulation's own random generator state, draws with managed
// objects read-only and collects. Room changes inside the game wait for a
// frame every player has confirmed.
#pragma once

#include <cstdint>
#include <string>

class CInstance;

namespace Rollback {

// rollback_create_game in its steps: rollback mode, the created and seed
// read-only flags, the warning for an unmanaged caller and the api host come
// first; then the builtin reads the number of players, which must be 1 to 4
// (false after the range error), before it reads the sync-test flag and the
// text; then the session. CreateGame runs them all (without a caller).
void Rollback_BeginCreatingGame(CInstance* caller);
bool Rollback_CheckPlayerCount(int32_t players);
void Rollback_CreateSession(int32_t players, bool syncTest);
// 1 to 4 players; syncTest: a local game that re-runs every frame. Errors as
// the builtins give them; online games are not offered on this target.
void Rollback_CreateGame(int32_t players, bool syncTest);
bool Rollback_JoinGame();
void Rollback_StartGame();
void Rollback_LeaveGame();
void Rollback_EndGame();
void Rollback_ResetGameState();

// The replacement tick and its halves.
void Rollback_Tick(void* unused);
void Rollback_SimulateTick();
bool Rollback_AdvanceFrame();

// The engine's rollback mode: managed objects are kept when destroyed, checked
// on write and skipped by collisions while it is on.
void Rollback_SetRollbackMode(bool on);
// The text after '=' of the first command-line token beginning with name.
std::string Rollback_GetCommandLineValue(const char* name);

}  // namespace Rollback
