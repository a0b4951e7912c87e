// obj_weed: the Weed zone's controller, on each client for its own local
// player. The fog layer follows the view, drifts sideways and fades out over
// the fog-free areas; for a survivor the haze comes some 21 seconds in (a
// sound, an animation circling in the view's corner, then an overlay fading
// in over half a minute) until a lantern clears it or the player is gone,
// dead or a demon; and every 5 to 7 seconds a ghost may cross the view.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_weed_ghost, game::object::obj_weed_ghost2;
using game::object::obj_weed_fogfree;
using game::object::obj_weed;
using game::sprite::spr_haze_anim, game::sprite::spr_haze_overlay;
using game::sound::snd_haze;
// At 60 steps a second a full fade takes 63 steps, about a second, since 62 x 0.016 is still below
// 1.
constexpr double kFadeStep = 0.016;
constexpr double kAnimStep = 0.25;
// One thirtieth of the fade step: 1875 draws from 0 to 1, about 31 seconds at 60 a second.
constexpr double kHazeRise = 0.016 / 30;
constexpr double kScroll = 2;

struct Weed : View {
  using View::View;
  Field<"fade"> fade{*this};
  // The haze's on/off target, which the lanterns also write. Draw_64 moves `weed_anim` (-1 is
  // hidden, otherwise a frame) and `weed_progress` (the overlay's alpha) towards it.
  Field<"weed"> weed{*this};
  Field<"weed_anim"> weed_anim{*this};
  Field<"weed_progress"> weed_progress{*this};
  Field<"scroll"> scroll{*this};
  Field<"depth"> depth{*this};
  Field<"alarm"> alarm{*this};
};

struct Ghost : View {
  using View::View;
  Field<"dir"> dir{*this};
  Field<"xx"> xx{*this};
};

struct Camera : View {
  Camera() : View(Place::Target(game::stage::object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Views : View {
  Views() : View(Place::Builtins()) {}
  Field<"view_camera"> view_camera{*this};
};

Value FogLayer() { return Call(kFn<"layer_get_id">, "Foguis"); }

// The haze timer: 21 to 22 seconds.
Value HazeSteps() { return Value((Call(kFn<"random_range">, 1, 2).num() + 20).real() * 60); }
// Whole seconds only: 300, 360 or 420 steps.
Value GhostSteps() { return Value(Call(kFn<"irandom_range">, 5, 7).num().real() * 60); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_weed_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Weed self(selfInstance);
  const Num c = global.character;
  self.fade = 0;
  self.weed = false;
  self.weed_anim = -1;
  self.weed_progress = 0;
  self.scroll = 0;
  // The lanterns create their lights at depth -401, one in front of this, so their glow draws over
  // the haze.
  self.depth = -400;
  self.alarm[1] = GhostSteps();
  if (!(c == 0)) self.alarm[0] = HazeSteps();
}

void kwl_Object_obj_weed_Alarm_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Num c = global.character;
  const Value p = global.player.value();
  // Create arms no haze timer for character 0, but a lantern clearing the haze sets this alarm
  // whoever plays, so the check is needed here too. An early return does not arm the alarm again.
  if (c == 0 || !instance_exists(p)) return;
  const LocalPlayer player(Place::Of(p));
  if (!(player.hp > 0) || !(player.revivalTimes < 2)) return;
  audio_play_sound(SoundRef(snd_haze), 0, false);
  With(ObjectRef(obj_weed), [](CInstance* instance) {
    Weed(instance).weed = true;
    return true;
  });
}

void kwl_Object_obj_weed_Alarm_1(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  // Both ends are included, so a 4, one roll in five, brings no ghost.
  const Num n = Call(kFn<"irandom_range">, 0, 4).num();
  if (!(n == 4)) {
    // Even n come from the left on the far layer, odd n on the near one;
    // n of 2 and 3 from the right.
    const bool far = n == 0 || n == 2;
    // So 0 is far from the left, 1 near from the left, 2 far from the right and 3 near from the
    // right.
    const bool fromLeft = n == 0 || n == 1;
    const Value ghost = Call(kFn<"instance_create_layer">, 0, Call(kFn<"irandom_range">, 0, 200),
                             far ? "Ghost2" : "Ghost1", ObjectRef(far ? obj_weed_ghost2 : obj_weed_ghost));
    const Ghost g(Place::Of(ghost));
    const Num speed = Call(kFn<"random_range">, 0.5, 1).num();
    // These writes must follow the creation, because the ghost's Create event sets `dir` to 1 and
    // `xx` to 0. `xx` counts from the camera's x: -64 and 544 (480 + 64) both start outside the
    // 480 px view.
    g.dir = fromLeft ? speed : -speed;
    g.xx = fromLeft ? -64 : 544;
  }
  // Alarms fire once, so this stands outside the branch: a roll without a ghost must still arm the
  // next one.
  Weed(selfInstance).alarm[1] = GhostSteps();
}

void kwl_Object_obj_weed_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Weed self(selfInstance);
  if (!instance_exists(ObjectRef(game::stage::object::obj_camera))) return;
  const Camera camera;
  // The middle of the 480 x 270 view decides, not the player's position.
  if (position_meeting(camera.x + 240, camera.y + 135, ObjectRef(obj_weed_fogfree))) {
    if (self.fade > 0) self.fade -= kFadeStep;
  } else if (self.fade < 1) {
    self.fade += kFadeStep;
  }
  const Value p = global.player.value();
  if (!instance_exists(p)) {
    // Only the target drops; Draw_64 then fades the haze out. The haze timer is not restarted
    // here.
    self.weed = false;
  } else {
    const LocalPlayer player(Place::Of(p));
    if (player.isDead || player.revivalTimes >= 2) self.weed = false;
  }
  Call(kFn<"layer_background_alpha">, Call(kFn<"layer_background_get_id">, FogLayer()), self.fade.value());
}

void kwl_Object_obj_weed_Draw_72(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Weed self(selfInstance);
  if (!instance_exists(ObjectRef(game::stage::object::obj_camera))) return;
  const Views views;
  const Value view = views.view_camera[0].value();
  const Value fog = FogLayer();
  // Set from the view's position on every draw, so the fog stays with the view, and `scroll` adds
  // 2 px of drift each time.
  Call(kFn<"layer_x">, fog, Call(kFn<"camera_get_view_x">, view).num() + self.scroll);
  Call(kFn<"layer_y">, fog, Call(kFn<"camera_get_view_y">, view));
  self.scroll += kScroll;
}

void kwl_Object_obj_weed_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Weed self(selfInstance);
  if (global.character == 0) return;
  if (self.weed) {
    const Num last = Call(kFn<"sprite_get_number">, SpriteRef(spr_haze_anim)).num() - 1;
    // The overlay waits for the animation's last frame. With 10 frames, going from -1 to 9 in
    // quarters takes 40 draws.
    if (self.weed_anim < last) {
      self.weed_anim += kAnimStep;
    } else {
      self.weed_anim = last;
      if (self.weed_progress < 1) {
        self.weed_progress += kHazeRise;
      } else {
        self.weed_progress = 1;
      }
    }
  } else {
    // On the way out both run back together, the overlay 30 times faster than it rose.
    if (self.weed_anim > -1) self.weed_anim -= kAnimStep;
    if (self.weed_progress > 0) {
      self.weed_progress -= kFadeStep;
    } else {
      self.weed_progress = 0;
    }
  }
  if (self.weed_anim >= 0) {
    const Num t = builtin.current_time;
    const Num a = Call(kFn<"random_range">, -2, 2).num();
    const Num b = Call(kFn<"random_range">, -2, 2).num();
    // A circle of radius 8 around (-10, -10), one turn in about 1.9 seconds, with up to 2 px of
    // jitter: both coordinates stay between -20 and 0.
    Call(kFn<"draw_sprite">, SpriteRef(spr_haze_anim), self.weed_anim.value(), sin(t / 300) * 8 - 10 + a,
         cos(t / 300) * 8 - 10 + b);
  }
  if (self.weed_progress > 0) {
    Call(kFn<"draw_sprite_ext">, SpriteRef(spr_haze_overlay), 0, 0, 0, 1, 1, 0, 0xFFFFFF,
         self.weed_progress.value());
  }
}
