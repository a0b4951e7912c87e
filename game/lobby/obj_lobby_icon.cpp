// obj_lobby_icon: one player's picture in the lobby, its icon and nickname
// while players gather, its character portrait in character select. The
// local player's icon stands in the middle and, while the pick is open, takes
// the cursor keys (or a click: on the icon to pick, beside it to move) and
// sends the pick; the others stand in a row along the top.
#include <algorithm>
#include <cmath>

#include "game/lobby/lobby.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace game::lobby {

namespace {

using game::sprite::spr_lobby_icons;
using game::sprite::spr_lobby_cursor;
using game::sprite::spr_lobby_taken;
using game::sound::snd_refused;
constexpr int32_t kKillerPortraits[4] = {game::sprite::spr_killer_portrait_0, game::sprite::spr_killer_portrait_1,
                                         game::sprite::spr_killer_portrait_2, game::sprite::spr_killer_portrait_3};
constexpr double kWhite = 16777215, kGreen = 65280, kGrey = 8421504;
constexpr int kMouseLeft = 1;
constexpr double kIconHalf = 16;  // the icons are 32 pixels square, drawn from their centre

struct Self : Icon {
  using Icon::Icon;
  Field<"isSelected"> isSelected{*this};
  Field<"selected"> selected{*this};
  Field<"offset"> offset{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"visible"> visible{*this};
  Field<"depth"> depth{*this};
};

struct Unlockables : View {
  using View::View;
  Field<"lobbyIcon"> lobbyIcon{*this};
};

struct Input : View {
  Input() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
  Field<"mouse_x"> mouse_x{*this};
  Field<"mouse_y"> mouse_y{*this};
};
const Input input;

const Script scr_text_spr("kwl_Script_scr_text_spr");

Lobby Controller() { return Lobby(Place::Target(game::object::obj_lobby)); }

bool IsLocal(const Self& self) { return self.master_id == obj_netclient.nid.num(); }

// The keys of a ds_map in its iteration order.
template <class Each>
void ForEachKey(const Value& map, Each each) {
  for (Value key = Call(kFn<"ds_map_find_first">, map); RValue_Kind(&key) != VALUE_UNDEFINED;
       key = Call(kFn<"ds_map_find_next">, map, key)) {
    if (!each(key)) return;
  }
}

// The record a players-map key holds, when it is a record.
bool RecordAt(const Value& players, const Value& key, Value* record) {
  *record = Call(kFn<"ds_map_find_value">, players, key);
  return Call(kFn<"is_struct">, *record).truthy();
}

void PlaceOther(const Self& self, const Lobby& controller) {
  const Value players = obj_netclient.players.value();
  int i = 0;
  ForEachKey(players, [&](const Value& key) {
    Value entry;
    if (!RecordAt(players, key, &entry)) return true;
    const Record record(Place::Of(entry));
    if (record.pending) return true;
    if (record.nid == self.master_id.num()) {
      self.x = 40 + 80 * i;
      self.y = 58;
      const bool ready = record.isReady.value().truthy();
      self.image_blend = ready ? kGreen : kWhite;
      if (controller.state == lobby_state::kGathering && self.isReady.value().truthy() != ready) {
        self.offset = 3;
        self.isReady = ready;
      } else if (!(controller.state == lobby_state::kGathering)) {
        self.image_blend = self.isSelected ? kWhite : kGrey;
      }
      self.visible = true;
    }
    i += 1;
    return true;
  });
}

// What the player asked of the cursor this frame: -1 left, +1 right, 0 neither;
// `pick` when the choice is confirmed. A click on the icon picks, a click in
// its row to one side moves the cursor that way.
struct Request {
  int move = 0;
  bool pick = false;
};

Request Asked(const Self& self) {
  Request r;
  if (keyboard_check_pressed(global.KeyLeft)) {
    r.move = -1;
  } else if (keyboard_check_pressed(global.KeyRight)) {
    r.move = 1;
  }
  r.pick = keyboard_check_pressed(global.KeyA);
  if (!Call(kFn<"mouse_check_button_pressed">, kMouseLeft).truthy()) return r;
  const double mx = input.mouse_x.num().real(), my = input.mouse_y.num().real();
  const double x = self.x.num().real(), y = self.aY.num().real();
  if (std::fabs(my - y) > kIconHalf) return r;
  if (std::fabs(mx - x) <= kIconHalf) {
    r.pick = true;
  } else if (r.move == 0) {
    r.move = mx < x ? -1 : 1;
  }
  return r;
}

void CharacterSelect(const Self& self) {
  const bool killer = self.master_id == obj_netclient.exeId.num();
  const int top = killer ? 4 : 6;
  const Request asked = Asked(self);
  if (asked.move != 0) {
    self.offset = 3;
    self.selected += asked.move;
    if (self.selected < 1) self.selected = top;
    if (self.selected > top) self.selected = 1;
    audio_play_sound(SoundRef(sound::snd_lobby_cursor), 0, false);
  }
  if (asked.pick) {
    const Value message = cpacket_tcp(killer ? 118 : 117, Value());
    const int32_t choice = Real_ToInt32(self.selected.num().real());
    const bool free = choice >= 1 && choice <= 6 && obj_netclient.avCharacters[choice].value().truthy();
    if (killer || free) {
      Call(kFn<"buffer_write">, message, buf::kU8, self.selected);
      send_server_tcp(message);
    } else {
      audio_play_sound(SoundRef(snd_refused), 0, false);
    }
  }
  // The cursor stays within the range even if something set it outside.
  const int32_t shown = std::clamp(Real_ToInt32(self.selected.num().real()), 1, top);
  if (killer) {
    self.sprite_index = SpriteRef(kKillerPortraits[shown - 1]);
  } else {
    self.image_index = shown + 1;
  }
  self.image_blend = kGrey;
}

// The local survivor's cursor over a survivor someone already has.
void TakenMark(const Self& self) {
  const Value players = obj_netclient.players.value();
  ForEachKey(players, [&](const Value& key) {
    Value entry;
    if (!RecordAt(players, key, &entry)) return true;
    if (!(Record(Place::Of(entry)).character == self.selected.num())) return true;
    Call(kFn<"draw_sprite">, SpriteRef(spr_lobby_taken), 0, self.x - 12, self.y - 12);
    return false;
  });
}

}  // namespace

}  // namespace game::lobby

using namespace game;
using namespace game::lobby;

void kwl_Object_obj_lobby_icon_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Self self(selfInstance);
  self.isSelected = false;
  self.isReady = false;
  self.hidden = false;
  self.selected = 1;
  self.aY = 0;
  self.offset = 0;
  self.image_xscale = 0;
  self.image_index = 0;
  self.image_speed = 0;
  self.visible = false;
  self.image_blend = kWhite;
  self.depth = -200;
}

void kwl_Object_obj_lobby_icon_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Self self(selfInstance);
  if (self.image_xscale < 1) self.image_xscale += 0.2;
  if (self.offset > 0) self.offset -= 0.2;
  // Outside the lobby room there is no controller to follow.
  if (!instance_exists(ObjectRef(game::object::obj_lobby))) return;
  const Lobby controller = Controller();
  if (IsLocal(self)) {
    self.x = 240;
    self.y = 115;
    self.aY = 115;
    const bool ready = controller.isReady.value().truthy();
    if (controller.state == lobby_state::kGathering && self.isReady.value().truthy() != ready) {
      self.offset = 3;
      self.image_blend = ready ? kGreen : kWhite;
      self.isReady = ready;
    }
    self.visible = true;
    return;
  }
  PlaceOther(self, controller);
}

void kwl_Object_obj_lobby_icon_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Self self(selfInstance);
  if (self.hidden) return;
  if (!instance_exists(ObjectRef(game::object::obj_lobby))) return;
  const Lobby controller = Controller();
  const bool local = IsLocal(self);
  if (controller.state == lobby_state::kGathering) {
    self.sprite_index = SpriteRef(spr_lobby_icons);
    if (local) {
      // Without the unlockables record, or before it has chosen an icon, the
      // icon keeps its frame.
      With(ObjectRef(game::object::obj_unlockables), [&](CInstance* i) {
        const Value chosen = Unlockables(i).lobbyIcon.value();
        if (!RValue_IsUnset(&chosen)) self.image_index = chosen;
        return false;
      });
    } else {
      Value entry;
      if (FindRecord(obj_netclient, self.master_id.value(), &entry)) {
        self.image_index = Record(Place::Of(entry)).icon.value();
      }
    }
  }
  const bool pickOpen = controller.state == lobby_state::kCharSelect && local && !self.isSelected;
  if (pickOpen) CharacterSelect(self);
  const bool killer = self.master_id == obj_netclient.exeId.num();
  if (!(self.sprite_index == SpriteRef(game::sprite::spr_lobby_killer_placeholder)) && killer) self.image_speed = 1;
  self.y = self.aY - self.offset;
  Call(kFn<"draw_self">);
  const Num width = scr_text_spr(-2000, -200, self.nickname.value()).num();
  scr_text_spr(self.x - width / 2, self.aY + 16, self.nickname.value());
  if (pickOpen) {
    const Num blink = std::fmod(input.current_time.num().real() / 150, 3.0);
    Call(kFn<"draw_sprite">, SpriteRef(spr_lobby_cursor), blink, self.x, self.y);
    if (!killer) TakenMark(self);
  } else if (self.isSelected) {
    self.image_blend = kWhite;
  }
}
