// The end of the map vote (message 7): the chosen map and the killer, as both
// the lobby and the vote handler take them, and what the lobby screen shows of
// it (the flash, the backdrop of the map, the icons for character select).
#include "game/lobby/lobby.h"

using namespace kwl;

namespace game::lobby {

namespace {

constexpr int kWhite = 16777215, kFlashDepth = -100;

struct Backdrop : View {
  using View::View;
  Field<"image_blend"> image_blend{*this};
  Field<"setZone"> setZone{*this};
};

struct Decor : View {
  using View::View;
  Field<"visible"> visible{*this};
};

}  // namespace

void ShowZone(CInstance* backdrop, const Value& map) {
  const Value method = Backdrop(backdrop).setZone.value();
  if (Call(kFn<"is_method">, method).truthy()) {
    CallMethodOn(backdrop, method, map);
  } else {
    static bool said = false;
    if (!said) Log("the map backdrop has no setZone; it keeps its picture");
    said = true;
  }
}

void HideLayer(const char* name) {
  const Value layer = Call(kFn<"layer_get_id">, name);
  if (layer != -1) Call(kFn<"layer_set_visible">, layer, false);
}

void MapChosen(const NetClient& client, const Value& buffer, MapChosenFrom from) {
  const Value killer = buffer_read_s(buffer, buf::kU16);
  const Value map = buffer_read_s(buffer, buf::kU16);
  // The map id picks a room from the registry later on: a message cut short or
  // naming no map would end the game there, so it changes nothing here.
  if (!Arrived(killer) || !Arrived(map) || !(map >= 0 && map < kMaps)) {
    Log("the chosen map ", map, " is not one of the ", kMaps, " maps; the message is ignored");
    return;
  }
  client.lvlId = map;
  HideLayer("Pelcoin1");
  HideLayer("Pelcoin2");
  instance_create_depth(0, 0, kFlashDepth, ObjectRef(object::obj_lobby_white));
  With(ObjectRef(object::obj_lobby_decor), [&](CInstance* instance) {
    Decor(instance).visible = false;
    return true;
  });
  With(ObjectRef(game::object::obj_lobby), [&](CInstance* instance) {
    const Lobby lobby(instance);
    lobby.state = lobby_state::kCharSelect;
    lobby.nextMap = map;
    return true;
  });
  if (from == MapChosenFrom::kVote) {
    global.character = -1;
    global.exeCharacter = -1;
  }
  Value record;
  if (client.nid.CompareWith(killer) == 0) {
    global.character = 0;
    global.player = ObjectRef(game::object::obj_exe);
  } else if (FindRecord(client, killer, &record)) {
    Record(Place::Of(record)).character = 0;
  }
  client.exeId = killer;
  client.state = client_state::kCharSelect;
  scr_play_music(SoundRef(sound::snd_charselect_music));
  With(ObjectRef(object::obj_lobby_prolet), [&](CInstance* instance) {
    Backdrop(instance).image_blend = kWhite;
    ShowZone(instance, map);
    return true;
  });
  With(ObjectRef(object::obj_lobby_icon), [&](CInstance* instance) {
    const Icon icon(instance);
    icon.hidden = false;
    const Value master = icon.master_id.value();
    if (client.nid.CompareWith(master) == 0) icon.sprite_index = SpriteRef(sprite::spr_lobby_survivors);
    if (client.exeId.CompareWith(master) == 0 && client.nid.CompareWith(master) != 0) {
      icon.sprite_index = SpriteRef(sprite::spr_lobby_killer_placeholder);
      Value owner;
      if (FindRecord(client, master, &owner)) icon.image_index = Record(Place::Of(owner)).icon.value();
    }
    return true;
  });
}

}  // namespace game::lobby
