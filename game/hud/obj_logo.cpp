// obj_logo: the start-up logo. Its sprite's pictures one after another with the
// logo sound, then the main menu; any key or mouse button skips the rest. Shown
// once per run: a later entry into its room goes straight to the menu.
#include "game/globals/globals.h"

using namespace kwl;
using game::global;

namespace {

struct Logo : View {
  using View::View;
  Field<"ind"> ind{*this};
  Field<"start"> start{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_number"> image_number{*this};
  Field<"image_speed"> image_speed{*this};
};

constexpr int32_t kRoomMenu = 16;
constexpr int32_t kSoundLogo = 27;
constexpr int32_t kObjCompanion = 27;
constexpr int32_t kObjPictureChange = 137;

void Skip(const Logo& self) {
  self.ind = self.image_number;
  Call(kFn<"alarm_set">, 0, 1);
  Call(kFn<"audio_stop_all">);
}

}  // namespace

void kwl_Object_obj_logo_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Logo self(selfInstance);
  if (global.init) {
    Call(kFn<"room_goto">, RoomRef(kRoomMenu));
    return;
  }
  global.init = true;
  Call(kFn<"display_reset">, 0, true);
  self.start = false;
  self.ind = 0;
  self.image_speed = 0;
}

// Post-draw: the first drawn frame starts the logo.
void kwl_Object_obj_logo_Draw_77(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Logo self(selfInstance);
  if (self.start) return;
  self.start = true;
  instance_create_depth(0, 0, 0, ObjectRef(kObjCompanion));
  audio_play_sound(SoundRef(kSoundLogo), 0, false);
  Call(kFn<"alarm_set">, 0, 120);
}

void kwl_Object_obj_logo_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Logo self(selfInstance);
  self.ind += 1;
  self.image_index = self.ind;
  if (self.ind > self.image_number - 1) Call(kFn<"room_goto">, RoomRef(kRoomMenu));
  instance_create_depth(0, 0, 0, ObjectRef(kObjPictureChange));
  if (self.ind == 1) {
    Call(kFn<"alarm_set">, 0, 144);
  } else if (self.ind == 2) {
    Call(kFn<"alarm_set">, 0, 150);
  }
}

void kwl_Object_obj_logo_Keyboard_1(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Skip(Logo(selfInstance));
}

void kwl_Object_obj_logo_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  if (Call(kFn<"device_mouse_check_button_pressed">, 0, -1).truthy()) Skip(Logo(selfInstance));
}
