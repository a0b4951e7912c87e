// What a puppet's attack does to a local player who stops it, on either side
// (puppet_hit.cpp, puppet_stun.cpp). `Local` is the view each side's rule reads
// the local player through.
#pragma once

#include "game/puppets/puppet.h"

namespace game::puppet {

using game::sound::snd_bounce;

// The local player's own attack throws it back off the puppet, `push` a step.
template <class Local>
void Bounce(const Puppet& self, const Local& local, int push) {
  using namespace kwl;
  local.isAttacking = false;
  local.isHurt = true;
  local.hurttime = 60;
  local.xspd = push * sign(local.x - self.x);
  local.yspd = -2;
  local.isGrounded = false;
  audio_play_sound(SoundRef(snd_bounce), 0, false);
  net_sound_emit(SoundRef(snd_bounce));
}

// A raised shield stops the attack: the local player is thrown back and the
// shield drops.
template <class Local>
void ShieldKnockback(const Puppet& self, const Local& local) {
  using namespace kwl;
  local.isGrounded = false;
  local.isHurt = true;
  local.hurttime = 60;
  local.xspd = 2 * sign(local.x - self.x);
  local.yspd = -2;
  local.shieldTimer = 0;
}

}  // namespace game::puppet
