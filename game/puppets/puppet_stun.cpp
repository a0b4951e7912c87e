// A survivor puppet's attack on the local killer-side player: ignored by an
// invisible killer, bounced off an attacking local player by character 2 or 6,
// blocked by a raised shield, or a stun, with its sounds, effects, the
// attacker's achievement events and the report to the match server.
#include "game/net/net.h"
#include "game/puppets/puppet.h"

using namespace kwl;

namespace game::puppet {

namespace {

constexpr int32_t kSoundBounce = 62;
constexpr int32_t kSoundShield = 185;
constexpr int32_t kSoundStun = 111;
constexpr int32_t kSoundEggStun = 99;
constexpr int32_t kSpriteShield = 804, kSpriteExeShield = 805;
constexpr int32_t kSpriteEggStun = 806;
constexpr int32_t kSpriteUpper = 494;

const Script net_quick_effect("kwl_Script_net_quick_effect");
const Script scr_exe_stunsound("kwl_Script_scr_exe_stunsound");

// The local player as this rule sees it, killer or demonized survivor.
struct Local : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"shockedTimer"> shockedTimer{*this};
  Field<"shieldTimer"> shieldTimer{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"isSliding"> isSliding{*this};
};

struct Client : View {
  Client() : View(Place::Target(object::obj_netclient)) {}
  Field<"nid"> nid{*this};
};
const Client client;

void Bounce(const Puppet& self, const Local& local) {
  local.isAttacking = false;
  local.isHurt = true;
  local.hurttime = 60;
  local.xspd = 2 * sign(local.x - self.x);
  local.yspd = -2;
  local.isGrounded = false;
  audio_play_sound(SoundRef(kSoundBounce), 0, false);
  net_sound_emit(SoundRef(kSoundBounce));
}

void ShieldBlock(const Puppet& self, const Local& local) {
  local.isGrounded = false;
  local.isHurt = true;
  local.hurttime = 60;
  local.xspd = 2 * sign(local.x - self.x);
  local.yspd = -2;
  local.shieldTimer = 0;
  audio_play_sound(SoundRef(kSoundShield), 0, false);
  net_quick_effect(local.x, local.y, SpriteRef(local.revivalTimes >= 2 ? kSpriteExeShield : kSpriteShield), false, 1,
                   0, 0, 1);
  net_sound_emit(SoundRef(kSoundShield));
}

void Stun(const Puppet& self, const Local& local) {
  int seconds = 3;
  int32_t sound = kSoundStun;
  Num knockback = -4 * sign(self.x - local.x);
  if (self.character == 3) {
    net_quick_effect(local.x, local.y, SpriteRef(kSpriteEggStun), Value(), Value(), Value(), Value(), Value());
    seconds = 2;
    sound = kSoundEggStun;
    knockback = 0;
  }
  const Value place = cpacket_tcp(107, true);
  Call(kFn<"buffer_write">, place, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, place, buf::kU16, self.x);
  Call(kFn<"buffer_write">, place, buf::kU16, self.y);
  Call(kFn<"buffer_write">, place, buf::kU16, seconds);
  send_server_tcp(place);
  if (self.character == 2 && self.sprite_index == SpriteRef(kSpriteUpper)) Achievement(self, 9);
  if (global.character == 6) local.isSliding = false;
  local.shockedTimer = seconds * 60;
  local.xspd = knockback;
  local.yspd = -2;
  local.isGrounded = false;
  audio_play_sound(SoundRef(sound), 0, false);
  net_sound_emit(SoundRef(sound));
  const Value report = cpacket_tcp(136, false);
  Call(kFn<"buffer_write">, report, buf::kU8, 1);
  Call(kFn<"buffer_write">, report, buf::kU16, client.nid);
  Call(kFn<"buffer_write">, report, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, report, buf::kU8, seconds);
  send_server_tcp(report);
  if (self.character == 4) Achievement(self, 11);
  if (global.character == 0) {
    Achievement(self, 1);
    scr_exe_stunsound();
  }
}

}  // namespace

void StunLocalKiller(const Puppet& self) {
  const Local local(Place::Of(global.player.value()));
  const Num mine = global.character;
  if (mine == 0 && local.invisTimer > 0) return;
  if (!(mine == 4) && !(mine == 3) && local.isAttacking && (self.character == 2 || self.character == 6)) {
    Bounce(self, local);
    return;
  }
  if (local.shockedTimer > 0 || local.hurttime > 0) return;
  if (mine == 6 && local.shieldTimer > 0) {
    ShieldBlock(self, local);
    return;
  }
  if (mine == 4 && local.isAttacking) return;
  Stun(self, local);
}

}  // namespace game::puppet
