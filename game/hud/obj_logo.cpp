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

using game::room::room_menu;
using game::sound::snd_logo;
using game::object::obj_logo_companion;
using game::object::obj_lobby_white;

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
    Call(kFn<"room_goto">, RoomRef(room_menu));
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
  instance_create_depth(0, 0, 0, ObjectRef(obj_logo_companion));
  audio_play_sound(SoundRef(snd_logo), 0, false);
  Call(kFn<"alarm_set">, 0, 120);
}

void kwl_Object_obj_logo_Alarm_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Logo self(selfInstance);
  self.ind += 1;
  self.image_index = self.ind;
  if (self.ind > self.image_number - 1) Call(kFn<"room_goto">, RoomRef(room_menu));
  instance_create_depth(0, 0, 0, ObjectRef(obj_lobby_white));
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
