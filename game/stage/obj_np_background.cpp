// obj_np_background: NotPerfect's animated backdrop. It scrolls the layer
// "Background" with the camera, drifting one way while its drifting particles
// show and back while its rising particles show, and once the exit ring exists
// it switches the map to its exit look (through the layers' filters) for good.
#include "game/stage/stage.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

namespace {

using game::object::obj_bigring, game::object::obj_np_white;
using game::sprite::spr_rising, game::sprite::spr_drifting;
constexpr int kDrifting = 15, kRising = 10;
// The backdrop's frames in which the rising field shows: [107, 217).
constexpr double kRisingFrom = 107, kRisingUntil = 217;

struct Backdrop : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_index"> image_index{*this};
  Field<"lay"> lay{*this};
  // A running horizontal offset in pixels, not a rate: every draw-begin pass that finds a camera
  // adds or takes 0.5, and nothing resets it after Create.
  Field<"spd"> spd{*this};
  // True while the rising field shows; it picks both the scroll direction in Draw_72 and the
  // particle list in Draw_0.
  Field<"side"> side{*this};
  Field<"xx"> xx{*this};
  Field<"curY"> curY{*this};
  // Latch for the exit look. It also serves as the particle sprites' subimage: false draws frame
  // 0, true frame 1.
  Field<"bigrig"> bigrig{*this};
  Field<"particls"> particls{*this};
  Field<"particls2"> particls2{*this};
};

struct Particle : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  // The fixed column a rising particle sways around. Drifting particles are created without it, so
  // it must not be read for them.
  Field<"sx"> sx{*this};
};

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

Num RandomRange(int low, int high) { return Call(kFn<"irandom_range">, low, high).num(); }

Value LayerFx(const char* layer) { return Call(kFn<"layer_get_fx">, layer); }

// The normal look (false) or the exit look (true), in this order.
void ApplyLook(bool exit) {
  // The tint starts as 1, 1, 1, 1; the exit look turns it into 1, 0, 0, 1, which keeps red and
  // drops green and blue.
  Value tint = Call(kFn<"array_create">, 4, 1);
  if (exit) {
    array_set(tint, 1, Value(0));
    array_set(tint, 2, Value(0));
  }
  Call(kFn<"fx_set_parameter">, LayerFx("Background"), "g_TintCol", tint);
  Call(kFn<"fx_set_parameter">, LayerFx("ShadowTiles"), "g_Intensity", exit ? 1 : 0);
  Call(kFn<"fx_set_parameter">, LayerFx("Tiles"), "g_Intensity", exit ? 1 : 0);
  const Value colour = Call(kFn<"layer_background_get_id">, Call(kFn<"layer_get_id">, "Colour"));
  Call(kFn<"layer_background_blend">, colour, exit ? 0 : 0x3F0000);
}

}  // namespace

void kwl_Object_obj_np_background_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Backdrop self(selfInstance);
  self.lay = Call(kFn<"layer_get_id">, "Background");
  self.spd = 0;
  self.side = false;
  self.xx = 0;
  self.curY = 0;
  self.bigrig = false;
  self.particls = Call(kFn<"array_create">, 0);
  self.particls2 = Call(kFn<"array_create">, 0);
  // One particle per row, 24 px apart from 0 to 336, each at a random multiple of 20 from 0 to
  // 480. Positions are relative to the view, not the room.
  for (int i = 0; i < kDrifting; ++i) {
    const Value p = Call(kFn<"@@NewObject@@">, "x", 20 * RandomRange(0, 24), "y", 24 * i);
    Call(kFn<"array_push">, self.particls.value(), p);
  }
  for (int i = 0; i < kRising; ++i) {
    const Value p = Call(kFn<"@@NewObject@@">, "x", 48 * i, "sx", 48 * i, "y", 10 * RandomRange(0, 27));
    Call(kFn<"array_push">, self.particls2.value(), p);
  }
  self.depth = 250;
  ApplyLook(false);
}

void kwl_Object_obj_np_background_Draw_72(CInstance* selfInstance, CInstance* other) {
  using game::stage::object::obj_camera;
  Frame frame(__func__, selfInstance, other);
  const Backdrop self(selfInstance);
  // Without a camera the layer stays where it is, and the switch to the exit look waits as well,
  // even if the ring is already there.
  if (!instance_exists(ObjectRef(obj_camera))) return;
  // The latch lets the look change and the flash happen once, however long the ring exists.
  if (instance_exists(ObjectRef(obj_bigring)) && !self.bigrig) {
    self.bigrig = true;
    ApplyLook(true);
    instance_create_depth(0, 0, -1002, ObjectRef(obj_np_white));
  }
  // Particle is borrowed here just for its x and y; the camera's sx is not read.
  const Particle camera(Place::Target(obj_camera));
  self.xx = camera.x.value();
  self.curY = camera.y.value();
  // Below frame 107 `side` keeps its value. Frame 150 sets it, frame 217 sets and then clears it,
  // so after the animation wraps to 0 it is still false.
  if (self.image_index >= kRisingFrom) {
    self.side = true;
    if (self.image_index >= kRisingUntil) self.side = false;
  }
  self.spd += self.side ? -0.5 : 0.5;
  Call(kFn<"layer_x">, self.lay.value(), self.xx + self.spd);
  Call(kFn<"layer_y">, self.lay.value(), self.curY.value());
}

void kwl_Object_obj_np_background_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Backdrop self(selfInstance);
  Call(kFn<"draw_self">);
  const Value frameOf = self.bigrig.value();
  // Particles move as they are drawn, so the field that is not showing stands still until its turn
  // comes. The offsets xx and curY come from the draw-begin pass, which must run first.
  if (self.side) {
    const Value field = self.particls2.value();
    for (int32_t i = 0; i < Real_ToInt32(array_length(field).real()); ++i) {
      const Particle p(Place::Of(array_get(field, i)));
      // Computed afresh from sx, so the sway stays within 2 px and never accumulates; adding i
      // shifts each particle's phase by one radian.
      p.x = p.sx + 2 * sin(Clock().current_time / 400 + i);
      p.y -= 1;
      if (p.y <= -16) p.y = RandomRange(0, 32) + 286;
      Call(kFn<"draw_sprite">, SpriteRef(spr_rising), frameOf, p.x + self.xx, p.y + self.curY);
    }
    return;
  }
  const Value field = self.particls.value();
  for (int32_t i = 0; i < Real_ToInt32(array_length(field).real()); ++i) {
    const Particle p(Place::Of(array_get(field, i)));
    p.x -= 1;
    if (p.x <= -64) p.x = 500;
    Call(kFn<"draw_sprite">, SpriteRef(spr_drifting), frameOf, p.x + self.xx, p.y + self.curY);
  }
}
