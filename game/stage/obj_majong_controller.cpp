// MajinForest. obj_majong_controller: a local player running off one end
// comes in at the other (240 px from each edge); a teleport's flash; and, in
// the GUI pass, the tags (health, name, rings) of every other player standing
// in one end strip, drawn at the matching place of the other, so players see
// each other across the seam. obj_majong_trigger: touching it moves the local
// player to the nearest destination marker, stopped, with the flash and sound.
#include "game/puppets/puppet.h"
#include "game/stage/majinforest.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kEdge = 240, kStrip = 480;
using game::sprite::spr_flash, game::sprite::spr_health_marker_redring, game::sprite::spr_health_marker;
using game::sound::snd_teleport;
using game::object::obj_deserttown_interior;  // DesertTown's building areas
constexpr double kWhite = 16777215, kDarkGrey = 4210752, kRed = 255, kGreen = 32768, kPurple = 11355033;
constexpr double kFlashFade = 0.32;

const Script scr_text_spr("kwl_Script_scr_text_spr");
const Script scr_number_spr("kwl_Script_scr_number_spr");

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Interior : View {
  Interior() : View(Place::Target(object::obj_deserttown_i)) {}
  Field<"coll"> coll{*this};
};

struct Marker : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

int HealthFrame(const Num& hp) {
  if (hp >= 100) return 5;
  if (hp >= 75) return 4;
  if (hp >= 50) return 3;
  if (hp >= 25) return 2;
  return 1;
}

// One puppet's tags at its mirrored place, when it stands in an end strip.
void MirroredTags(const Puppet& p, const Num& cameraMode) {
  const Num width = builtin.room_width;
  Num xx;
  if (p.x >= 0 && p.x <= kStrip) {
    xx = p.x + (width - kStrip);
  } else if (p.x >= width - kStrip && p.x <= width) {
    xx = p.x - (width - kStrip);
  } else {
    return;
  }
  if (instance_exists(ObjectRef(object::obj_deserttown_i)) && !(cameraMode == 2) && !(cameraMode == 4)) {
    const bool inside = place_meeting(p.x, p.y, ObjectRef(obj_deserttown_interior));
    if (Interior().coll.value() != Num(inside ? 1 : 0)) return;
  }
  if (p.isHiding) return;
  const bool dark = builtin.room == room::room_act9;
  const double colour = dark ? kDarkGrey : kWhite;
  const Camera camera;
  const Num gx = floor(xx - camera.x), gy = floor(p.y - camera.y);
  if (p.hp > 0 && !(p.character == 0)) {
    const int f = p.isDemonized ? 0 : HealthFrame(p.hp);
    Call(kFn<"draw_sprite_ext">, SpriteRef(p.hasRedRing ? spr_health_marker_redring : spr_health_marker), f, gx,
         gy - 50, 1, 1, 0, colour, 1);
  }
  const Num w = 8 * Call(kFn<"string_length">, p.nickname.value()).num();
  double name;
  if (p.character == 0 || p.isDemonized) name = dark ? kDarkGrey : kRed;
  else name = dark ? kDarkGrey : p.hasRedRing ? kPurple : kGreen;
  scr_text_spr(gx - w / 2, gy - 40, p.nickname.value(), name, 1);
  if (!p.isDemonized && p.hp > 0) scr_number_spr(gx - 2, gy - 62, Call(kFn<"string">, p.rings), colour, Value());
}

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_majong_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const MajongController self(selfInstance);
  self.depth = -900;
  self.fade = 0;
}

void kwl_Object_obj_majong_controller_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Wanderer p(Place::Of(player));
  // Only x changes: the run goes on at the other end.
  if (p.x <= kEdge && p.xspd < 0) p.x = builtin.room_width - kEdge;
  if (p.x >= builtin.room_width - kEdge && p.xspd > 0) p.x = kEdge;
}

void kwl_Object_obj_majong_controller_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const MajongController self(selfInstance);
  const Num cameraMode = global.cameraMode;
  if (self.fade > 0) {
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_flash), 0, 0, 0, 1, 1, 0, kWhite, self.fade.value());
    self.fade -= kFlashFade;
  }
  if (!instance_exists(ObjectRef(stage::object::obj_player_puppet))) return;
  With(ObjectRef(stage::object::obj_player_puppet), [&](CInstance* i) {
    MirroredTags(Puppet(i), cameraMode);
    return true;
  });
}

void kwl_Object_obj_majong_trigger_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Marker self(selfInstance);
  const Value player = global.player.value();
  if (!instance_exists(player) || !place_meeting(self.x, self.y, player)) return;
  const Wanderer p(Place::Of(player));
  const Value marker = instance_nearest(p.x, p.y, ObjectRef(stage::object::obj_majong_marker));
  // A map without destinations: the trigger does nothing.
  if (IsNoone(marker)) return;
  const Marker to(Place::Of(marker));
  p.x = to.x.value();
  p.y = to.y.value();
  p.xspd = 0;
  p.gspd = 0;
  p.yspd = 0;
  With(ObjectRef(stage::object::obj_majong_controller), [](CInstance* c) {
    MajongController(c).fade = 1;
    audio_play_sound(SoundRef(snd_teleport), 0, false);
    return true;
  });
}
