// obj_controls: the game's input hub. Gamepad and touch input reach the game as
// simulated presses of the bound keys; this object also owns the key that hides
// the match HUD and the fixed full-screen key, and the methods through which the
// menu edits the on-screen controls' layout.
//
// Touch mode (isMobile) comes on when a finger of a touch screen goes down; the
// H key, the keypad 8 and a gamepad's face button turn it off again.
#include "game/globals/globals.h"
#include "game/settings/settings.h"
#include "game/settings/touch.h"
#include "runtime/input/touch_points.h"

using namespace kwl;
using game::global;
using game::settings::Config;

namespace {

struct Controls : View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"isMobile"> isMobile{*this};
  Field<"gamepadSupport"> gamepadSupport{*this};
  Field<"prevScreenMode"> prevScreenMode{*this};
  Field<"jUse"> jUse{*this};
  Field<"bUse"> bUse{*this};
  Field<"buttonSetProp"> buttonSetProp{*this};
  Field<"buttonSetPos"> buttonSetPos{*this};
};


const Script scr_controls_init_touch("kwl_Script_scr_controls_init_touch");
const Script scr_controls_init_gamepad("kwl_Script_scr_controls_init_gamepad");
const Script scr_controls_update_touch("kwl_Script_scr_controls_update_touch");
const Script scr_controls_update_gamepad("kwl_Script_scr_controls_update_gamepad");

constexpr int kKeyF4 = 115;
using game::object::obj_level;

// Rooms without on-screen controls: the start room, the menu, the connecting room
// and the results; the lobby shows only the action buttons.
using game::room::room_connecting;
using game::room::room_lobby;
using game::room::room_logo;
using game::room::room_results;
using game::room::room_menu;

}  // namespace


void kwl_Object_obj_controls_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Controls c(self);
  c.depth = -1001;
  c.isMobile = 0;
  c.gamepadSupport = Call(kFn<"gamepad_is_supported">);
  c.prevScreenMode = 0;
  if (c.isMobile) scr_controls_init_touch();
  if (c.gamepadSupport) scr_controls_init_gamepad();
  QkObjectBase* bound = reinterpret_cast<QkObjectBase*>(self);
  c.buttonSetProp = MethodOf(kwl_Script_anon_40_219_40_kwl_Object_obj_controls_Create_0, bound);
  c.buttonSetPos = MethodOf(kwl_Script_anon_40_1132_40_kwl_Object_obj_controls_Create_0, bound);
}

void kwl_Object_obj_controls_Step_1(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Controls c(self);
  if (instance_exists(ObjectRef(obj_level)) && keyboard_check_pressed(global.KeyHide)) {
    global.showHud = !global.showHud;
  }
  // A finger on the screen: the on-screen controls appear and take it. The
  // touch layer's set-up picks a layout of its own; the controls the room
  // chose at its start (or a window open since) stay those in use.
  if (!c.isMobile && Touch_BeganThisStep()) {
    const Value joystick = c.jUse.value(), buttons = c.bUse.value();
    scr_controls_init_touch();
    c.jUse = joystick;
    c.bUse = buttons;
    c.isMobile = true;
  }
  if (c.isMobile) scr_controls_update_touch();
  if (c.gamepadSupport) scr_controls_update_gamepad();
  if (keyboard_check_pressed(kKeyF4)) {
    const Config config(Place::Target(game::settings::obj_config));
    if (Call(kFn<"window_get_fullscreen">).truthy()) {
      config.screenMode = c.prevScreenMode.value();
    } else {
      c.prevScreenMode = config.screenMode.value();
      config.screenMode = 3;
    }
    CallMethod(config.applyRes.value());
    CallMethod(config.save.value());
  }
}

// Room Start: which on-screen controls the room uses.
void kwl_Object_obj_controls_Other_4(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  const Controls c(self);
  const Value room = builtin.room.value();
  bool joystick = true, buttons = true;
  for (int32_t r : {room_logo, room_menu, room_connecting, room_results}) {
    if (Equal(room, RoomRef(r))) joystick = buttons = false;
  }
  if (Equal(room, RoomRef(room_lobby))) joystick = false;
  c.jUse = joystick;
  c.bUse = buttons;
}
