// obj_exeller: the killer exeller as the local player plays it, on the killers' shared
// events.
#include "game/killers/killer.h"

void kwl_Object_obj_exeller_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Create(self, game::killer::Kind::Exeller);
}

void kwl_Object_obj_exeller_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::EndSlow(self, game::killer::Kind::Exeller);
}

void kwl_Object_obj_exeller_Step_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Step(self, game::killer::Kind::Exeller);
}
