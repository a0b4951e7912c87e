// obj_amy: the survivor amy, on the survivors' shared events.
#include "game/survivors/survivor.h"

// Forwards the engine's events for this object to the shared survivor functions, passing Kind::Amy
// so they can tell which survivor they serve. The object keeps no state or rules of its own, so a
// change in a shared function reaches the other survivors too.
void kwl_Object_obj_amy_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Create(self, game::survivor::Kind::Amy);
}

void kwl_Object_obj_amy_Step_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Step(self, game::survivor::Kind::Amy);
}

void kwl_Object_obj_amy_Step_2(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::EndStep(self, game::survivor::Kind::Amy);
}

// Pre-draw runs ahead of the frame's normal draw events, so work placed here is done before Draw_0
// runs.
void kwl_Object_obj_amy_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::PreDraw(self, game::survivor::Kind::Amy);
}

void kwl_Object_obj_amy_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::Draw(self, game::survivor::Kind::Amy);
}

void kwl_Object_obj_amy_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::DrawGui(self, game::survivor::Kind::Amy);
}

void kwl_Object_obj_amy_Other_7(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::AnimationEnd(self, game::survivor::Kind::Amy);
}

// Alarm 4 fires once when its countdown runs out; setting it again before then moves this call
// later.
void kwl_Object_obj_amy_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::survivor::SlowEnd(self, game::survivor::Kind::Amy);
}
