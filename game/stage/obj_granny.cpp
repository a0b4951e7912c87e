// obj_granny: a figure that sounds once and drifts upwards until its alarm 0
// removes it.
#include "game/stage/stage.h"

using namespace kwl;

namespace {

using game::sound::snd_granny;
constexpr double kRise = 0.8;

struct Granny : View {
  using View::View;
  Field<"y"> y{*this};
};

}  // namespace

void kwl_Object_obj_granny_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  audio_play_sound(SoundRef(snd_granny), 0, false);
}

void kwl_Object_obj_granny_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Granny(selfInstance).y -= kRise;
}

void kwl_Object_obj_granny_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  instance_destroy(Value(double(selfInstance->i_id)));
}
