// Hill's weather. obj_ghz_controller: starts the map's ambient loop, keeps the
// "Background" layer with the view while sliding it left a pixel a frame, and
// spawns the rain around the view every step. obj_ghz_rain: a drop that falls
// down and to the left and goes once it is 310 px below the view's top.
#include "game/hud/sound.h"
#include "game/stage/hill.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_hill_ambience;
constexpr double kRainDepth = -200;
constexpr int kPasses = 2;
// Drops per pass along the top and along the right side (one each with optimize).
constexpr int kTopDrops = 3, kSideDrops = 2;
constexpr double kGoneBelow = 310;

void Spawn(Num x, Num y) { instance_create_depth(x, y, kRainDepth, ObjectRef(object::obj_ghz_rain)); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_ghz_controller_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzController self(selfInstance);
  self.bgX = 0;
  self.bgY = 0;
  self.lay = Call(kFn<"layer_get_id">, "Background");
  self.optimize = 0;
  audio_play_sound(SoundRef(snd_hill_ambience), 0, true);
}

// Draw Begin: before the instances draw, so the layer is placed for this frame's view.
void kwl_Object_obj_ghz_controller_Draw_72(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzController self(selfInstance);
  const game::sound::Camera camera;
  self.bgX -= 1;
  Call(kFn<"layer_x">, self.lay.value(), camera.x + self.bgX);
  Call(kFn<"layer_y">, self.lay.value(), camera.y + self.bgY);
}

void kwl_Object_obj_ghz_controller_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzController self(selfInstance);
  const game::sound::Camera camera;
  // The counts are read again before every drop, as the loops do.
  for (int pass = 0; pass < kPasses; ++pass) {
    for (int k = 0; k < (self.optimize ? 1 : kTopDrops); ++k)
      Spawn(camera.x + Call(kFn<"random_range">, -120, 560).num(), camera.y - 1);
    for (int k = 0; k < (self.optimize ? 1 : kSideDrops); ++k)
      Spawn(camera.x + 481, camera.y + Call(kFn<"random_range">, -120, 350).num());
  }
}

void kwl_Object_obj_ghz_rain_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzRain self(selfInstance);
  self.spd = Call(kFn<"random_range">, 0, -1);
  // Set by the drop, but it has no alarm event: nothing happens when it runs out.
  self.alarm[0] = Value(90);
}

void kwl_Object_obj_ghz_rain_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzRain self(selfInstance);
  self.y += 5 + self.spd;
  self.x -= 3 + self.spd;
  const game::sound::Camera camera;
  if (self.y >= camera.y + kGoneBelow) instance_destroy(Value(double(selfInstance->i_id)));
}
