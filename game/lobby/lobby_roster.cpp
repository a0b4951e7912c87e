// lobby_player_joined, lobby_player_left: one icon per player in the lobby,
// run with the lobby controller as self. The records themselves live in the
// network client's `players`; the lobby handler stores them.
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::lobby {

namespace {

constexpr int kIconX = 44, kIconY = 140, kTopRow = 58, kEffectDepth = -999;

int CountIcons() { return int(Call(kFn<"instance_number">, ObjectRef(object::obj_lobby_icon)).num().real()); }

}  // namespace

bool FindRecord(const NetClient& client, const Value& nid, Value* record) {
  const Value players = client.players.value();
  if (!Call(kFn<"ds_exists">, players, 1).truthy() || !Call(kFn<"ds_map_exists">, players, nid).truthy()) return false;
  Value found = Call(kFn<"ds_map_find_value">, players, nid);
  if (!Call(kFn<"is_struct">, found).truthy()) return false;
  *record = std::move(found);
  return true;
}

bool RosterTakes(const Value& roster, const Value& nid, const char* what, bool* told) {
  const bool room = Call(kFn<"ds_map_size">, roster) < kSessionPlaces - 1;
  if (room) *told = false;
  if (room || Call(kFn<"ds_map_exists">, roster, nid).truthy()) return true;
  if (!*told) {
    Log(what, " holds the ", kSessionPlaces, " players a session has; player ", nid,
        " and any more the server names are not listed");
  }
  *told = true;
  return false;
}

}  // namespace game::lobby

// lobby_player_joined(entry, play sound = true): the entry's icon, once.
RValue* kwl_Script_lobby_player_joined(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                       RValue** args) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Value entry = argc > 0 ? Value::Of(*args[0]) : Value();
  const Value sound = argc > 1 ? Value::Of(*args[1]) : Value();
  const bool playSound = !Arrived(sound) || sound.truthy();
  if (!Call(kFn<"is_struct">, entry).truthy()) {
    Log("a player without a record was not shown");
    return result;
  }
  const Record e(Place::Of(entry));
  const Value nid = e.nid.value();
  bool shown = false;
  With(ObjectRef(object::obj_lobby_icon), [&](CInstance* icon) {
    shown = Icon(icon).master_id.CompareWith(nid) == 0;
    return !shown;
  });
  if (shown) return result;
  if (CountIcons() > kIconsShown) Log("more players than the screen has room for; player ", nid, " is listed all the same");
  const Icon icon(Place::Of(instance_create_depth(kIconX, kIconY, 0, ObjectRef(object::obj_lobby_icon))));
  icon.master_id = nid;
  icon.nickname = e.nickname.value();
  icon.isReady = e.isReady.value();
  icon.aY = kTopRow;
  Lobby(selfInstance).playerCnt += 1;
  if (playSound) audio_play_sound(SoundRef(sound::snd_ring), 0, false);
  return result;
}

// lobby_player_left(id): the player's icon goes, with its effect and sound.
RValue* kwl_Script_lobby_player_left(CInstance* selfInstance, CInstance* other, RValue* result, int argc,
                                     RValue** args) {
  using namespace game::lobby;
  Frame frame(__func__, selfInstance, other);
  const Value nid = argc > 0 ? Value::Of(*args[0]) : Value();
  // Counted out first, whether or not an icon goes: the count is of calls.
  Lobby(selfInstance).playerCnt -= 1;
  With(ObjectRef(object::obj_lobby_icon), [&](CInstance* instance) {
    const Icon icon(instance);
    if (icon.master_id.CompareWith(nid) != 0) return true;
    instance_create_depth(icon.x, icon.y, kEffectDepth, ObjectRef(object::obj_lobby_blood));
    Call(kFn<"instance_destroy">);
    audio_play_sound(SoundRef(sound::snd_hurt), 0, false);
    return true;
  });
  return result;
}
