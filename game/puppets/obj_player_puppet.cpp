// obj_player_puppet: the record its Create event sets, the clean-up of what it
// owns, and the events that keep it going between the network client's state
// updates (the step, the end step's revive and heal scripts, and the alarm
// that marks a silent player inactive).
#include <cmath>

#include "game/puppets/puppet.h"

using namespace kwl;

namespace game {

namespace {

using game::sound::snd_tails_flight;
constexpr double kAudioRange = 700;
constexpr double kTintInactive = 4210752;
constexpr double kTintNone = 16777215;
using game::room::room_act9;

const Script scr_survivor_revive("kwl_Script_scr_survivor_revive");
const Script scr_survivor_heal("kwl_Script_scr_survivor_heal");

struct Camera : View {
  Camera() : View(Place::Target(puppet::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};
const Camera obj_camera;

struct SpawnPosition : View {
  SpawnPosition() : View(Place::Target(puppet::obj_spawnpoint)) {}
  Field<"depth"> depth{*this};
};
const SpawnPosition obj_spawn_position;

struct Prompt : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
};

Value OneZero() {
  Value array;
  array_set(array, 0, Value(0));
  return array;
}

bool Finite(Num v) { return !std::isnan(v.real()) && !std::isinf(v.real()); }

// Steps 3 to 6 of the step: the position repaired, the prompts and the tint.
void Upkeep(const Puppet& self) {
  if (!Finite(self.x) || !Finite(self.y)) {
    self.x = self.pX;
    self.y = self.pY;
    self.xspd = 0;
    self.yspd = 0;
    // The stored position is the last resort; should it be unusable as well
    // the puppet stands at the room's origin rather than nowhere.
    if (!Finite(self.x) || !Finite(self.y)) {
      self.x = 0;
      self.y = 0;
    }
  }
  if (!IsNoone(self.reviveObj.value())) {
    const Prompt revive(Place::Of(self.reviveObj.value()));
    revive.master_id = self.master_id.value();
    revive.x = self.x;
    revive.y = self.y - 40;
  }
  if (!IsNoone(self.healObj.value())) {
    const Prompt heal(Place::Of(self.healObj.value()));
    heal.x = floor(self.x);
    heal.y = floor(self.y) - 45;
  }
  self.image_blend = self.isInactive ? kTintInactive : kTintNone;
  if (builtin.room == room_act9) self.image_blend = 0;
}

// Step 10: the player's sounds come from where the puppet stands, louder the
// nearer it is to the listener (240, 135 into the camera's view).
void PositionalAudio(const Puppet& self) {
  // Without a camera there is no listener to measure from.
  if (!instance_exists(ObjectRef(puppet::obj_camera))) return;
  const Num d = Call(kFn<"distance_to_point">, obj_camera.x + 240, obj_camera.y + 135).num();
  const Num gain = 1 - min(d, kAudioRange) / kAudioRange;
  Call(kFn<"audio_emitter_position">, self.emitter.value(), self.x, self.y, 0);
  Call(kFn<"audio_emitter_gain">, self.emitter.value(), gain);
}

}  // namespace

}  // namespace game

using namespace game;

void kwl_Object_obj_player_puppet_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Puppet p(self);
  // Behind the spawn positions; a room without one keeps the depth the
  // puppet was made at.
  if (instance_exists(ObjectRef(puppet::obj_spawnpoint))) p.depth = obj_spawn_position.depth + 2;
  p.master_id = 0;
  p.is_cheating = 0;
  p.character = 0;
  p.exeCharacter = 0;
  p.hp = 100;
  p.nickname = "";
  p.nicknameWidth = 0;
  p.rings = 0;
  p.shards = 0;
  p.isDemonized = false;
  p.isAttacking = false;
  p.isHurt = false;
  p.reviveObj = Noone();
  p.revivalTimes = 0;
  p.xspd = 0;
  p.yspd = 0;
  p.pX = p.x;
  p.pY = p.y;
  p.image_speed = 0;
  p.isHiding = false;
  p.hasRedRing = false;
  p.deadTimer = 31;
  p.deadColor = 16777215;
  p.tailsCharge = 0;
  p.sallyShield = false;
  p.slimeMode = false;
  p.isInactive = false;
  p.state = 0;
  p.angle = 0;
  p.effect = false;
  p.effectTimer = 0;
  p.emitter = Call(kFn<"audio_emitter_create">);
  Call(kFn<"audio_emitter_falloff">, p.emitter.value(), 250, 500, 1);
  p.reviveObj = instance_create_depth(p.x, p.y, 0, ObjectRef(object::obj_revival_puppet));
  p.healObj = instance_create_depth(p.x, p.y, 0, ObjectRef(puppet::obj_heal_progress));
  p.fromPallete = OneZero();
  p.toPallete = OneZero();
  p.petFromPallete = OneZero();
  p.petToPallete = OneZero();
  p.palleteName = "";
  p.potater = false;
  p.potatoTimer = 0;
}

void kwl_Object_obj_player_puppet_CleanUp_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Puppet p(self);
  Call(kFn<"audio_emitter_free">, p.emitter.value());
  if (!IsNoone(p.reviveObj.value())) instance_destroy(p.reviveObj.value());
  if (!IsNoone(p.healObj.value())) instance_destroy(p.healObj.value());
}

void kwl_Object_obj_player_puppet_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Puppet p(self);
  p.isDemonized = p.revivalTimes >= 2 || p.character == 0;
  if (p.alarm[2].value().num() > 0) {
    p.x += p.xspd;
    p.y += p.yspd;
  }
  Upkeep(p);
  if (p.character == -1) return;
  if (p.character == 1 && !(p.state == 14) && audio_is_playing(SoundRef(snd_tails_flight))) {
    audio_stop_sound(SoundRef(snd_tails_flight));
  }
  if (instance_exists(ObjectRef(puppet::obj_hiding_parent))) {
    p.isHiding = place_meeting(p.x, p.y, ObjectRef(puppet::obj_hiding_parent)) && p.state == 8;
  }
  PositionalAudio(p);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Survivor local(Place::Of(player));
  const bool localDemonized = global.character == 0 || local.revivalTimes >= 2;
  if (p.character == 4 && p.state == 15 && p.image_index < 3) p.isAttacking = true;
  if (!place_meeting(p.x, p.y, player) || !p.isAttacking) return;
  if (p.isDemonized && p.visible) {
    puppet::HitLocalSurvivor(p);
  } else if (!p.isDemonized && localDemonized) {
    puppet::StunLocalKiller(p);
  }
}

void kwl_Object_obj_player_puppet_Step_2(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  scr_survivor_revive();
  scr_survivor_heal();
}

void kwl_Object_obj_player_puppet_Alarm_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Puppet p(self);
  p.isInactive = true;
  p.isAttacking = false;
  p.state = 0;
  p.isHurt = false;
  p.sallyShield = false;
}

// Alarm 2 is the extrapolation window of the step; the runner counts an alarm
// down only for an object that has its event, so the window needs one to close.
void kwl_Object_obj_player_puppet_Alarm_2(CInstance* self, CInstance* other) { Frame frame(__func__, self, other); }

// Nothing in the game arms alarm 0; its event restarts the room as the game's
// own does.
void kwl_Object_obj_player_puppet_Alarm_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"room_restart">);
}
