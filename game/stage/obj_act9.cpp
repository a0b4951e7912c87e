// Act9's own objects. obj_act9_wall: a wall closing in from the left (nid 1),
// the right (2) or above (0) that keeps the local player out of it, and kills
// (unless the killer, or a demon) and puts back at a fixed point the player it
// pins. obj_act9_bodies: the body of a survivor character, bobbing, hidden
// while someone plays that character and fading in once nobody does or that
// player is dead for good.
#include "game/player/player.h"
#include "game/stage/stage.h"

using namespace kwl;
using namespace game;

namespace {

constexpr double kSidePush = 8, kCeilingPush = 16, kCeilingKill = 8;
constexpr double kPinnedX = 1535, kPinnedY = 943;
using game::sound::snd_instant_kill, game::sprite::spr_bounce;  // those of the instant kill
constexpr double kBodyFade = 0.004, kBob = 4, kBobPeriod = 550;

const Script scr_player_instakill("kwl_Script_scr_player_instakill");
const Script net_quick_effect("kwl_Script_net_quick_effect");

struct Wall : View {
  using View::View;
  Field<"nid"> nid{*this};
  Field<"canStuck"> canStuck{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_bottom"> bbox_bottom{*this};
};

struct Pinned : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"gspd"> gspd{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"isDead"> isDead{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"character"> character{*this};
};

struct Body : View {
  using View::View;
  Field<"sY"> sY{*this};
  Field<"sS"> sS{*this};
  Field<"exists"> exists{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_alpha"> image_alpha{*this};
};

// The kill of a pinned survivor, on top of what the instant kill itself
// plays and shows: the effect faces the wall.
void Kill(const Pinned& player, const Num& facing) {
  scr_player_instakill();
  audio_play_sound(SoundRef(snd_instant_kill), 0, false);
  net_sound_emit(SoundRef(snd_instant_kill));
  net_quick_effect(player.x, player.y, SpriteRef(spr_bounce), false, facing, 0, 0, 1);
}

void PutBack(const Pinned& player) {
  player.x = kPinnedX;
  player.y = kPinnedY;
  player.gspd = 0;
  player.xspd = 0;
  player.yspd = 0;
  player.isHurt = false;
  player.hurttime = 0;
}

bool Killable(const Pinned& player) { return !(global.character == 0) && player.revivalTimes < 2; }

// A side wall: pushed out 8 px past its edge, killed when the sensor on the
// wall's side is inside it and both side sensors touch something.
void SideWall(CInstance* wall, const Wall& self, const Pinned& player, bool fromLeft) {
  if (fromLeft) {
    if (player.x - kSidePush <= self.bbox_right) player.x = ceil(self.bbox_right) + kSidePush;
  } else if (player.x + kSidePush >= self.bbox_left) {
    player.x = ceil(self.bbox_left) - kSidePush;
  }
  const Sensor& probe = fromLeft ? obj_player_sensorL : obj_player_sensorR;
  if (!position_meeting(probe.x, probe.y, Value(double(wall->i_id)))) return;
  if (!obj_player_sensorL.coll || !obj_player_sensorR.coll) return;
  if (!player.isDead && Killable(player)) {
    Kill(player, fromLeft ? sign(self.x - player.x) : sign(self.bbox_right - player.x));
  }
  PutBack(player);
}

}  // namespace

void kwl_Object_obj_act9_wall_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Wall(selfInstance).nid = 0;
}

void kwl_Object_obj_act9_wall_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Wall self(selfInstance);
  self.canStuck = true;
  self.depth = -90;
}

void kwl_Object_obj_act9_wall_Step_1(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Wall self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  const Pinned player(Place::Of(p));
  if (self.nid == 1) SideWall(selfInstance, self, player, true);
  if (self.nid == 2) SideWall(selfInstance, self, player, false);
  if (self.nid == 0 && player.y <= self.bbox_bottom + kCeilingPush) {
    if (!player.isDead && player.y <= self.bbox_bottom + kCeilingKill) {
      if (Killable(player)) Kill(player, sign(self.bbox_right - player.x));
      PutBack(player);
      return;
    }
    player.y = self.bbox_bottom + kCeilingPush;
  }
}

void kwl_Object_obj_act9_wall_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"draw_self">);
}

void kwl_Object_obj_act9_bodies_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Body self(selfInstance);
  self.sY = self.y.value();
  self.sS = Call(kFn<"random_range">, 0, 25);
  self.image_alpha = 0;
  self.exists = false;
  const Value players = obj_netclient.players.value();
  for (Value key = Call(kFn<"ds_map_find_first">, players); RValue_Kind(&key) != VALUE_UNDEFINED;
       key = Call(kFn<"ds_map_find_next">, players, key)) {
    const Pinned record(Place::Of(Call(kFn<"ds_map_find_value">, players, key)));
    if (record.character - 1 == self.image_index) self.exists = true;
  }
  if (global.character - 1 == self.image_index) self.exists = true;
}

void kwl_Object_obj_act9_bodies_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Body self(selfInstance);
  self.y = self.sY + sin(builtin.current_time / kBobPeriod + self.sS) * kBob;
  const Value p = global.player.value();
  if (instance_exists(p) && global.character - 1 == self.image_index) {
    const Pinned local(Place::Of(p));
    if (!(local.revivalTimes == 1 && !(local.hp > 0))) return;
    self.exists = false;
  }
  if (instance_exists(ObjectRef(object::obj_player_puppet))) {
    bool ends = false;
    With(ObjectRef(object::obj_player_puppet), [&](CInstance* puppet) {
      const Pinned body(puppet);
      if (!(body.character - 1 == self.image_index)) return true;
      if (body.revivalTimes == 1 && !(body.hp > 0)) {
        self.exists = false;
      } else {
        ends = true;
      }
      return false;
    });
    if (ends) return;
  }
  if (self.exists) return;
  if (self.image_alpha < 1) self.image_alpha += kBodyFade;
}
