// A survivor puppet's attack on the local killer-side player: ignored by an
// invisible killer, bounced off an attacking local player by character 2 or 6,
// blocked by a raised shield, or a stun, with its sounds, effects, the
// attacker's achievement events and the report to the match server.
#include "game/net/net.h"
#include "game/puppets/puppet.h"
#include "game/puppets/puppet_knockback.h"
#include "game/survivors/sally_shield.h"

using namespace kwl;

namespace game::puppet {

namespace {

using game::sound::snd_stun;
using game::sound::snd_egg_stun;
using game::sprite::spr_egg_stun;
using game::sprite::spr_knux_upper;

const Script net_quick_effect("kwl_Script_net_quick_effect");
const Script scr_exe_stunsound("kwl_Script_scr_exe_stunsound");

// The local player as this rule sees it, killer or demonized survivor.
struct Local : Player {
  using Player::Player;
  Field<"hurttime"> hurttime{*this};
  Field<"invisTimer"> invisTimer{*this};
};

struct Client : View {
  Client() : View(Place::Target(object::obj_netclient)) {}
  Field<"nid"> nid{*this};
};
const Client client;

void Stun(const Puppet& self, const Local& local) {
  int seconds = 3;
  int32_t sound = snd_stun;
  Num knockback = -4 * sign(self.x - local.x);
  if (self.character == 3) {
    net_quick_effect(local.x, local.y, SpriteRef(spr_egg_stun), Value(), Value(), Value(), Value(), Value());
    seconds = 2;
    sound = snd_egg_stun;
    knockback = 0;
  }
  const Value place = cpacket_tcp(107, true);
  Call(kFn<"buffer_write">, place, buf::kU16, self.master_id);
  Call(kFn<"buffer_write">, place, buf::kU16, self.x);
  Call(kFn<"buffer_write">, place, buf::kU16, self.y);
  Call(kFn<"buffer_write">, place, buf::kU16, seconds);
  send_server_tcp(place);
  if (self.character == 2 && self.sprite_index == SpriteRef(spr_knux_upper)) Achievement(self, 9);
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
    Bounce(self, local, 2);
    return;
  }
  if (local.shockedTimer > 0 || local.hurttime > 0) return;
  if (mine == 6 && local.shieldTimer > 0) {
    ShieldKnockback(self, local);
    survivor::ShieldEffect(local);
    return;
  }
  if (mine == 4 && local.isAttacking) return;
  Stun(self, local);
}

}  // namespace game::puppet
