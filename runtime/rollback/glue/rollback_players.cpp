/*
 * Keeps the player tables in g_Glue and turns them into what scripts see: a managed instance per
 * player, an info struct and a preferences value. The keys of playerInstances decide who gets an
 * instance, so they must be filled in before the objects are created; creation then stores each
 * instance's id there. Names and info members come from shared helpers, so instance and struct
 * describe a player alike. Preferences pass through the saved-state serializer in both directions.
 */
#include "runtime/rollback/glue/rollback_players.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/rollback/state/state_bytes.h"
#include "runtime/rollback/state/rollback_deserialize.h"
#include "runtime/rollback/state/rollback_serializer.h"
#include "runtime/run/event.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/code_error.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_event.h"
#include "runtime/value/struct.h"

namespace Rollback {

namespace {

// The avatar: a circle in the draw colour of the moment.
int32_t MakeAvatar() {
  const int32_t index = Sprite_New(nullptr);
  Sprite_SetCircleImage(index);
  return index;
}

// A player without a table entry only has a name in one-player and local games.
bool NameOf(int32_t player, std::string* name) {
  auto it = g_Glue.players.find(player);
  if (it != g_Glue.players.end()) {
    *name = it->second.name;
    return true;
  }
  // In these games a missing entry is normal, and player 0 becomes "local player 0". Otherwise an
  // error is raised and name is left as it was, so callers must check the result before using it.
  if (g_Glue.numPlayers == 1 || g_Glue.kind == kKindSyncTest) {
    *name = "local player " + std::to_string(player);
    return true;
  }
  Code_Error("Failed to get user info for player_id %d.", player);
  return false;
}

void SetInfoMembers(QkObjectBase* target, int32_t player) {
  // A player without a table entry gets the members from a default PlayerInfo, so they exist
  // either way.
  PlayerInfo info;
  auto it = g_Glue.players.find(player);
  if (it != g_Glue.players.end()) info = it->second;
  target->AddStringMember("player_avatar_url", info.avatarUrl.c_str(), 0);
  target->AddRealMember("player_avatar_sprite", info.avatarSprite, 0);
  target->AddStringMember("player_type", info.guest ? "Guest" : "User", 0);
  target->AddStringMember("player_user_id", info.userId.c_str(), 0);
}

}  // namespace

void Rollback_AddPlayerInfo(int32_t player, bool guest) {
  PlayerInfo info;
  // The number is printed as unsigned, so -1 would read "player 4294967295".
  info.name = "player " + std::to_string(static_cast<uint32_t>(player));
  info.avatarSprite = MakeAvatar();
  info.status = "JOINED";
  info.guest = guest;
  // Replaces an entry already stored for this player.
  g_Glue.players[player] = info;
}

CLayer* Rollback_GetPlayerLayer() {
  // Null stands both for no running room and for a room without the layer, and callers treat the
  // two alike.
  if (g_RunRoom == nullptr) return nullptr;
  return g_RunRoom->GetLayerFromName(g_Glue.playerLayer.empty() ? "Instances" : g_Glue.playerLayer.c_str());
}

void Rollback_RaiseNoPlayerLayer() {
  Code_ErrorText(
      "Could not get the layer to create players. You should pass layer name to the rollback_define_player function or create Instances layer.");
}

void Rollback_CreatePlayerObjects() {
  g_Console->Output("Creating %d player objects in room.\n", static_cast<int32_t>(g_Glue.playerInstances.size()));
  CLayer* layer = Rollback_GetPlayerLayer();
  if (layer == nullptr) {
    Rollback_RaiseNoPlayerLayer();
    return;
  }
  // The keys are copied first because creating a player writes to this same table and runs the
  // object's events, which may execute game code.
  std::vector<int32_t> players;
  for (const auto& entry : g_Glue.playerInstances) players.push_back(entry.first);
  for (int32_t player : players) Rollback_CreatePlayerObject(layer, player);
}

void Rollback_CreatePlayerObject(CLayer* layer, int32_t player) {
  g_Console->Output("Creating player object for player %d.\n", player);
  // -1 means no player object was given. The game is then expected to create its own, so this is
  // only logged and not raised as an error.
  if (g_Glue.playerObject == -1) {
    g_Console->Output(
        "If player objects are created manually, make sure they are managed or multiplayer may not work correctly.\n");
    return;
  }
  if (!Object_Exists(g_Glue.playerObject)) {
    g_Console->Output("Could not find the provided player object: %d.\n", g_Glue.playerObject);
    return;
  }
  if (g_RunRoom == nullptr || layer == nullptr) {
    Rollback_RaiseNoPlayerLayer();
    return;
  }
  CInstance* instance = g_RunRoom->CreateInstanceOnLayer(layer, g_Glue.playerObject, 0, 0);
  if (instance == nullptr) return;
  if ((instance->i_flags & INSTANCE_FLAG_MANAGED) == 0) {
    Code_Error("Player objects must be managed when running multiplayer games.");
  }
  // Stored before the events run, so code in them can already find this player's instance id.
  g_Glue.playerInstances[player] = instance->i_id;
  std::string name;
  if (!NameOf(player, &name)) return;
  instance->AddStringMember("player_name", name.c_str(), 0);
  instance->AddRealMember("player_id", player, 0);
  instance->AddBoolMember("player_local", player == g_Glue.localPlayer, 0);
  SetInfoMembers(instance, player);
  RValue prefs;
  // Without a preference record the member still exists and holds undefined.
  RValue_SetUndefined(&prefs);
  auto it = g_Glue.playerPrefs.find(player);
  if (it != g_Glue.playerPrefs.end()) Rollback_PrefsToStruct(it->second, &prefs);
  instance->AddValueMember("player_prefs", &prefs, 0);
  RValue_Free(&prefs);
  // The order matters: all player variables are in place before either event, so both can read
  // them, and the created flag is set between the two, so it is already on while Create runs.
  Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
  instance->i_flags |= INSTANCE_FLAG_CREATED;
  Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
}

QkObjectBase* Rollback_GetInfoStruct(int32_t player) {
  QkObjectBase* result = Struct_New();
  // Valid numbers run from 0 to numPlayers - 1. On an error here or in the name lookup the caller
  // gets an empty struct, not null.
  if (player < 0 || player >= g_Glue.numPlayers) {
    Code_Error("Info player_id %d is out of range.", player);
    return result;
  }
  std::string name;
  if (!NameOf(player, &name)) return result;
  result->AddStringMember("player_name", name.c_str(), 0);
  SetInfoMembers(result, player);
  return result;
}

bool Rollback_PrefsFromStruct(PlayerPrefs* record, const RValue* value) {
  StateWriter out;
  RollbackSerializer serializer({});
  serializer.WriteValue(out, nullptr, *value);
  // The value is written to a temporary buffer and measured before the record is touched. Exactly
  // 800 bytes still fit; 801 are refused and the old preferences stay.
  if (out.Position() > static_cast<size_t>(kPrefsBytes)) {
    Code_Error("Player preferences take %d bytes, more than the %d a player's record holds.",
               static_cast<int32_t>(out.Position()), kPrefsBytes);
    return false;
  }
  record->present = true;
  record->data = out.Bytes();
  return true;
}

void Rollback_PrefsToStruct(const PlayerPrefs& record, RValue* out) {
  StateReader in(record.data.data(), record.data.size());
  RollbackDeserializer deserializer({});
  if (!deserializer.ReadValue(in, nullptr, out)) {
    // A failed read may leave a partly built value, so it is released before out is set to
    // undefined.
    RValue_Free(out);
    RValue_SetUndefined(out);
  }
  // Errors are raised last, when out already holds either the value or undefined.
  deserializer.RaiseErrors(in);
}

void Rollback_ResetPlayers() {
  // Only the stored ids are dropped here; the instances themselves are not destroyed.
  g_Glue.playerInstances.clear();
  g_Glue.players.clear();
  g_Glue.defaultPrefs = PlayerPrefs();
  g_Glue.playerPrefs.clear();
}

}  // namespace Rollback
