/*
 * Runs a rollback game from creation to reset. Creating a session puts Rollback_Tick in place of
 * the run loop's own tick; it then polls the session, simulates, draws and collects garbage.
 * Ending a game only sets flags, and a later tick does the cleanup and gives the run loop its own
 * tick back. Rollback_AdvanceFrame serves both the live tick and, through a pointer in the glue,
 * the frames the session listener runs again, so both take the same path. The simulation has a
 * random generator state of its own, swapped out while drawing so that random numbers used there
 * do not shift the game's sequence.
 */
#include "runtime/rollback/glue/rollback_game.h"

#include <cstring>
#include <vector>

#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/input/input_state.h"
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/console.h"
#include "runtime/platform/random.h"
#include "runtime/platform/timing.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/rollback/glue/reference_check.h"
#include "runtime/rollback/glue/rollback_input.h"
#include "runtime/rollback/glue/rollback_players.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/rollback/glue/session_events.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/frame.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/error_context.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace Rollback {

namespace {

// The generator state outside the simulation while it runs.
RandomState g_outsideRandom;

// There is a single slot for the outside state, so simulation scopes must not nest: a second entry
// would overwrite it with the simulation's own state.
void EnterSimulation() {
  Random_SaveState(&g_outsideRandom);
  Random_RestoreState(&g_Glue.simulationRandom);
  g_RandomSeedReadOnly = true;
}

// The simulation's state has to be saved before the outside one is restored, or the numbers drawn
// during this scope would be forgotten and come again in the next.
void LeaveSimulation() {
  g_RandomSeedReadOnly = false;
  Random_SaveState(&g_Glue.simulationRandom);
  Random_RestoreState(&g_outsideRandom);
}

// Script errors leave a step as exceptions: the guards undo on every path.
struct SimulationScope {
  SimulationScope() { EnterSimulation(); }
  ~SimulationScope() { LeaveSimulation(); }
  SimulationScope(const SimulationScope&) = delete;
  SimulationScope& operator=(const SimulationScope&) = delete;
};

// A counter rather than a flag, so scopes can nest; the inner one puts the outer one's reason back
// when it ends.
struct ReadOnlyScope {
  explicit ReadOnlyScope(const char* reason) : previous(g_RollbackReadOnlyReason) {
    ++g_RollbackReadOnly;
    g_RollbackReadOnlyReason = reason;
  }
  ~ReadOnlyScope() {
    --g_RollbackReadOnly;
    g_RollbackReadOnlyReason = previous;
  }
  ReadOnlyScope(const ReadOnlyScope&) = delete;
  ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;
  const char* previous;
};

// The parts of the run loop's own tick that the replacement tick runs, with
// the same timing bars.
void TickPrologue() { const DebugTimingScope bar(0xffff0000u, "Garbage Collector"); }

void TickInput() {
  const DebugTimingScope bar(0xff00ff00u, "IO&Orvo");
  IO_StepInput();
  Platform_UpdatePauseEvent();
}

// Skipped while a room change is pending.
void TickCollect() {
  if (g_NewRoom != ROOM_PENDING_NONE) return;
  const DebugTimingScope bar(0xffff0000u, "Garbage Collector");
  GC_Collect(-1);
}

void StartTicking() {
  g_Glue.advanceFrame = Rollback_AdvanceFrame;
  Run_SetTickOverride(Rollback_Tick, nullptr);
}

// A negative player picks the call without a player number, as single player mode does; the sync
// test passes each number in turn. Needs a session.
void SendDefaultPrefs(int32_t player) {
  if (!g_Glue.defaultPrefs.present) return;
  const uint8_t* data = g_Glue.defaultPrefs.data.data();
  const int32_t length = static_cast<int32_t>(g_Glue.defaultPrefs.data.size());
  const int32_t result = player < 0 ? g_Glue.session->SetPlayerPrefs(data, length)
                                    : g_Glue.session->SetPlayerPrefsFor(data, length, player);
  if (result != 0) Code_Error("rollback_create_game failed to set the default player preferences.");
}

}  // namespace

void Rollback_SetRollbackMode(bool on) {
  g_RollbackManagedChecks = on;
  Run_SetRollbackManaged(on);
}

// The token must begin with the name, so --api_env=x is not found. The value is all that follows
// the first equals sign: api_env=a=b gives a=b. A token without the sign is passed over, and an
// empty value looks the same as none.
std::string Rollback_GetCommandLineValue(const char* name) {
  const size_t length = strlen(name);
  const int count = CommandLine_ParameterCount();
  for (int n = 1; n < count; n++) {
    const char* token = CommandLine_ParameterString(n);
    if (token == nullptr || strncmp(token, name, length) != 0) continue;
    const char* equals = strchr(token, '=');
    if (equals != nullptr) return equals + 1;
  }
  return "";
}

void Rollback_BeginCreatingGame(CInstance* caller) {
  Rollback_SetRollbackMode(true);
  g_Glue.created = true;
  g_RandomSeedReadOnly = true;
  if (caller != nullptr && Object_IsInstance(caller) && (caller->i_flags & INSTANCE_FLAG_MANAGED) == 0) {
    g_Console->Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
  }
  const std::string host = Rollback_GetCommandLineValue("api_env");
  if (!host.empty()) g_Glue.apiHost = host;
}

bool Rollback_CheckPlayerCount(int32_t players) {
  if (players >= 1 && players <= 4) return true;
  Code_Error("rollback_create_game, number of players set to %d but must be in the range 1 to 4.", players);
  return false;
}

void Rollback_CreateGame(int32_t players, bool syncTest) {
  Rollback_BeginCreatingGame(nullptr);
  Rollback_CreateSession(players, syncTest);
}

void Rollback_CreateSession(int32_t players, bool syncTest) {
  if (!Rollback_CheckPlayerCount(players)) return;
  g_Glue.numPlayers = players;
  // The sync test wins over the player count: 1 player is single player mode without it and a sync
  // test with it, while 2 players without it count as online and are turned down below.
  g_Glue.kind = syncTest ? kKindSyncTest : (players == 1 ? kKindSinglePlayer : kKindOnline);
  if (g_Glue.kind == kKindOnline) {
    Code_Error("Multiplayer rollback is only supported in the veltrax target.");
    return;
  }
  // Must come before the session starts, since the sync test is given the input size per player.
  if (g_Glue.inputDefinition.empty()) Rollback_SetDefaultInputs();
  // A second game replaces the first one's session.
  delete g_Glue.session;
  g_Glue.session = new RollbackSession();
  if (g_Glue.kind == kKindSinglePlayer) {
    g_Console->Output("Starting in single player mode.\n");
    g_Glue.session->StartSinglePlayer(Rollback_Listener(), g_Glue.manualStart, g_Glue.usePlayerPrefs);
    StartTicking();
    g_Glue.localPlayer = 0;
    Rollback_AddPlayerInfo(0, false);
    int32_t handle = 0;
    // The glue counts players from 0 and the back end from 1, so player 0 is announced as number
    // 1.
    g_Glue.session->AddPlayer(BackendPlayer{kPlayerLocal, 1, 0, 0}, &handle);
    SendDefaultPrefs(-1);
    return;
  }
  g_Console->Output("Starting in local synctest mode, all events will fire twice.\n");
  g_Glue.session->StartSyncTest(Rollback_Listener(), "corvantis", players, g_Glue.bytesPerPlayer, g_Glue.manualStart,
                                g_Glue.usePlayerPrefs);
  g_Glue.session->UseRandomInput(g_Glue.useRandomInput);
  StartTicking();
  // Every frame is re-run from the one before: destroyed managed instances
  // must be there to come back.
  Run_SetKeepDestroyedManaged(true);
  g_Glue.localPlayer = 0;
  // With 2 players, player 0 joins as local number 1 and player 1 as remote number 2, though both
  // live in this process.
  for (int32_t i = 0; i < players; i++) {
    Rollback_AddPlayerInfo(i, i != 0);
    int32_t handle = 0;
    g_Glue.session->AddPlayer(BackendPlayer{i == 0 ? kPlayerLocal : kPlayerRemote, i + 1, 0, 0}, &handle);
    SendDefaultPrefs(i);
  }
}

bool Rollback_JoinGame() {
  Rollback_SetRollbackMode(true);
  g_Glue.created = true;
  g_RandomSeedReadOnly = true;
  g_Console->Output("Warning: You can only join multiplayer games in the veltrax target.\n");
  return false;
}

// Does nothing without a session or once the game runs. It leaves the running flag alone, so a
// tick right after it may still take the path for a game not yet started.
void Rollback_StartGame() {
  if (g_Glue.session != nullptr && !g_Glue.running) g_Glue.session->StartGame();
}

// Turns rollback mode off at once, which Rollback_EndGame and the reset do not do; the session
// itself stays until the next tick.
void Rollback_LeaveGame() {
  Rollback_SetRollbackMode(false);
  Rollback_EndGame();
}

void Rollback_EndGame() {
  g_Glue.ended = true;
  g_Glue.running = false;
}

// Deletes the session, so it must not be called from code the session is still running. The last
// three calls undo what creating a game installed, and the run loop's own tick takes over again.
void Rollback_ResetGameState() {
  g_Console->Output("Resetting the game state\n");
  delete g_Glue.session;
  g_Glue.session = nullptr;
  GlueState& g = g_Glue;
  g.playersNeedCreating = true;
  g.numPlayers = 0;
  g.running = g.joinedLate = g.startEventSent = g.created = g.ended = g.connected = false;
  Rollback_ResetPlayers();
  g.localPlayer = -1;
  g.seed = 0;
  g.kind = kKindNone;
  g.usePlayerPrefs = false;
  g.currentFrame = 0;
  g.eventId = 0;
  g.eventParam = nullptr;
  g_RollbackCurrentFrame = 0;
  g_RandomSeedReadOnly = false;
  g.advanceFrame = nullptr;
  Run_SetTickOverride(nullptr, nullptr);
  Run_SetKeepDestroyedManaged(false);
}

void Rollback_Tick(void*) {
  // Checked before anything touches the session. This tick neither steps nor draws.
  if (g_Glue.ended) {
    Rollback_ResetGameState();
    Rollback_ClearInputState();
    return;
  }
  if (g_Glue.session == nullptr) return;
  {
    // The scope closes before drawing, and its destructor also covers the early return below.
    SimulationScope simulation;
    TickPrologue();
    g_Glue.session->IdleAndPoll();
    // Zero means no wait. Until the deadline, in microseconds, the session is still polled and
    // garbage collected, but nothing is stepped or drawn.
    if (g_Glue.idleDeadline > 0) {
      if (Timing_GetMicroseconds() < g_Glue.idleDeadline) {
        TickCollect();
        return;
      }
      g_Glue.idleDeadline = 0;
    }
    // An event of the poll may have ended the game: the step still runs (read-only,
    // the game no longer running); only a session the poll took away skips it.
    if (g_Glue.session != nullptr) Rollback_SimulateTick();
  }
  {
    ReadOnlyScope readOnly("Managed object can't be changed during the draw event");
    Run_Draw();
  }
  SimulationScope simulation;
  TickCollect();
}

void Rollback_SimulateTick() {
  TickInput();
  // Steps before the start do not go through Rollback_AdvanceFrame, so the frame counter stays
  // where it is.
  if (!g_Glue.running) {
    ReadOnlyScope readOnly("Managed object can't be changed before the game has started");
    Run_Step();
    return;
  }
  if (!g_Glue.startEventSent) {
    // Set before the event is posted, so the event is not sent twice if a script error leaves it
    // early. If the event asks for another room, this tick ends here and the next one goes on to
    // the players.
    g_Glue.startEventSent = true;
    Rollback_PostStartEvent(true, g_Glue.joinedLate);
    if (g_NewRoom != ROOM_PENDING_NONE) return;
  }
  if (g_Glue.playersNeedCreating) {
    g_Glue.playersNeedCreating = false;
    Rollback_CheckRoomReferences();
    if (!g_Glue.joinedLate) Rollback_CreatePlayerObjects();
  }
  if (g_Glue.localPlayer != -1) {
    // Input is sampled here and not in Rollback_AdvanceFrame, because a frame that is run again
    // must use the inputs the session recorded. If the session refuses the input, no frame is run
    // and the counter does not move.
    const std::vector<uint8_t>& local = Rollback_SampleLocalInput();
    if (g_Glue.session->AddLocalInput(g_Glue.localPlayer, local.data(), static_cast<int32_t>(local.size())) != 0) {
      return;
    }
  }
  Rollback_AdvanceFrame();
}

bool Rollback_AdvanceFrame() {
  RollbackSession* session = g_Glue.session;
  if (session == nullptr) return false;
  int32_t disconnectFlags = 0;
  // Fetches the input block for this frame. It has to be filled and distributed before Run_Step,
  // or the step would see the inputs of the frame before.
  if (session->SyncInput(g_Glue.thisFrameInputs.data(), static_cast<int32_t>(g_Glue.thisFrameInputs.size()),
                         &disconnectFlags) != 0) {
    return false;
  }
  Rollback_DistributeInputs();
  Run_Step();
  if (g_Glue.ended) return false;
  if (g_NewRoom != ROOM_PENDING_NONE) {
    // A room change goes ahead only if the session agrees. Otherwise the request is dropped and
    // the function returns before counting, so the same frame number is run again.
    if (session->SyncOnFrame(1) != 0) {
      g_Console->Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                        static_cast<long>(g_Glue.currentFrame), g_NewRoom);
      g_NewRoom = ROOM_PENDING_NONE;
      return false;
    }
    g_Console->Output("Success sync_on_frame: %ld, change room to %d.\n", static_cast<long>(g_Glue.currentFrame),
                      g_NewRoom);
  }
  // Counted before the room change is applied: if the step of frame 41 asks for a new room, that
  // room's events already see frame 42.
  g_Glue.currentFrame++;
  g_RollbackCurrentFrame = g_Glue.currentFrame;
  Run_SetRollbackFrame(g_Glue.currentFrame);
  Run_SetConfirmedRollbackFrame(session->GetConfirmedFrame());
  if (g_NewRoom != ROOM_PENDING_NONE) {
    if (Run_ApplyRoomChange()) return false;
    Rollback_CheckRoomReferences();
    Rollback_CreatePlayerObjects();
    Rollback_PostStartEvent(false, false);
  }
  // Comes last, so the session moves on only when the counter, the room and the player objects all
  // belong to the new frame.
  session->AdvanceFrame();
  return true;
}

}  // namespace Rollback
