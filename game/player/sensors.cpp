// The eight sensor objects every character makes: probe points the collision
// scripts move and test at. They sit in front of the level; the bottom and side
// sensors carry what their last test found (coll) and the side sensors how far
// they were swept (dist). The right side sensor starts with coll true, which
// only code reading it before the character's first wall check can see.
#include "game/player/player.h"

using namespace kwl;

namespace {

struct SensorStart : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"coll"> coll{*this};
  Field<"dist"> dist{*this};
};

enum class Carries { Nothing, Coll, CollAndDist };

void Start(CInstance* self, CInstance* other, const char* event, Carries carries, bool coll = false) {
  Frame frame(event, self, other);
  const SensorStart sensor(self);
  sensor.depth = -90;
  if (carries == Carries::CollAndDist) sensor.dist = 0;
  if (carries != Carries::Nothing) sensor.coll = coll;
}

}  // namespace

void kwl_Object_obj_player_sensorAL_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::Nothing);
}
void kwl_Object_obj_player_sensorAR_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::Nothing);
}
void kwl_Object_obj_player_sensorBL_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::Coll);
}
void kwl_Object_obj_player_sensorBR_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::Coll);
}
void kwl_Object_obj_player_sensorL_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::CollAndDist, false);
}
void kwl_Object_obj_player_sensorR_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::CollAndDist, true);
}
void kwl_Object_obj_player_sensorTL_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::Nothing);
}
void kwl_Object_obj_player_sensorTR_Create_0(CInstance* self, CInstance* other) {
  Start(self, other, __func__, Carries::Nothing);
}
