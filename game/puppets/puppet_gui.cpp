// obj_player_puppet's GUI layer: over each other player its health marker,
// nickname (coloured by side and red ring) and ring count, placed from its
// room position less the camera's.
#include "game/puppets/puppet.h"
#include "runtime/value/instance.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_deserttown_interior;
using game::sprite::spr_health_marker_redring;
using game::sprite::spr_health_marker;
constexpr double kWhite = 16777215;
constexpr double kDarkGrey = 4210752;
constexpr double kRed = 255;
constexpr double kGreen = 32768;
constexpr double kViolet = 11355033;

const Script scr_text_spr("kwl_Script_scr_text_spr");
const Script scr_number_spr("kwl_Script_scr_number_spr");

struct Camera : View {
  Camera() : View(Place::Target(puppet::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};
const Camera obj_camera;

struct Interior : View {
  Interior() : View(Place::Target(object::obj_deserttown_i)) {}
  Field<"coll"> coll{*this};
};
const Interior obj_deserttown_i;

// Whether the interior object has told on which side of its edge the local
// player is; until it has, every puppet is labelled.
bool InteriorKnown() {
  bool known = false;
  With(ObjectRef(object::obj_deserttown_i), [&](CInstance* i) {
    known = Call(kFn<"variable_instance_exists">, double(i->i_id), "coll").truthy();
    return false;
  });
  return known;
}

int HealthFrame(const Num& hp) {
  if (hp >= 100) return 5;
  if (hp >= 75) return 4;
  if (hp >= 50) return 3;
  if (hp >= 25) return 2;
  return 1;
}

}  // namespace

}  // namespace game

using namespace game;

void kwl_Object_obj_player_puppet_Draw_64(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Puppet p(self);
  if (instance_exists(ObjectRef(game::object::obj_deserttown_i)) && InteriorKnown()) {
    const bool inside = position_meeting(p.x, p.y, ObjectRef(obj_deserttown_interior));
    if (obj_deserttown_i.coll.value() != Num(inside ? 1 : 0)) return;
  }
  if (p.isHiding) return;
  // Without a camera there is no screen place for the labels.
  if (!instance_exists(ObjectRef(puppet::obj_camera))) return;
  const bool dark = builtin.room == room::room_act9;
  const double colour = dark ? kDarkGrey : kWhite;
  const Num gx = p.x - obj_camera.x, gy = p.y - obj_camera.y;
  if (p.hp > 0 && !(p.character == 0)) {
    const int32_t sprite = p.hasRedRing ? spr_health_marker_redring : spr_health_marker;
    const int f = p.isDemonized ? 0 : HealthFrame(p.hp);
    Call(kFn<"draw_sprite_ext">, SpriteRef(sprite), f, floor(gx), floor(gy) - 45, 1, 1, 0, colour, 1);
  }
  if (p.nicknameWidth == 0) p.nicknameWidth = scr_text_spr(0, 0, p.nickname.value());
  if (global.showHud) {
    double name = 0;
    if (p.character == 0 || p.isDemonized) {
      name = dark ? kDarkGrey : kRed;
    } else {
      name = dark ? kDarkGrey : p.hasRedRing ? kViolet : kGreen;
    }
    const Num left = floor(gx) - p.nicknameWidth / 2, top = floor(gy) - 43;
    scr_text_spr(left, top, p.nickname.value(), name, 1);
  }
  if (!p.isDemonized && p.hp > 0) {
    scr_number_spr(floor(gx) - 2, floor(gy) - 45 - 12, Call(kFn<"string">, p.rings), colour);
  }
}
