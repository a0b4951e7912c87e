// obj_egg: the survivor egg, on the survivors' shared events.
#include "game/survivors/survivor.h"

// Binds the engine's events for this object to the shared survivor code, with Kind::Egg as the one
// thing that sets these handlers apart from the other survivors'. A handler that passed another
// kind would run that event as a different survivor.
void kwl_Object_obj_egg_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Create(self, game::survivor::Kind::Egg);
}

void kwl_Object_obj_egg_Step_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Step(self, game::survivor::Kind::Egg);
}

// End step comes after the frame's step and collision events, so it sees positions those have
// already changed.
void kwl_Object_obj_egg_Step_2(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::EndStep(self, game::survivor::Kind::Egg);
}

void kwl_Object_obj_egg_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::PreDraw(self, game::survivor::Kind::Egg);
}

void kwl_Object_obj_egg_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Draw(self, game::survivor::Kind::Egg);
}

// The GUI layer has its own coordinates, so room positions need the camera's offset taken off
// first.
void kwl_Object_obj_egg_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::DrawGui(self, game::survivor::Kind::Egg);
}

void kwl_Object_obj_egg_Other_7(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::AnimationEnd(self, game::survivor::Kind::Egg);
}

void kwl_Object_obj_egg_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::SlowEnd(self, game::survivor::Kind::Egg);
}
