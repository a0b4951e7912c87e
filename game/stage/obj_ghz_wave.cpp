// obj_ghz_wave: Hill's wave decoration, bobbing 2 px about where it was placed,
// in phase on every machine (the clock, not the step count, drives it).
#include "game/stage/hill.h"

using namespace kwl;

void kwl_Object_obj_ghz_wave_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzWave self(selfInstance);
  self.sY = self.y.value();
}

void kwl_Object_obj_ghz_wave_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const GhzWave self(selfInstance);
  self.y = self.sY + 2 * sin(builtin.current_time / 250);
}
