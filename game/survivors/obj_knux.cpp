// obj_knux: the survivor knux, on the survivors' shared events.
#include "game/survivors/survivor.h"

// Passes the engine's events for this object to the shared survivor functions as Kind::Knux. In a
// frame the step handler runs first, then end step, then the draw handlers, so what the steps
// leave on the instance is what gets drawn.
void kwl_Object_obj_knux_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Create(self, game::survivor::Kind::Knux);
}

void kwl_Object_obj_knux_Step_0(CInstance* self, CInstance* other) {
  // The frame is a named local, so it lasts until the handler returns and spans the whole shared
  // call.
  kwl::Frame frame(__func__, self, other);
  game::survivor::Step(self, game::survivor::Kind::Knux);
}

void kwl_Object_obj_knux_Step_2(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::EndStep(self, game::survivor::Kind::Knux);
}

void kwl_Object_obj_knux_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::PreDraw(self, game::survivor::Kind::Knux);
}

// Having a draw event turns off the engine's default sprite drawing, so the body appears only if
// this call draws it.
void kwl_Object_obj_knux_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Draw(self, game::survivor::Kind::Knux);
}

void kwl_Object_obj_knux_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::DrawGui(self, game::survivor::Kind::Knux);
}

void kwl_Object_obj_knux_Other_7(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::AnimationEnd(self, game::survivor::Kind::Knux);
}

void kwl_Object_obj_knux_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::SlowEnd(self, game::survivor::Kind::Knux);
}
