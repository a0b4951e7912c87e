/*
 * Implements the rollback_ script functions as small handlers over the shared g_Glue state and its
 * session. Several setup calls store a choice in g_Glue and are refused once a game is created,
 * while reading input or player info is refused until the game is running. Settings such as the
 * frame delay are stored in g_Glue and also passed to the session when there is one.
 * Rollback_Builtins hands out the table that ties the script names to the handlers.
 */
#include "runtime/rollback/builtins/rollback_builtins.h"

#include <string>

#include "runtime/builtins/asset_lookup.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/rollback_game.h"
#include "runtime/rollback/glue/rollback_input.h"
#include "runtime/rollback/glue/rollback_players.h"
#include "runtime/rollback/glue/rollback_session.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/arguments.h"
#include "runtime/value/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/object_def.h"
#include "runtime/value/qk_object.h"

namespace {

using Rollback::g_Glue;

// Scripts may pass fewer arguments than a builtin reads: the missing ones read
// as undefined (copies of the given ones, for reading only).
constexpr int kMaxArgs = 3;
// Lets a handler index args[0] to args[2] whatever the script passed. With one argument, room[0]
// holds its copy and room[1] and room[2] are undefined. argc is not changed, so a test such as
// argc > 1 still tells a missing argument from a given one. The result points into the caller's
// room and is valid only as long as that is.
RValue* Padded(int argc, RValue* args, RValue (&room)[kMaxArgs]) {
  for (int i = 0; i < kMaxArgs; i++) {
    if (i < argc && args != nullptr) {
      room[i] = args[i];
    } else {
      RValue_SetUndefined(&room[i]);
    }
  }
  return room;
}

// Raises "<name> must be called before rollback_create_game and
// rollback_join_game." once a game exists; true when the call may go on.
bool BeforeCreation(const char* name) {
  if (!g_Glue.created) return true;
  Code_Error("%s must be called before rollback_create_game and rollback_join_game.", name);
  return false;
}

// The instance an id or object index names; null, without an error, when it names none.
QkObjectBase* InstanceNamed(int32_t id) {
  // An instance id is tried first. Otherwise a number up to 99999 may be an object index, which
  // counts only if the object exists and has at least one instance. Instance_Resolve runs after
  // these tests, so a number that names nothing gives null here.
  const bool named = Instance_FindById(id) != nullptr ||
                     (id <= 99999 && Object_Exists(id) && Object_GetInstance(id, 0) != nullptr);
  return named ? Instance_Resolve(id) : nullptr;
}

// A struct, an instance, or a number or instance/object handle naming an
// instance; null otherwise (a handle of another kind names no instance).
QkObjectBase* DefinitionObject(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_OBJECT:
      return value->obj;
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      return InstanceNamed(RValue_ToInt32(value));
    case VALUE_REF: {
      // The upper 32 bits hold the kind of handle and the lower 32 the id: 0x0000000500000007
      // splits into tag 5 and id 7.
      const int32_t tag = static_cast<int32_t>(uint64_t(value->i64) >> 32);
      if (tag != kRefTagInstance && tag != kAssetRefTagBase + ASSET_OBJECT) return nullptr;
      return InstanceNamed(static_cast<int32_t>(value->i64 & 0xFFFFFFFF));
    }
    default:
      return nullptr;
  }
}

// The player argument, or the calling instance's player_id member.
int32_t PlayerOf(CInstance* self, int argc, RValue* args, const char* builtin) {
  // A given argument wins; the instance's player_id is looked up only when the script passed none.
  if (argc > 0) return QkGetInt32(args, 0);
  const RValue* id = self != nullptr ? self->FindMember("player_id") : nullptr;
  if (id == nullptr) {
    Code_Error("Could not find player_id on this instance, you need to pass it in to %s().", builtin);
    // The caller goes on with player 0 if the error call returns.
    return 0;
  }
  // A real is read directly; other kinds are converted to a real first, and both end in the same
  // integer conversion.
  return Real_ToInt32(RValue_Kind(id) == VALUE_REAL ? id->real : RValue_ToReal(id));
}

void F_UseManualStart(RValue&, CInstance*, CInstance*, int, RValue*) {
  if (BeforeCreation("rollback_use_manual_start")) g_Glue.manualStart = true;
}

void F_UseLateJoin(RValue&, CInstance*, CInstance*, int, RValue*) {
  if (BeforeCreation("rollback_use_late_join")) g_Glue.lateJoinAllowed = true;
}

void F_Chat(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  // Only an online game that is not yet connected is refused; with a sync test the call goes on to
  // the argument checks.
  if (g_Glue.kind == Rollback::kKindOnline && !g_Glue.connected) {
    Code_ErrorText(
        "Could not call rollback_chat before fully connected to the game. Try waiting for the rollback_game_info event.");
    return;
  }
  // Converted for their errors; nothing is sent on this target.
  QkGetString(args, 0);
  // Read only when given, since the padded undefined value would otherwise be converted as if the
  // script had passed it.
  if (argc > 1) QkGetInt32(args, 1);
}

void F_UsePlayerPrefs(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  if (!BeforeCreation("rollback_use_player_prefs")) return;
  // Set before the argument is looked at, so a call without a struct still turns preferences on
  // and leaves the default ones as they were.
  g_Glue.usePlayerPrefs = true;
  if (argc > 0) Rollback::Rollback_PrefsFromStruct(&g_Glue.defaultPrefs, &args[0]);
}

void F_SetPlayerPrefs(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  if (!g_Glue.usePlayerPrefs) {
    Code_Error("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    return;
  }
  if (g_Glue.running) {
    Code_Error("rollback_set_player_prefs has to be called before rollback_start_game.");
    return;
  }
  // Filled as a local record, so that a struct that cannot be converted leaves defaultPrefs
  // untouched.
  Rollback::PlayerPrefs record;
  if (!Rollback::Rollback_PrefsFromStruct(&record, &args[0])) return;
  // A session that is not online, or is online and connected, gets the bytes at once and
  // defaultPrefs stays as it is. In the other cases, with no session or one still connecting, the
  // record is kept as the default.
  if (g_Glue.session != nullptr && (g_Glue.kind != Rollback::kKindOnline || g_Glue.connected)) {
    if (g_Glue.session->SetPlayerPrefs(record.data.data(), static_cast<int32_t>(record.data.size())) != 0) {
      Code_Error("rollback_set_player_prefs failed to set the preferences.");
    }
    return;
  }
  g_Glue.defaultPrefs = record;
}

void F_GetPlayerPrefs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  if (!g_Glue.usePlayerPrefs) {
    Code_Error("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    return;
  }
  // Without an argument the local player is meant.
  const int32_t player = argc > 0 ? QkGetInt32(args, 0) : g_Glue.localPlayer;
  // Before an online game is connected, the local player's preferences are answered from the
  // default record and not from the playerPrefs table.
  if (g_Glue.defaultPrefs.present && g_Glue.kind == Rollback::kKindOnline && !g_Glue.connected &&
      player == g_Glue.localPlayer) {
    Rollback::Rollback_PrefsToStruct(g_Glue.defaultPrefs, &result);
    return;
  }
  auto it = g_Glue.playerPrefs.find(player);
  // A player without stored preferences raises no error; the result is simply not written.
  if (it != g_Glue.playerPrefs.end() && it->second.present) Rollback::Rollback_PrefsToStruct(it->second, &result);
}

void F_DefinePlayer(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  const int32_t object = QkGetInt32(args, 0);
  // After creation, a repeated call with the same object still passes and may change the layer;
  // only a different object is refused.
  if (g_Glue.created && object != g_Glue.playerObject) {
    Code_Error("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
    return;
  }
  // A second argument that is missing or not a string keeps the layer set before.
  if (argc > 1 && RValue_Kind(&args[1]) == VALUE_STRING) g_Glue.playerLayer = QkGetString(args, 1);
  g_Glue.playerObject = object;
}

void F_DefineInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  if (!BeforeCreation("rollback_define_input")) return;
  // An argument that names no struct or instance defines nothing, and this handler raises no error
  // for it.
  if (QkObjectBase* definition = DefinitionObject(&args[0])) Rollback::Rollback_DefineInput(definition);
}

void F_DefineMockInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  if (!BeforeCreation("rollback_define_mock_input")) return;
  // Converted before the argument count is tested, so the player number is checked even when the
  // definition is missing.
  const int32_t player = Real_ToInt32(RValue_Kind(&args[0]) == VALUE_REAL ? args[0].real : RValue_ToReal(&args[0]));
  if (argc < 2) return;
  if (QkObjectBase* definition = DefinitionObject(&args[1])) Rollback::Rollback_DefineMockInput(player, definition);
}

void F_DefineInputFrameDelay(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  // Not tied to creation: the value is stored at any time, and a session that already exists is
  // told at once.
  g_Glue.inputFrameDelay = QkGetInt32(args, 0);
  if (g_Glue.session != nullptr) g_Glue.session->SetFrameDelay(g_Glue.inputFrameDelay);
}

void F_DefineExtraNetworkLatency(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  g_Glue.extraNetworkLatency = QkGetInt32(args, 0);
  // As with the frame delay, a change during a game has to reach the session too, because storing
  // it in g_Glue does not notify the session.
  if (g_Glue.session != nullptr) g_Glue.session->SetExtraNetworkLatency(g_Glue.extraNetworkLatency);
}

void F_CreateGame(RValue&, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  // The game counts as created before any argument is read.
  Rollback::Rollback_BeginCreatingGame(self);
  const int32_t players = QkGetInt32(args, 0);
  // A refused player count ends the call before a session is made, but the game already counts as
  // created by then.
  if (!Rollback::Rollback_CheckPlayerCount(players)) return;
  // Sync test is the default: rollback_create_game(2) makes a two-player sync test, and only a
  // false second argument turns it off.
  const bool syncTest = argc < 2 || QkGetBool(args, 1);
  // Read for its conversion alone; the text is not passed on to the session.
  if (argc > 2) QkGetString(args, 2);
  Rollback::Rollback_CreateSession(players, syncTest);
}

void F_JoinGame(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, Rollback::Rollback_JoinGame());
}

void F_StartGame(RValue&, CInstance*, CInstance*, int, RValue*) { Rollback::Rollback_StartGame(); }

void F_LeaveGame(RValue&, CInstance*, CInstance*, int, RValue*) { Rollback::Rollback_LeaveGame(); }

void F_GetInput(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  // Tested before the player is worked out, so a call made too early reports that and not a
  // missing player_id.
  if (!g_Glue.running) {
    Code_Error("Do not read player input before the game has started. Call to rollback_get_input().");
    return;
  }
  const int32_t player = PlayerOf(self, argc, args, "rollback_get_input");
  // The second argument tells Rollback_GetInputStruct whether this is a sync test.
  Result_SetObject(result, Rollback::Rollback_GetInputStruct(player, g_Glue.kind == Rollback::kKindSyncTest));
}

void F_GetInfo(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  if (!g_Glue.running) {
    Code_Error("Do not read player info before the game has started. Call to rollback_get_info().");
    return;
  }
  const int32_t player = PlayerOf(self, argc, args, "rollback_get_info");
  Result_SetObject(result, Rollback::Rollback_GetInfoStruct(player));
}

void F_UseRandomInput(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  g_Glue.useRandomInput = QkGetBool(args, 0);
  // The choice is kept in g_Glue as well, so it can be made before there is a session.
  if (g_Glue.session != nullptr) g_Glue.session->UseRandomInput(g_Glue.useRandomInput);
}

void F_DisplayEvents(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  RValue room[kMaxArgs];
  args = Padded(argc, args, room);
  // Called without an argument it turns the display on; only an argument that reads as false turns
  // it off.
  g_Glue.displayEvents = argc < 1 || QkGetBool(args, 0);
}

void F_SyncOnFrame(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // False without a session. The session reports success as 0, which the script sees as true.
  Result_SetBool(result, g_Glue.session != nullptr && g_Glue.session->SyncOnFrame(0) == 0);
}

// The handlers are local to this unit, so a new one can be reached by scripts only after it gets a
// row here.
const BuiltinRow kRows[] = {
    {"rollback_use_manual_start", F_UseManualStart, 0},
    {"rollback_use_late_join", F_UseLateJoin, 0},
    {"rollback_chat", F_Chat, 2},
    {"rollback_use_player_prefs", F_UsePlayerPrefs, 1},
    {"rollback_set_player_prefs", F_SetPlayerPrefs, 1},
    {"rollback_get_player_prefs", F_GetPlayerPrefs, 1},
    {"rollback_define_player", F_DefinePlayer, 1},
    {"rollback_define_input", F_DefineInput, 1},
    {"rollback_define_mock_input", F_DefineMockInput, 1},
    {"rollback_define_input_frame_delay", F_DefineInputFrameDelay, 1},
    {"rollback_define_extra_network_latency", F_DefineExtraNetworkLatency, 1},
    {"rollback_create_game", F_CreateGame, 1},
    {"rollback_join_game", F_JoinGame, 1},
    {"rollback_start_game", F_StartGame, 1},
    {"rollback_leave_game", F_LeaveGame, 1},
    {"rollback_get_input", F_GetInput, 1},
    {"rollback_get_info", F_GetInfo, 1},
    {"rollback_use_random_input", F_UseRandomInput, 1},
    {"rollback_display_events", F_DisplayEvents, 1},
    {"rollback_sync_on_frame", F_SyncOnFrame, 1},
};

}  // namespace

BuiltinGroup Rollback_Builtins() { return BuiltinGroup_Of(kRows); }
