// The menu room's drifting particles: obj_menu_particlespawner scatters twenty
// over the room when it is created; each obj_menu_particle drifts left at its
// own speed, re-enters at the right edge, and bobs and pulses with the clock
// (all in step).
#include "game/menu/menu.h"

using namespace kwl;

namespace {

using game::object::obj_menu_particle;
constexpr int kParticles = 20;

struct Particle : View {
  using View::View;
  Field<"qk"> qk{*this};  // resting height; -1 until the first step takes y
  Field<"xspd"> xspd{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};
const Clock clock;

}  // namespace

void kwl_Object_obj_menu_particlespawner_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  for (int i = 0; i < kParticles; ++i) {
    const Num x = Call(kFn<"random">, builtin.room_width.value()).num();
    const Num y = Call(kFn<"random">, builtin.room_height.value()).num();
    instance_create_depth(x, y, 200, ObjectRef(obj_menu_particle));
  }
}

void kwl_Object_obj_menu_particle_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Particle p(self);
  p.qk = -1;
  p.xspd = choose(0.1, 0.2, 0.3, 0.4);
  p.depth = 1999;
}

void kwl_Object_obj_menu_particle_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Particle p(self);
  if (p.qk == -1) p.qk = p.y.value();
  p.x -= p.xspd;
  if (p.x < -16) p.x = builtin.room_width.value();
  const Num time = clock.current_time.num();
  p.y = p.qk + sin(time / 500) * 2;
  p.image_alpha = (sin(time / 200) + 1) * 0.5 * 0.5 + 0.5;
}
