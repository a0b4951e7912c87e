/*
 * Turns each session event into changes to the shared g_Glue state and, for most codes, into a
 * script event raised on the whole room. Rollback_HandleSessionEvent creates one struct up front,
 * lets the case for the event's code update g_Glue and fill that struct, then hands both to
 * Post(). The running and time sync events, and a join with no player layer, return early and post
 * nothing. The latest struct stays in g_Glue.eventParam, and AddRoots() keeps it alive by hooking
 * into the collector's root provider.
 */
#include "runtime/rollback/glue/session_events.h"

#include <cstring>
#include <string>

#include "runtime/platform/console.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/random.h"
#include "runtime/platform/timing.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/rollback/glue/rollback_input.h"
#include "runtime/rollback/glue/rollback_players.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/rollback/lib/backend.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/rollback/state/instance_section.h"
#include "runtime/run/builtins/instance_builtins.h"
#include "runtime/run/event.h"
#include "runtime/run/frame.h"
#include "runtime/rollback/glue/rollback_game.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_event.h"
#include "runtime/value/struct.h"

namespace Rollback {

namespace {

void (*g_previousRootProvider)() = nullptr;

// Calls the provider it replaced before adding its own root, so roots registered earlier are still
// reported.
void AddRoots() {
  if (g_previousRootProvider != nullptr) g_previousRootProvider();
  if (g_Glue.eventParam != nullptr) GC_AddRoot(g_Glue.eventParam);
}

// The id and struct go into g_Glue before the event runs, because the handlers run inside
// Room_PerformEventAll and read them from there. A later post overwrites both.
void Post(int64_t id, QkObjectBase* param, int32_t number) {
  g_Glue.eventId = id;
  Rollback_KeepEventParam(param);
  Room_PerformEventAll(EVENT_OTHER, number);
}

// Texts in event records end within their field even when the sender's did not.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void EndGame() {
  g_Glue.ended = true;
  g_Glue.running = false;
}

// Looks the player up with find() rather than operator[], so a status for an unknown player is
// dropped instead of adding an empty entry.
void SetStatus(int32_t player, const char* status) {
  auto it = g_Glue.players.find(player);
  if (it != g_Glue.players.end()) it->second.status = status;
}

void Running() {
  g_Console->Output("Game is running! You are player %u.\n", static_cast<uint32_t>(g_Glue.localPlayer));
  // An entry of -1 is a player with no instance yet; the disconnect case tests for it before
  // destroying anything. A sync test enters every player, so numPlayers of 2 gives keys 0 and 1,
  // not only the local one.
  if (!g_Glue.joinedLate) {
    g_Glue.playerInstances[g_Glue.localPlayer] = -1;
    if (g_Glue.kind == kKindSyncTest) {
      for (int32_t p = 0; p < g_Glue.numPlayers; p++) g_Glue.playerInstances[p] = -1;
    }
  }
  // Sized here from the numPlayers already set; the player assigned case makes the same call after
  // storing the count it was sent.
  if (g_Glue.kind == kKindSinglePlayer || g_Glue.kind == kKindSyncTest) Rollback_ResizeInputBuffers(g_Glue.numPlayers);
  g_Glue.running = true;
  Run_SetRollbackFrame(g_Glue.currentFrame);
  // The frame and running flag above are set for a late joiner too, but the reseed and animation
  // reset below belong to a game starting from its beginning and would disturb one already in
  // progress.
  if (g_Glue.joinedLate) return;
  // Every machine starts the simulation from the same generator state.
  Random_SetSeed(static_cast<uint32_t>(g_Glue.seed));
  for (CInstance* i : ManagedInstances()) i->i_imageindex = 0;
}

}  // namespace

// Hooks AddRoots in on first use. The test matters: saving AddRoots as its own predecessor would
// make it call itself without end.
void Rollback_KeepEventParam(QkObjectBase* param) {
  g_Glue.eventParam = param;
  if (g_GCRootProvider != AddRoots) {
    g_previousRootProvider = g_GCRootProvider;
    g_GCRootProvider = AddRoots;
  }
}

void Rollback_PostStartEvent(bool firstStart, bool lateJoin) {
  QkObjectBase* param = Struct_New();
  param->AddRealMember("num_players", g_Glue.numPlayers, 0);
  param->AddRealMember("player_id", g_Glue.localPlayer, 0);
  param->AddBoolMember("first_start", firstStart, 0);
  param->AddBoolMember("late_join", lateJoin, 0);
  Post(0, param, kRollbackStartEvent);
}

// A case that ends in break has its struct posted, and one that returns does not. g_Glue is
// updated before the post, so handlers already see the new state.
void Rollback_HandleSessionEvent(const SessionEvent& event) {
  QkObjectBase* param = Struct_New();
  const auto& u = event.u;
  switch (event.code) {
    case kEventConnected:
      g_Console->Output("Connected to player %d.\n", u.connected.player);
      param->AddRealMember("player_id", u.connected.player, 0);
      g_Glue.playerInstances[u.connected.player] = -1;
      break;
    case kEventSynchronizing:
      // Only the first step is printed, while scripts get every step. The test on total prevents a
      // division by zero; count 1 of total 5 prints 20%.
      if (u.synchronizing.count == 1 && u.synchronizing.total != 0) {
        g_Console->Output("Synchronizing with player %d, progress: %d%%\n", u.synchronizing.player,
                          100 * u.synchronizing.count / u.synchronizing.total);
      }
      param->AddRealMember("player_id", u.synchronizing.player, 0);
      param->AddRealMember("count", u.synchronizing.count, 0);
      param->AddRealMember("total", u.synchronizing.total, 0);
      break;
    case kEventSynchronized:
      g_Console->Output("Synchronized with player %d.\n", u.synchronized.player);
      param->AddRealMember("player_id", u.synchronized.player, 0);
      break;
    case kEventRunning:
      Running();
      return;
    case kEventDisconnected: {
      const int32_t player = u.disconnected.player;
      g_Console->Output("Disconnected from player %u.\n", static_cast<uint32_t>(player));
      auto it = g_Glue.playerInstances.find(player);
      // The instance is destroyed before the event is posted. An entry still at -1 has nothing to
      // destroy but is erased all the same.
      if (it != g_Glue.playerInstances.end()) {
        if (it->second != -1) Instance_DestroyMatching(nullptr, nullptr, it->second, true, false);
        g_Glue.playerInstances.erase(player);
      }
      param->AddRealMember("player_id", player, 0);
      SetStatus(player, "DISCONNECTED");
      break;
    }
    case kEventTimeSync: {
      // Falls back to 60 when the timer reports no positive rate, which keeps the division below
      // valid. Being 3 frames ahead at 60 fps puts the deadline 3 * 1000000 / 60 = 50000
      // microseconds from now.
      const double fps = g_GameTimer.GetFPS() > 0 ? g_GameTimer.GetFPS() : 60.0;
      g_Glue.idleDeadline =
          static_cast<int64_t>(static_cast<double>(Timing_GetMicroseconds()) + u.timeSync.framesAhead * 1000000.0 / fps);
      return;
    }
    case kEventInterrupted:
      g_Console->Output("Connection to player %u interrupted, timeout: %d\n", static_cast<uint32_t>(u.interrupted.player),
                        u.interrupted.msLeft);
      param->AddRealMember("player_id", u.interrupted.player, 0);
      param->AddRealMember("timeout", u.interrupted.msLeft, 0);
      SetStatus(u.interrupted.player, "INTERRUPTED");
      break;
    case kEventResumed:
      g_Console->Output("Connection to player %u resumed.\n", static_cast<uint32_t>(u.resumed.player));
      param->AddRealMember("player_id", u.resumed.player, 0);
      SetStatus(u.resumed.player, "RESUMED");
      break;
    case kEventGameFull:
      g_Console->Output("Game is full!\n");
      EndGame();
      break;
    case kEventPlayerAssigned:
      g_Console->Output("Server says you are player %d of total %d players.\n", u.assigned.localPlayer,
                        u.assigned.numPlayers);
      // Running() seeds again for a player who starts with the game, but returns before that for a
      // late joiner, who is seeded here.
      Random_SetSeed(static_cast<uint32_t>(g_Glue.seed));
      param->AddRealMember("player_id", u.assigned.localPlayer, 0);
      param->AddRealMember("num_players", u.assigned.numPlayers, 0);
      g_Glue.currentFrame = 0;
      // A negative joinFrame means a start from frame 0. A value of 120 marks the player as joined
      // late and sets the current frame to 120; a value of 0 also counts as late.
      if (u.assigned.joinFrame >= 0) {
        g_Glue.joinedLate = true;
        g_Glue.currentFrame = u.assigned.joinFrame;
      }
      g_Glue.localPlayer = u.assigned.localPlayer;
      // A peer's count sizes buffers: keep it to what a game can hold.
      g_Glue.numPlayers = u.assigned.numPlayers < 0 ? 0 : (u.assigned.numPlayers > 4 ? 4 : u.assigned.numPlayers);
      g_Glue.connected = true;
      // The delay and latency settings go to the session only if one exists; preferences also need
      // usePlayerPrefs and a default record that is present.
      if (g_Glue.session != nullptr) {
        g_Glue.session->SetFrameDelay(g_Glue.inputFrameDelay);
        g_Glue.session->SetExtraNetworkLatency(g_Glue.extraNetworkLatency);
        if (g_Glue.usePlayerPrefs && g_Glue.defaultPrefs.present) {
          g_Glue.session->SetPlayerPrefs(g_Glue.defaultPrefs.data.data(),
                                         static_cast<int32_t>(g_Glue.defaultPrefs.data.size()));
        }
      }
      // Must follow the assignment of numPlayers, so that the buffers are sized from the limited
      // count.
      Rollback_ResizeInputBuffers(g_Glue.numPlayers);
      break;
    case kEventVersionUnsupported:
      g_Console->Output("Client version unsupported\n");
      EndGame();
      break;
    case kEventProtocolUnsupported:
      g_Console->Output("Unsupported protocol version. Error: %s\n",
                        Text(u.protocol.text, sizeof u.protocol.text).c_str());
      EndGame();
      break;
    case kEventGameEnded:
      g_Console->Output("The game has ended. Error: %s\n", Text(u.ended.text, sizeof u.ended.text).c_str());
      Rollback_SetRollbackMode(false);
      EndGame();
      break;
    case kEventChat: {
      const std::string text = Text(u.chat.text, sizeof u.chat.text);
      // A recipient of -1 stands for everyone; scripts receive the same -1 in "to".
      if (u.chat.to == -1) {
        g_Console->Output("Received chat message from player %d to everyone: \"%s\".\n", u.chat.from, text.c_str());
      } else {
        g_Console->Output("Received chat message from player %d to %d: \"%s\".\n", u.chat.from, u.chat.to, text.c_str());
      }
      param->AddStringMember("message", text.c_str(), 0);
      param->AddRealMember("from", u.chat.from, 0);
      param->AddRealMember("to", u.chat.to, 0);
      break;
    }
    case kEventPreferences: {
      g_Console->Output("Preferences set for player %d.\n", u.prefs.player);
      PlayerPrefs record;
      record.present = true;
      // Limits the length to 0..kMaxPrefsBytes before it is used as a copy range: -5 becomes 0 and
      // gives an empty record that still counts as present.
      const int32_t length = u.prefs.length < 0 ? 0 : (u.prefs.length > kMaxPrefsBytes ? kMaxPrefsBytes : u.prefs.length);
      record.data.assign(u.prefs.data, u.prefs.data + length);
      RValue prefs;
      Rollback_PrefsToStruct(record, &prefs);
      param->AddValueMember("preferences", &prefs, 0);
      RValue_Free(&prefs);
      param->AddRealMember("player_id", u.prefs.player, 0);
      // Scripts get the decoded struct, while the raw bytes are kept here per player, replacing
      // any earlier record.
      g_Glue.playerPrefs[u.prefs.player] = record;
      break;
    }
    case kEventLatencyTooHigh:
      g_Console->Output("Latency too high, not allowed to join game.\n");
      EndGame();
      break;
    case kEventPlayerJoined: {
      g_Console->Output("Player %d joined the game.\n", u.joined.player);
      CLayer* layer = Rollback_GetPlayerLayer();
      // Without a layer the object can't be created, so an error is raised and no join event is
      // posted.
      if (layer == nullptr) {
        Rollback_RaiseNoPlayerLayer();
        return;
      }
      Rollback_CreatePlayerObject(layer, u.joined.player);
      break;
    }
    // An unlisted code changes nothing in g_Glue but is still posted, with an empty struct.
    default:
      break;
  }
  // Going through uint32_t makes the id non-negative: a code of -1 would arrive as 4294967295.
  Post(static_cast<uint32_t>(event.code), param, kRollbackEvent);
}

bool KwSessionListener::OnEvent(const SessionEvent& event) {
  Rollback_HandleSessionEvent(event);
  return true;
}

}  // namespace Rollback
