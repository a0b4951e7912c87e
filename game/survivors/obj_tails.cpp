// obj_tails: the survivor tails, on the survivors' shared events.
#include "game/survivors/survivor.h"

// Hands the engine's events for this object to the shared survivor functions as Kind::Tails.
// Create runs before the other handlers, so fields they read from the instance can be set up
// there.
void kwl_Object_obj_tails_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Create(self, game::survivor::Kind::Tails);
}

void kwl_Object_obj_tails_Step_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Step(self, game::survivor::Kind::Tails);
}

void kwl_Object_obj_tails_Step_2(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::EndStep(self, game::survivor::Kind::Tails);
}

void kwl_Object_obj_tails_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::PreDraw(self, game::survivor::Kind::Tails);
}

void kwl_Object_obj_tails_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Draw(self, game::survivor::Kind::Tails);
}

void kwl_Object_obj_tails_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::DrawGui(self, game::survivor::Kind::Tails);
}

// Other_7 is the engine's animation-end event: it comes when the sprite passes its last frame, so
// a looping sprite raises it again on every loop.
void kwl_Object_obj_tails_Other_7(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::AnimationEnd(self, game::survivor::Kind::Tails);
}

// The engine counts the alarm down in steps, so a delay of 60 lasts one second at 60 steps per
// second.
void kwl_Object_obj_tails_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::SlowEnd(self, game::survivor::Kind::Tails);
}
