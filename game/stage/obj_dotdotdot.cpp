// DotDotDot's three floors: obj_dotdotdot_i follows the view, and for the floor
// zone its probe point stands in swaps the room's background through a fade,
// crossfades the two music loops and fades a darkness overlay over the GUI;
// every begin step it gives the player back its character's top speed. The
// stairs (obj_dotdotdot_shitladder) cap that speed at 7 and slow the running
// animation while a side sensor is on them.
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_dotdotdot_floor1, game::object::obj_dotdotdot_floor2, game::object::obj_dotdotdot_floor3;
using game::object::obj_player_sensorL, game::object::obj_player_sensorR;
using game::sprite::spr_dotdotdot_floor1, game::sprite::spr_dotdotdot_floor2, game::sprite::spr_dotdotdot_floor3,
    game::sprite::spr_dotdotdot_dark;
using game::sound::snd_dotdotdot_upper, game::sound::snd_dotdotdot_lower;
// The background moves by 0.05 a step, so it takes about 20 steps to go out and 20 to come back;
// an overlay, at 0.025 a GUI draw, takes about 40 draws.
constexpr double kFade = 0.05, kOverlayFade = 0.025;
constexpr int kMusicFadeMs = 2000;
constexpr double kStairsTop = 7;
constexpr double kStairsAnimation = 2.5;
constexpr int kRunState = 1;

struct Controller : View {
  using View::View;
  Field<"fade"> fade{*this};
  // True from the step a zone asks for a swap until the new background is fully in; no other swap
  // is accepted meanwhile.
  Field<"fadeB"> fadeB{*this};
  Field<"bgnew"> bgnew{*this};
  // True while the old background fades out, false once the new sprite is set and fading in.
  Field<"state"> state{*this};
  Field<"BG"> BG{*this};
  Field<"fade2"> fade2{*this};
  Field<"fade3"> fade3{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Stairs : View {
  using View::View;
  Field<"coll"> coll{*this};
};

struct Mover : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"isSlow"> isSlow{*this};
  Field<"maxHSpeed"> maxHSpeed{*this};
  Field<"acc"> acc{*this};
  Field<"xspd"> xspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"state"> state{*this};
  Field<"image_speed"> image_speed{*this};
};

// The floor zones in the order they are tried.
struct Zone {
  int32_t object, background;
  double upperGain, lowerGain;  // < 0: the music is left as it is
};
constexpr Zone kZones[] = {
    {obj_dotdotdot_floor3, spr_dotdotdot_floor3, 0, 1},
    {obj_dotdotdot_floor2, spr_dotdotdot_floor2, -1, -1},
    {obj_dotdotdot_floor1, spr_dotdotdot_floor1, 1, 0},
};

// The characters' own top speed and acceleration, by `character`.
struct Pace {
  double maxHSpeed, acc;
};
// The row number is the character number, so the order of the rows matters; a character outside 0
// to 6 has no row.
constexpr Pace kPace[] = {{12, 0.056875}, {11, 0.046875}, {11, 0.046835}, {9, 0.045835},
                          {11, 0.046875}, {11, 0.046875}, {11, 0.046875}};

void Gain(int32_t sound, double gain, int ms) { Call(kFn<"audio_sound_gain">, SoundRef(sound), gain, ms); }

// One step of a GUI overlay alpha toward 0 or 1.
template <class F>
void Toward(const F& f, bool up) {
  // The bound is tested before the step, so rounding can leave the alpha past 0 or 1 by less than
  // one step. Writing through a const reference works because the field stores into the instance.
  if (up && f < 1) f += kOverlayFade;
  if (!up && f > 0) f -= kOverlayFade;
}

struct Camera : View {
  Camera() : View(Place::Target(object::obj_camera)) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

}  // namespace

}  // namespace game::stage

using namespace game;
using namespace game::stage;

void kwl_Object_obj_dotdotdot_i_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Controller self(selfInstance);
  // Fade 0 with state true makes the first step set floor 1's sprite at once and begin its
  // fade-in.
  self.fade = 0;
  self.fadeB = false;
  self.bgnew = SpriteRef(spr_dotdotdot_floor1);
  self.state = true;
  self.BG = Call(kFn<"layer_background_get_id">, Call(kFn<"layer_get_id">, "Background"));
  self.fade2 = 0;
  self.fade3 = 0;
  self.depth = -999;
  // Both loops start together and keep running, the lower one silent, so a zone change only has to
  // move the gains.
  Gain(snd_dotdotdot_upper, 1, 0);
  audio_play_sound(SoundRef(snd_dotdotdot_upper), 0, true);
  Gain(snd_dotdotdot_lower, 0, 0);
  audio_play_sound(SoundRef(snd_dotdotdot_lower), 0, true);
}

void kwl_Object_obj_dotdotdot_i_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Controller self(selfInstance);
  if (!instance_exists(ObjectRef(stage::object::obj_camera))) return;
  const Camera camera;
  self.x = camera.x + 213.5;
  self.y = camera.y + 120;
  const Value bg = self.BG.value();
  if (self.state) {
    if (self.fade > 0) {
      self.fade -= kFade;
    } else {
      Call(kFn<"layer_background_sprite">, bg, self.bgnew.value());
      self.state = false;
    }
  }
  // Tested afresh instead of as an else: the step that swaps the sprite at alpha 0 also takes the
  // first fade-in step, to 0.05.
  if (!self.state) {
    if (self.fade < 1) {
      self.fade += kFade;
    } else {
      self.fadeB = false;
    }
  }
  Call(kFn<"layer_background_alpha">, bg, self.fade.value());
  for (const Zone& zone : kZones) {
    if (!position_meeting(self.x, self.y, ObjectRef(zone.object))) continue;
    const Value shown = Call(kFn<"layer_background_get_sprite">, bg);
    // The comparison is with the sprite on the layer, which stays the old one until the fade-out
    // ends. Without fadeB the request would therefore repeat every step and restart the music fade
    // each time.
    if (!self.fadeB && !Equal(shown, SpriteRef(zone.background))) {
      // Floor 2 carries -1 and keeps whichever loop is playing, so the music there depends on the
      // floor the view came from.
      if (zone.upperGain >= 0) {
        Gain(snd_dotdotdot_lower, zone.lowerGain, kMusicFadeMs);
        Gain(snd_dotdotdot_upper, zone.upperGain, kMusicFadeMs);
      }
      self.fadeB = true;
      self.state = true;
      self.bgnew = SpriteRef(zone.background);
    }
    // The first zone under the probe point ends the search even when nothing changes, so where
    // zones overlap floor 3 wins over 2, and 2 over 1.
    break;
  }
}

// The player's own pace again, unless a slow holds it.
void kwl_Object_obj_dotdotdot_i_Step_1(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  const Mover player(Place::Of(p));
  // A slow has put its own values in maxHSpeed and acc; restoring the pace here would cancel it
  // after one frame.
  if (player.isSlow) return;
  const Num c = global.character;
  for (int k = 0; k < int(std::size(kPace)); ++k) {
    if (!(c == k)) continue;
    // Begin step runs before the step events, so this lifts the stairs' cap from the last frame
    // and the stairs set it again while they are touched.
    player.maxHSpeed = kPace[k].maxHSpeed;
    player.acc = kPace[k].acc;
    return;
  }
}

void kwl_Object_obj_dotdotdot_i_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Controller self(selfInstance);
  const Value shown = self.bgnew.value();
  // The overlays go by bgnew, which changes when the swap is requested, so the darkness starts to
  // move while the old background is still fading out. Floor 2 raises fade2, floor 3 raises fade3,
  // and the other one sinks.
  if (Equal(shown, SpriteRef(spr_dotdotdot_floor1))) {
    Toward(self.fade3, false);
    Toward(self.fade2, false);
  } else if (Equal(shown, SpriteRef(spr_dotdotdot_floor2))) {
    Toward(self.fade3, false);
    Toward(self.fade2, true);
  } else if (Equal(shown, SpriteRef(spr_dotdotdot_floor3))) {
    Toward(self.fade3, true);
    Toward(self.fade2, false);
  }
  constexpr double kWhite = 16777215;
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_dotdotdot_dark), 0, 0, 0, 1, 1, 0, kWhite, self.fade2.value());
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_dotdotdot_dark), 1, 0, 0, 1, 1, 0, kWhite, self.fade3.value());
}

void kwl_Object_obj_dotdotdot_shitladder_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Stairs(selfInstance).coll = false;
}

void kwl_Object_obj_dotdotdot_shitladder_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Stairs self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p)) return;
  // Cleared before the sensors are tested, so coll holds this step's answer when the draw event
  // reads it.
  self.coll = false;
  const Value me(double(selfInstance->i_id));
  const Mover left(Place::Target(obj_player_sensorL)), right(Place::Target(obj_player_sensorR));
  // The test is against this instance's id, not the object, so each staircase answers only for
  // itself.
  if (!position_meeting(left.x, left.y, me) && !position_meeting(right.x, right.y, me)) return;
  const Mover player(Place::Of(p));
  // A slowed player keeps the slow's own limit, but coll is still set below, so the animation
  // slows either way.
  if (!player.isSlow) {
    // Lowering maxHSpeed alone would not touch speed already gained, so both speeds are cut too:
    // xspd 12 becomes 7, and -9 becomes -7, with gspd set to match.
    if (player.xspd > kStairsTop) {
      player.xspd = kStairsTop;
      player.gspd = kStairsTop;
    }
    if (player.xspd < -kStairsTop) {
      player.xspd = -kStairsTop;
      player.gspd = -kStairsTop;
    }
    player.maxHSpeed = kStairsTop;
  }
  self.coll = true;
}

// The running animation at 1 / 2.5 of the pace the player's pre-draw set.
void kwl_Object_obj_dotdotdot_shitladder_Draw_72(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Value p = global.player.value();
  if (!instance_exists(p) || !Stairs(selfInstance).coll) return;
  const Mover player(Place::Of(p));
  // The value is divided in place, 1 becoming 0.4, so it has to be set anew each frame or it would
  // shrink further with every draw.
  if (player.state == kRunState) player.image_speed = player.image_speed / kStairsAnimation;
}

// Nothing: the stairs are seen in the room's own art.
void kwl_Object_obj_dotdotdot_shitladder_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}
