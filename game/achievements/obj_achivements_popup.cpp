// obj_achivements: the pop-up box that `show` slides out, and the alarms that
// close the short windows some achievements are tested in.
#include "game/achievements/achievements.h"

using namespace kwl;
using game::achievements::Achievements;

namespace {

using game::sprite::spr_achievement_box;
constexpr double kBoxOut = 194;
constexpr double kBoxSpeed = 6;

// The short windows: each alarm closes one.
struct Windows : View {
  using View::View;
  Field<"revivalLast"> revivalLast{*this};
  Field<"demonLast"> demonLast{*this};
  Field<"boxSide"> boxSide{*this};
  Field<"rUsedClone"> rUsedClone{*this};
  Field<"rShockwave"> rShockwave{*this};
  Field<"rChaosDash"> rChaosDash{*this};
  Field<"rExeInvis"> rExeInvis{*this};
  Field<"rUpper"> rUpper{*this};
};

}  // namespace

// Draw GUI: the box moves out while `boxSide` holds and back once the alarm has
// cleared it; at 0 it is hidden.
void kwl_Object_obj_achivements_Draw_64(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Achievements self(selfInstance);
  if (self.boxSide) {
    if (self.boxX < kBoxOut) self.boxX += kBoxSpeed;
    Call(kFn<"draw_sprite">, SpriteRef(spr_achievement_box), 0, self.boxX.value(), 4);
  } else if (self.boxX > 0) {
    Call(kFn<"draw_sprite">, SpriteRef(spr_achievement_box), 0, self.boxX.value(), 4);
    self.boxX -= kBoxSpeed;
  }
}

void kwl_Object_obj_achivements_Alarm_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).revivalLast = false;
}

void kwl_Object_obj_achivements_Alarm_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).demonLast = false;
}

void kwl_Object_obj_achivements_Alarm_2(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).boxSide = false;
}

void kwl_Object_obj_achivements_Alarm_3(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).rUsedClone = false;
}

void kwl_Object_obj_achivements_Alarm_4(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).rShockwave = 0;
}

void kwl_Object_obj_achivements_Alarm_5(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).rChaosDash = 0;
}

void kwl_Object_obj_achivements_Alarm_6(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).rExeInvis = false;
}

void kwl_Object_obj_achivements_Alarm_7(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Windows(self).rUpper = 0;
}
