// obj_redring: a red ring. Taking it puts the local survivor under the red-ring
// effect (the server answers the same request as for a ring); it is never
// broken, and nobody takes a second while the effect runs. The overlay objects
// tint the screen while it does (the second, fainter one stays all through the
// city map).
#include "game/globals/globals.h"
#include "game/level/rings.h"

using namespace kwl;
using namespace game::rings;

namespace {

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Overlay : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"image_index"> image_index{*this};
};

void DrawOverlay(CInstance* self, double alpha) {
  // Without a camera there is no view to cover.
  if (!instance_exists(ObjectRef(object::obj_camera))) return;
  const Camera camera;
  Call(kFn<"draw_sprite_ext">, SpriteRef(sprite::spr_redring_overlay), Overlay(self).image_index.value(), camera.x,
       camera.y, 1, 1, 0, 16777215, alpha);
}

}  // namespace

void kwl_Object_obj_redring_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  self.iid = 0;
  self.image_alpha = 0;
  self.depth = 2;
  self.used = false;
  if (builtin.room == room_act9) self.image_blend = kAct9Tint;
}

void kwl_Object_obj_redring_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ring self(selfInstance);
  if (self.image_alpha < 1) self.image_alpha += 1.0 / 180;
  self.image_index = game::global.ringFrame.value();
  if (self.used) return;
  const Value p = game::global.player.value();
  if (!self.visible || !(self.image_alpha >= 1) || !instance_exists(p) || !place_meeting(self.x, self.y, p)) return;
  if (game::global.character == 0) return;
  const Taker player(Place::Of(p));
  if (player.redRingTimer > 0) return;
  if (player.hp <= 0 || player.revivalTimes >= 2) return;
  const Value b = game::cpacket_tcp(kCollect);
  game::BufferWrite(b, game::buf::kU8, self.iid.value());
  game::BufferWrite(b, game::buf::kU16, self.nid.value());
  game::send_server_tcp(b);
  self.used = true;
}

void kwl_Object_obj_redring_screen_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Overlay(selfInstance).depth = -500;
}

void kwl_Object_obj_redring_screen_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawOverlay(selfInstance, 0.6);
}

void kwl_Object_obj_redring_screen2_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Overlay(selfInstance).depth = -500;
}

void kwl_Object_obj_redring_screen2_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  DrawOverlay(selfInstance, 0.1);
}
