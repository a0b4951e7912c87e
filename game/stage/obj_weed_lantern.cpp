// The Weed zone's lanterns, lit one at a time by the server (message 74), and
// their lights. obj_weed_lantern stands and animates its own sprite while lit;
// obj_weed_lantern2 and obj_weed_lantern3 hang, swing between 0 and 4 degrees
// and draw a body and, while lit, a glow at the end of the swing. A lit
// lantern within 80 px of the local player clears the controller's haze and
// puts its timer back. The three kinds share their parent's events, which
// tell them apart by object. obj_weed_light: the lantern's glow in the GUI
// pass, fading in and out with it.
#include "game/hud/sound.h"
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_weed_lantern, game::object::obj_weed_lantern3;
using game::object::obj_weed_light, game::object::obj_weed;
using game::sprite::spr_lantern_body, game::sprite::spr_glow;
constexpr double kReach = 80;
constexpr double kGlowBelow = 16.5;
constexpr double kAnimStep = 0.16;
constexpr double kLightFade = 1.0 / 30;

struct Lantern : View {
  using View::View;
  Field<"active"> active{*this};
  Field<"frame"> frame{*this};
  Field<"targetX"> targetX{*this};
  Field<"targetY"> targetY{*this};
  Field<"light"> light{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"object_index"> object_index{*this};
  Field<"sprite_width"> sprite_width{*this};
  Field<"sprite_height"> sprite_height{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
};

struct Light : View {
  using View::View;
  Field<"show"> show{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_alpha"> image_alpha{*this};
};

struct Weed : View {
  using View::View;
  Field<"weed"> weed{*this};
  Field<"alarm"> alarm{*this};
};

struct Point : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

bool Hanging(const Lantern& self) { return !(self.object_index == obj_weed_lantern); }

bool InReach(const Lantern& self, const Value& p) {
  if (!Hanging(self)) return Call(kFn<"distance_to_object">, p).num() < kReach;
  const Point player(Place::Of(p));
  return Call(kFn<"point_distance">, self.targetX, self.targetY + kGlowBelow, player.x, player.y).num() < kReach;
}

// The haze goes and its timer starts again, on every controller.
void ClearHaze() {
  With(ObjectRef(obj_weed), [](CInstance* instance) {
    Weed(instance).weed = false;
    return true;
  });
  const Value steps((Call(kFn<"random_range">, 1, 2).num() + 20).real() * 60);
  Weed(Place::Target(obj_weed)).alarm[0] = steps;
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_weed_lantern_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  Call(kFn<"variable_instance_set">, Value(double(selfInstance->i_id)), "nid", 0);
}

void kwl_Object_obj_weed_lantern_parent_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lantern self(selfInstance);
  self.active = false;
  self.frame = 0;
  self.targetX = self.x.value();
  self.targetY = self.y + self.sprite_width / 2;
  const Num lightY = Hanging(self) ? self.y + self.sprite_height + kGlowBelow : self.y + self.sprite_height / 2;
  self.light = instance_create_depth(self.x, lightY, -401, ObjectRef(obj_weed_light));
  if (self.object_index == obj_weed_lantern3) self.emitter = game::sound::MakeStageEmitter();
}

void kwl_Object_obj_weed_lantern_parent_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lantern self(selfInstance);
  const bool hanging = Hanging(self);
  if (hanging) {
    const Num a = Call(kFn<"degtorad">, self.image_angle.value()).num();
    self.targetX = self.x + sin(a) * self.sprite_height;
    self.targetY = self.y + cos(a) * self.sprite_height;
  }
  // A lantern whose light is gone writes to nobody.
  if (instance_exists(self.light.value())) Light(Place::Of(self.light.value())).show = self.active.value();
  if (self.active) {
    if (hanging) {
      self.frame += kAnimStep;
      if (self.frame >= 3) self.frame = 1;
    } else {
      self.image_index += kAnimStep;
      if (self.image_index >= self.image_number - 1) self.image_index = 1;
    }
  } else if (hanging) {
    self.frame = 0;
  } else {
    self.image_index = 0;
  }
  const Value p = global.player.value();
  if (instance_exists(p) && self.active && InReach(self, p)) ClearHaze();
  if (hanging) self.image_angle = (sin(builtin.current_time / 400) + 1) * 0.5 * 4;
}

void kwl_Object_obj_weed_lantern_parent_Draw_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Lantern self(selfInstance);
  Call(kFn<"draw_self">);
  if (!Hanging(self)) return;
  // The body takes the lantern's alpha where its angle goes, as the game draws it.
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_lantern_body), self.frame.value(), self.targetX, self.targetY, 1, 1,
       self.image_alpha.value(), 0xFFFFFF, 1);
  if (self.active) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_glow), builtin.current_time / 500, self.targetX, self.targetY + kGlowBelow);
  }
}

void kwl_Object_obj_weed_light_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Light self(selfInstance);
  self.show = false;
  self.image_alpha = 0;
}

void kwl_Object_obj_weed_light_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_weed_light_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Light self(selfInstance);
  if (!instance_exists(ObjectRef(game::stage::object::obj_camera))) return;
  if (self.show) {
    if (self.image_alpha < 1) {
      self.image_alpha += kLightFade;
    } else {
      self.image_alpha = 1;
    }
  } else if (self.image_alpha > 0) {
    self.image_alpha -= kLightFade;
  } else {
    self.image_alpha = 0;
  }
  const Point camera(Place::Target(game::stage::object::obj_camera));
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_glow), 0, self.x - camera.x, self.y - camera.y, 1, 1, 0, 0xFFFFFF,
       self.image_alpha.value());
}
