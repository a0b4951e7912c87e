// obj_exeller: the killer exeller as the local player plays it, on the killers' shared
// events.
#include "game/killers/killer.h"

// Each handler that takes a kind names it afresh instead of reading it from the instance, so all
// of them must pass the same one.
void kwl_Object_obj_exeller_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Create(self, game::killer::Kind::Exeller);
}

// Runs once when alarm 4 counts down to zero; setting the alarm again before then puts the end of
// the slow off.
void kwl_Object_obj_exeller_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::EndSlow(self, game::killer::Kind::Exeller);
}

void kwl_Object_obj_exeller_Step_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Step(self, game::killer::Kind::Exeller);
}

// End Step comes after the Step events of all instances, so it sees the values they left in this
// frame.
void kwl_Object_obj_exeller_Step_2(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::EndStep(self, game::killer::Kind::Exeller);
}

void kwl_Object_obj_exeller_Other_7(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::AnimationEnd(self, game::killer::Kind::Exeller);
}

void kwl_Object_obj_exeller_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::PreDraw(self, game::killer::Kind::Exeller);
}

void kwl_Object_obj_exeller_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  // No kind is passed here; the flag is false, where the chaos killer passes true.
  game::killer::Draw(self, false);
}

void kwl_Object_obj_exeller_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::DrawGui(self);
}
