// A demonized puppet's attack on the local survivor: bounced off an attacking
// character 2 or 6, ignored by a protected survivor, blocked by a raised
// shield, or a hit, with its sounds, effects and reports to the match server.
#include "game/net/net.h"
#include "game/puppets/puppet.h"
#include "runtime/script/variable_access.h"

using namespace kwl;

namespace game::puppet {

namespace {

constexpr int32_t kRoomFart = 6;
constexpr int32_t kSoundBounce = 62;
constexpr int32_t kSoundShield = 185;
constexpr int32_t kSoundHurt = 153;
constexpr int32_t kSpriteHitEffect = 139;
constexpr int32_t kSpriteChaosDash = 147;
constexpr int32_t kSpriteUpper = 295;

const Script net_quick_effect("kwl_Script_net_quick_effect");
const Script scr_player_slow("kwl_Script_scr_player_slow");
const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script scr_exe_checkwin("kwl_Script_scr_exe_checkwin");

struct Records : View {
  Records() : View(Place::Target(object::obj_achivements)) {}
  Field<"rSallyShield"> rSallyShield{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"show"> show{*this};
  Field<"save"> save{*this};
};
const Records records;

struct Level : View {
  Level() : View(Place::Target(object::obj_level)) {}
  Field<"bloodFade"> bloodFade{*this};
};
const Level level;

struct CameraTarget : View {
  CameraTarget() : View(Place::Target(kCamera)) {}
  Field<"spectatingObj"> spectatingObj{*this};
};
const CameraTarget camera;

void Bounce(const Puppet& self, const Survivor& local) {
  local.isAttacking = false;
  local.isHurt = true;
  local.hurttime = 60;
  local.xspd = 3 * sign(local.x - self.x);
  local.yspd = -2;
  local.isGrounded = false;
  audio_play_sound(SoundRef(kSoundBounce), 0, false);
  net_sound_emit(SoundRef(kSoundBounce));
}

void ShieldBlock(const Puppet& self, const Survivor& local) {
  local.isGrounded = false;
  local.isHurt = true;
  local.hurttime = 60;
  local.xspd = 2 * sign(local.x - self.x);
  local.yspd = -2;
  local.shieldTimer = 0;
  if (local.hp <= 20) {
    records.rSallyShield += 1;
    if (records.rSallyShield >= 2 && builtin.room != kRoomFart && !records.achivements[32]) {
      CInstance* achievements = Instance_Resolve(object::obj_achivements);
      records.achivements[32] = true;
      CallMethodOn(achievements, records.show.value());
      CallMethodOn(achievements, records.save.value());
      records.pelcoins += 75;
      CallMethodOn(achievements, records.save.value());
    }
  }
  local.hurttime = 60;
  audio_play_sound(SoundRef(kSoundShield), 0, false);
  net_quick_effect(local.x, local.y, SpriteRef(local.revivalTimes >= 2 ? 805 : 804), false, 1, 0, 0, 1);
  net_sound_emit(SoundRef(kSoundShield));
}

void Hit(const Puppet& self, const Survivor& local) {
  const bool strongKiller =
      self.character == 0 && (self.exeCharacter == 0 || self.exeCharacter == 2 || self.exeCharacter == 3);
  const int damage = strongKiller ? 40 : 20;
  if (self.character == 3) scr_player_slow(3);
  if (self.character == 4) Achievement(self, 3);
  scr_player_hurt(damage, self.image_xscale * 3, -3, SoundRef(kSoundHurt), SpriteRef(kSpriteHitEffect), Value());
  if (self.character == 0) {
    if (self.exeCharacter == 1 && self.sprite_index == SpriteRef(kSpriteChaosDash)) Achievement(self, 10);
    scr_exe_checkwin();
  }
  level.bloodFade = 1;
  // The camera stops spectating; a room without one has nothing to stop.
  if (instance_exists(ObjectRef(kCamera))) camera.spectatingObj = Noone();
  const Value place = cpacket_tcp(107, true);
  Call(kFn<"buffer_write">, place, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, place, buf::kU16, self.x);
  Call(kFn<"buffer_write">, place, buf::kU16, self.y);
  Call(kFn<"buffer_write">, place, buf::kU16, 0);
  send_server_tcp(place);
  if (self.revivalTimes >= 2 && local.hp <= 0) Achievement(self, 4);
  if (self.revivalTimes >= 2 && self.character == 2 && self.sprite_index == SpriteRef(kSpriteUpper)) {
    Achievement(self, 8);
  }
  const Value report = cpacket_tcp(136, false);
  Call(kFn<"buffer_write">, report, buf::kU8, 2);
  Call(kFn<"buffer_write">, report, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, report, buf::kU16, damage);
  Call(kFn<"buffer_write">, report, buf::kU16, local.hp);
  send_server_tcp(report);
}

}  // namespace

void HitLocalSurvivor(const Puppet& self) {
  if (global.character == 0) return;
  const Survivor local(Place::Of(global.player.value()));
  const Num mine = global.character;
  if (!(self.character == 4) && !(self.character == 3) && (mine == 2 || mine == 6) && local.isAttacking &&
      local.revivalTimes < 2) {
    Bounce(self, local);
    return;
  }
  if (local.hurttime > 0 || local.hp <= 0) return;
  if (local.revivalTimes >= 2) return;
  if (!(self.character == 4) && mine == 3 && local.isAttacking) return;
  if (mine == 4 && local.isAttacking) return;
  if (mine == 6 && local.shieldTimer > 0) {
    ShieldBlock(self, local);
    return;
  }
  Hit(self, local);
}

void Achievement(const Puppet& self, int code) {
  const Value buffer = cpacket_tcp(88, true);
  Call(kFn<"buffer_write">, buffer, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, buffer, buf::kU8, code);
  send_server_tcp(buffer);
}

}  // namespace game::puppet
