// obj_exetior: the killer exetior as the local player plays it, on the killers' shared
// events.
#include "game/killers/killer.h"

// The frame object lives until the handler returns, so the shared call runs wholly within its
// scope.
void kwl_Object_obj_exetior_Create_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Create(self, game::killer::Kind::Exetior);
}

void kwl_Object_obj_exetior_Alarm_4(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::EndSlow(self, game::killer::Kind::Exetior);
}

// Alarms run before Step within a frame, so a slow that ends in this frame is already over here.
void kwl_Object_obj_exetior_Step_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Step(self, game::killer::Kind::Exetior);
}

void kwl_Object_obj_exetior_Step_2(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::EndStep(self, game::killer::Kind::Exetior);
}

// Fires each time the animation passes its last frame, so a looping sprite brings it again on
// every loop.
void kwl_Object_obj_exetior_Other_7(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::AnimationEnd(self, game::killer::Kind::Exetior);
}

void kwl_Object_obj_exetior_Draw_76(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::PreDraw(self, game::killer::Kind::Exetior);
}

void kwl_Object_obj_exetior_Draw_0(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::Draw(self, false);
}

// Coordinates here belong to the GUI layer, not the room: a room position needs the camera's
// offset subtracted first.
void kwl_Object_obj_exetior_Draw_64(CInstance* self, CInstance* other) {
  kwl::Frame frame(__func__, self, other);
  game::killer::DrawGui(self);
}
