// Hurting contacts (steps 4, 5, 7 and 10 of the pass after the move): the sweep
// hazard across the player's vertical sweep, spikes and raised moving spikes
// under the feet, and the shock field, whose hit credits a remote Sally. Whether
// a hurt takes effect (a second one in a step, one in the hurt time) is the hurt
// script's decision.
#include "game/net/net.h"
#include "game/player/scr_collision_objects.h"

using namespace kwl;

namespace game {

namespace {

struct Puppet : View {
  explicit Puppet(CInstance* i) : View(i) {}
  Field<"character"> character{*this};
  Field<"master_id"> master_id{*this};
};

struct Effect : View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
};

struct Frames : View {
  using View::View;
  Field<"image_index"> image_index{*this};
};

// A hazard in the rectangle hurts: levelled, knocked back against the facing.
void HurtBy(const Contact& self, int32_t hazard, Num left, Num top, Num right, Num bottom) {
  const Value hit = Call(kFn<"collision_rectangle">, left, top, right, bottom, ObjectRef(hazard), false, true);
  if (IsNoone(hit)) return;
  self.angle = 0;
  scr_player_hurt(20, -Contact(ThePlayer()).image_xscale * 4, -6, SoundRef(contact::snd_hurt_hazard),
                  SpriteRef(contact::spr_hurt), Value());
}

void SendShockCredit(const Value& sally) {
  Value b = cpacket_tcp(contact::kAward, true);
  BufferWrite(b, buf::kU16, sally);
  BufferWrite(b, buf::kU8, 5);
  send_server_tcp(b);
  b = cpacket_tcp(contact::kHurtReport);
  BufferWrite(b, buf::kU8, 2);
  BufferWrite(b, buf::kU16, sally);
  BufferWrite(b, buf::kU16, 20);
  BufferWrite(b, buf::kU16, Contact(ThePlayer()).hp.value());
  send_server_tcp(b);
}

}  // namespace

void SweepHazardStep(const Contact& self) {
  HurtBy(self, contact::obj_sweep_hazard, self.x - 12, self.y + self.yspd, self.x + 12, self.y + 20);
}

void SpikeStep(const Contact& self) {
  HurtBy(self, contact::obj_spike, self.x - 6, self.y + 19, self.x + 6, self.y + 20);
}

// Moving spikes hurt only while the server holds them raised (frames 1 to 4 of
// the first one).
void MovingSpikeStep(const Contact& self) {
  if (!instance_exists(ObjectRef(contact::obj_movingspike))) return;
  const Frames first(Place::Target(contact::obj_movingspike));
  if (!(first.image_index > 0) || !(first.image_index < 5)) return;
  HurtBy(self, contact::obj_movingspike, self.x - 6, self.y + 19, self.x + 6, self.y + 20);
}

void ShockFieldStep(const Contact& self) {
  const Value field = Call(kFn<"instance_place">, self.x, self.y, ObjectRef(contact::obj_quickeffect));
  if (IsNoone(field)) return;
  if (global.character == 0 || global.character == 6) return;
  const Value player = global.player.value();
  if (instance_exists(player) && Contact(ThePlayer()).revivalTimes >= 2) return;
  if (Contact(ThePlayer()).hurttime > 0) return;
  if (!IsEqual(Effect(Place::Of(field)).sprite_index.CompareWith(SpriteRef(contact::spr_shield_burst_exe)))) return;
  scr_player_hurt(20, -Contact(ThePlayer()).image_xscale * 3, Value(), Value(), Value(), Value());
  if (!instance_exists(ObjectRef(contact::obj_player_puppet))) return;
  With(ObjectRef(contact::obj_player_puppet), [](CInstance* instance) {
    const Puppet puppet(instance);
    if (!(puppet.character == 6)) return true;
    SendShockCredit(puppet.master_id.value());
    return false;
  });
}

}  // namespace game
