// The Fart map's hot potato, counted on each client for its own player: a
// pellop hands it to a player without one, obj_fart_controller runs its clock
// (a tick and an announcement every whole second), hands it on to a touched
// puppet, and at the clock's end makes obj_fart_ass, which closes the game.
// obj_fart_tile is the map's floor, which draws itself.
#include "game/stage/fart.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sprite::spr_potato, game::sprite::spr_potato_seconds;
using game::sound::snd_potato_tick, game::sound::snd_fart_ass;
constexpr int kFreshClock = 240;
// A potato is held at least 30 steps before it can be handed on.
constexpr int kHandOnFrom = 210;
constexpr int kHandedSeconds = 4;
constexpr int kAssSteps = 30;

const Script net_sound_emit("kwl_Script_net_sound_emit");

struct Pellop : View {
  using View::View;
  Field<"lastState"> lastState{*this};
  Field<"sx"> sx{*this};
  Field<"sy"> sy{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Holder : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_index"> sprite_index{*this};
};

struct Self : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"alarm"> alarm{*this};
  Field<"depth"> depth{*this};
  Field<"canStuck"> canStuck{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
};

// The local player, when it exists and holds the potato.
bool Holding(Value* player) {
  *player = global.player.value();
  return instance_exists(*player) && obj_fart_controller().potater;
}

}  // namespace

void SendPotato(int kind, const Value& nid, const Value& seconds) {
  const Value b = cpacket_tcp(kPotatoMessage, true);
  BufferWrite(b, buf::kU8, Value(kind));
  BufferWrite(b, buf::kU16, nid);
  if (kind == 0) BufferWrite(b, buf::kU8, seconds);
  send_server_tcp(b);
}

}  // namespace game::stage

using namespace game;
using namespace game::stage;

void kwl_Object_obj_fart_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const FartController self(selfInstance);
  self.potater = false;
  self.potatoTimer = 0;
  self.over = -1;
}

// Handing on: every puppet the holder touches once the clock is down to 210
// gets a fresh potato (after the first, the clock reads 0, so all of them).
void kwl_Object_obj_fart_controller_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Value p;
  if (!Holding(&p) || !instance_exists(ObjectRef(stage::object::obj_player_puppet))) return;
  Holder(Place::Of(p)).sprite_index = SpriteRef(spr_potato);
  With(ObjectRef(stage::object::obj_player_puppet), [&](CInstance* i) {
    const Holder puppet(i);
    const FartController controller = obj_fart_controller();
    if (place_meeting(puppet.x, puppet.y, p) && controller.potatoTimer <= kHandOnFrom) {
      SendPotato(0, StagePuppet(i).master_id.value(), Value(kHandedSeconds));
      SendPotato(1, obj_netclient.nid.value());
      controller.potater = false;
      controller.potatoTimer = 0;
    }
    return true;
  });
}

// The clock: one step a frame; every whole second a tick, heard here and by
// the others, and the seconds the figure will show announced.
void kwl_Object_obj_fart_controller_Draw_72(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const FartController self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p) || !self.potater) return;
  self.potatoTimer -= 1;
  Holder(Place::Of(p)).sprite_index = SpriteRef(spr_potato);
  if (mod(self.potatoTimer, 60) == 0) {
    SendPotato(0, obj_netclient.nid.value(), Value(self.potatoTimer / 60 - 1));
    audio_play_sound(SoundRef(snd_potato_tick), 0, false);
    net_sound_emit(SoundRef(snd_potato_tick));
  }
  if (self.potatoTimer <= 0) instance_create_depth(0, 0, 0, ObjectRef(stage::object::obj_fart_ass));
}

void kwl_Object_obj_fart_controller_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const FartController self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p) || !self.potater) return;
  const Holder player(Place::Of(p));
  Call(kFn<"draw_sprite">, SpriteRef(spr_potato_seconds), self.potatoTimer / 60, player.x, player.y);
  player.sprite_index = SpriteRef(spr_potato);
}

void kwl_Object_obj_fart_pellop_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Pellop self(selfInstance);
  self.lastState = false;
  self.sx = self.x.value();
  self.sy = self.y.value();
}

// The source shakes about its home; a player without a potato that it
// touches takes one with a full clock. Nothing is sent: the first tick tells.
void kwl_Object_obj_fart_pellop_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Pellop self(selfInstance);
  self.x = self.sx + Call(kFn<"random_range">, -3, 3).num();
  self.y = self.sy + Call(kFn<"random_range">, -3, 3).num();
  const Value p = global.player.value();
  if (!instance_exists(p) || !place_meeting(self.x, self.y, p)) return;
  const FartController controller = obj_fart_controller();
  if (controller.potater) return;
  controller.potater = true;
  controller.potatoTimer = kFreshClock;
}

void kwl_Object_obj_fart_ass_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Self self(selfInstance);
  self.alarm[0] = Value(kAssSteps);
  audio_play_sound(SoundRef(snd_fart_ass), 0, false);
  self.depth = -999;
}

// The map's forfeit: the program closes.
void kwl_Object_obj_fart_ass_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"game_end">);
}

// Nothing in the room: the picture is the GUI's.
void kwl_Object_obj_fart_ass_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_fart_ass_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Self self(selfInstance);
  Call(kFn<"draw_sprite">, self.sprite_index.value(), self.image_index.value(), 0, 0);
}

void kwl_Object_obj_fart_tile_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Self(selfInstance).canStuck = true;
}

void kwl_Object_obj_fart_tile_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}
