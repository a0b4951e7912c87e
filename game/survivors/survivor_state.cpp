// The survivors' End Step event: the animation state, condensed from the flags
// the frame's movement left. Each character tries the shared rules in its own
// order, with its ability states among them; the zipline state's number is the
// character's own (the zipline recognises a rider by it).
#include <cmath>

#include "game/survivors/survivor.h"

using namespace kwl;

namespace game::survivor {

namespace {

using game::sound::snd_tails_flight;
using game::sprite::spr_egg_puff;

const Script net_quick_effect("kwl_Script_net_quick_effect");

double RunThreshold(Kind kind) {
  return kind == Kind::Amy || kind == Kind::Knux || kind == Kind::Tails ? 8 : 6;
}

int ZiplineState(Kind kind) {
  switch (kind) {
    case Kind::Egg: return 15;
    case Kind::Cream:
    case Kind::Tails: return 16;
    default: return 17;
  }
}

// The rules in the character's order; true when one has decided the state.
class Rules {
 public:
  Rules(const Survivor& self, Kind kind) : self(self), kind(kind) {}

  bool Set(int state) const {
    self.state = state;
    return true;
  }
  bool Zipline() const {
    if (!self.isZipline) return false;
    if (self.isGrounded) {
      self.isZipline = false;
      return false;
    }
    return Set(ZiplineState(kind));
  }
  bool Hurt() const { return self.isHurt && Set(5); }
  // Looking, spinning, moving, the edge and the air.
  void Rest() const {
    if (self.isLookingUp) {
      Set(7);
      return;
    }
    if (self.isLookingDown) {
      Set(8);
      return;
    }
    if (self.isSpinning) {
      Set(12);
      return;
    }
    const double speed = abs(self.xspd);
    if (speed > 0 && self.isGrounded) Set(speed < RunThreshold(kind) ? 1 : 2);
    if (self.isOnEdge) {
      Set(13);
      return;
    }
    if (!self.isGrounded) Air();
  }

 private:
  void Air() const {
    if (self.isJumping) {
      Set(3);
    } else if (kind == Kind::Egg && self.djumpRecharge < 0) {
      // The double jump's trail: a rising puff at every tenth pixel of height.
      if (std::fmod(std::floor(self.y.num().real()), 10.0) == 0) {
        const Player player(Place::Of(global.player.value()));
        net_quick_effect(player.x, player.y, SpriteRef(spr_egg_puff), false, 1, 0, -1, Value());
      }
      Set(14);
    } else {
      Set(4);
    }
  }

  const Survivor& self;
  Kind kind;
};

// The character's own rules before the shared ones; true when one stopped.
bool CharacterRules(const Survivor& self, Kind kind, const Rules& r) {
  switch (kind) {
    case Kind::Amy:
      if (self.isHJ) return r.Set(15);
      if (self.isAttacking) return r.Set(14);
      return r.Zipline() || r.Hurt();
    case Kind::Cream:
      if (self.ringsSpawn > 0) return r.Set(15);
      if (r.Hurt()) return true;
      if (self.isFlying) return r.Set(14);
      return r.Zipline();
    case Kind::Egg: return r.Hurt() || r.Zipline();
    case Kind::Knux:
      if (self.isAttacking) return r.Set(self.isGrounded ? 15 : 14);
      if (r.Zipline() || r.Hurt()) return true;
      if (self.isStuck) return r.Set(18);
      return self.isGliding && r.Set(16);
    case Kind::Sally:
      if (r.Hurt()) return true;
      if (self.isSliding) return r.Set(15);
      if (self.isAttacking) return r.Set(14);
      return r.Zipline();
    case Kind::Tails:
      if (self.attackCharge > 0 || self.attackAfter > 0) return r.Set(15);
      if (r.Hurt()) return true;
      if (self.isFlying) return r.Set(14);
      return r.Zipline();
  }
  return false;
}

}  // namespace

void EndStep(CInstance* selfInstance, Kind kind) {
  const Survivor self(selfInstance);
  const Rules rules(self, kind);
  if (!self.emotion) self.state = 0;
  if (kind == Kind::Tails && !self.isFlying && audio_is_playing(SoundRef(snd_tails_flight))) {
    audio_stop_sound(SoundRef(snd_tails_flight));
  }
  if (self.isDead || self.shockedTimer > 0) {
    rules.Set(6);
    return;
  }
  if (CharacterRules(self, kind, rules)) return;
  rules.Rest();
}

}  // namespace game::survivor
