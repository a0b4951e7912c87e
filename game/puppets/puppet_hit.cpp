// A demonized puppet's attack on the local survivor: bounced off an attacking
// character 2 or 6, ignored by a protected survivor, blocked by a raised
// shield, or a hit, with its sounds, effects and reports to the match server.
#include "game/net/net.h"
#include "game/puppets/puppet.h"
#include "game/puppets/puppet_knockback.h"
#include "game/survivors/sally_shield.h"

using namespace kwl;

namespace game::puppet {

namespace {

using game::sound::snd_hurt;
using game::sprite::spr_hit_effect;
using game::sprite::spr_chaos_dash;
using game::sprite::spr_knux_exe_upper;

const Script scr_player_slow("kwl_Script_scr_player_slow");
const Script scr_player_hurt("kwl_Script_scr_player_hurt");
const Script scr_exe_checkwin("kwl_Script_scr_exe_checkwin");

struct Level : View {
  Level() : View(Place::Target(object::obj_level)) {}
  Field<"bloodFade"> bloodFade{*this};
};
const Level level;

struct CameraTarget : View {
  CameraTarget() : View(Place::Target(obj_camera)) {}
  Field<"spectatingObj"> spectatingObj{*this};
};
const CameraTarget camera;

// ShieldKnockback sets shieldTimer to 0, so one shield stops one attack. No damage is dealt on
// this path, and a block at exactly 20 hp still counts as a low save.
void ShieldBlock(const Puppet& self, const Survivor& local) {
  ShieldKnockback(self, local);
  if (local.hp <= 20) survivor::CountLowShieldSave();
  local.hurttime = 60;
  survivor::ShieldEffect(local);
}

void Hit(const Puppet& self, const Survivor& local) {
  // A character 0 puppet with exeCharacter 0, 2 or 3 deals 40; exeCharacter 1 and every other
  // character deal 20.
  const bool strongKiller =
      self.character == 0 && (self.exeCharacter == 0 || self.exeCharacter == 2 || self.exeCharacter == 3);
  const int damage = strongKiller ? 40 : 20;
  if (self.character == 3) scr_player_slow(3);
  if (self.character == 4) Achievement(self, 3);
  // The push follows the puppet's facing, not the side the local player stands on: scale -1 passes
  // -3.
  scr_player_hurt(damage, self.image_xscale * 3, -3, SoundRef(snd_hurt), SpriteRef(spr_hit_effect), Value());
  if (self.character == 0) {
    if (self.exeCharacter == 1 && self.sprite_index == SpriteRef(spr_chaos_dash)) Achievement(self, 10);
    scr_exe_checkwin();
  }
  level.bloodFade = 1;
  // The camera stops spectating; a room without one has nothing to stop.
  if (instance_exists(ObjectRef(obj_camera))) camera.spectatingObj = Noone();
  const Value place = cpacket_tcp(107, true);
  Call(kFn<"buffer_write">, place, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, place, buf::kU16, self.x);
  Call(kFn<"buffer_write">, place, buf::kU16, self.y);
  // The stun in puppet_stun.cpp sends the same message with its seconds in this place; a hit sends
  // 0.
  Call(kFn<"buffer_write">, place, buf::kU16, 0);
  send_server_tcp(place);
  // HitLocalSurvivor turns away a player already at 0 hp, so hp at or below 0 here means the
  // player fell during this hit. The test must stay after scr_player_hurt.
  if (self.revivalTimes >= 2 && local.hp <= 0) Achievement(self, 4);
  if (self.revivalTimes >= 2 && self.character == 2 && self.sprite_index == SpriteRef(spr_knux_exe_upper)) {
    Achievement(self, 8);
  }
  const Value report = cpacket_tcp(136, false);
  // A hit report starts with 2 and a stun report with 1, and the fields that follow differ. Here
  // they are the attacker, the nominal damage and the hp read after the hit.
  Call(kFn<"buffer_write">, report, buf::kU8, 2);
  Call(kFn<"buffer_write">, report, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, report, buf::kU16, damage);
  Call(kFn<"buffer_write">, report, buf::kU16, local.hp);
  send_server_tcp(report);
}

}  // namespace

// The caller must have established the contact, since no position is compared here. The tests run
// in order and the first that matches settles the attack.
void HitLocalSurvivor(const Puppet& self) {
  if (global.character == 0) return;
  const Survivor local(Place::Of(global.player.value()));
  const Num mine = global.character;
  // Tested ahead of hurttime, so an attacking player bounces even while still recovering. Bounce
  // then clears isAttacking and sets hurttime to 60, which makes the next test ignore further
  // contact. Puppets of character 3 and 4 cannot be bounced off.
  if (!(self.character == 4) && !(self.character == 3) && (mine == 2 || mine == 6) && local.isAttacking &&
      local.revivalTimes < 2) {
    Bounce(self, local, 3);
    return;
  }
  if (local.hurttime > 0 || local.hp <= 0) return;
  if (local.revivalTimes >= 2) return;
  // An attacking character 3 is protected from every puppet but character 4; an attacking
  // character 4, on the next line, from all of them.
  if (!(self.character == 4) && mine == 3 && local.isAttacking) return;
  if (mine == 4 && local.isAttacking) return;
  // Comes after the other protections, so an attack they already ignore does not use up the
  // shield.
  if (mine == 6 && local.shieldTimer > 0) {
    ShieldBlock(self, local);
    return;
  }
  Hit(self, local);
}

void Achievement(const Puppet& self, int code) {
  const Value buffer = cpacket_tcp(88, true);
  // The id goes first, then the code as a single byte, so a code has to fit in 0 to 255.
  Call(kFn<"buffer_write">, buffer, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, buffer, buf::kU8, code);
  send_server_tcp(buffer);
}

}  // namespace game::puppet
