// scr_controls_init_touch: the touch layer's state on the controls object and
// the eight on-screen buttons' actions, method values bound to it. Each action
// turns the taking (true) and letting go (false) of its button into presses and
// releases of the simulated keyboard, reading the bindings when it runs; A, B
// and C change meaning with the room, and C also opens and closes the chat line
// of the lobby and of the waiting screen.
#include "game/globals/globals.h"
#include "game/lobby/chat_line.h"
#include "game/settings/touch.h"

using namespace kwl;
using game::global;

namespace {

using game::room::room_lobby;
using game::room::room_menu;
using game::room::room_waiting;
using game::object::obj_lobby;
using game::object::obj_menu_waiting;
constexpr int kKeyEnter = 13;

// The chat owner of the lobby or of the waiting screen.
struct ChatOwner : View {
  using View::View;
  Field<"chatMode"> chatMode{*this};
  Field<"chatMsg"> chatMsg{*this};
  Field<"state"> state{*this};
};

// The argument of an action: a missing one counts as false.
bool Pressed(int argc, RValue** args) { return argc > 0 && Value::Of(*args[0]).truthy(); }

// The binding goes to the simulated keyboard as the number every other reader
// of a binding takes from it (a key code's text included), so that whatever the
// settings load accepts presses a key here too.
void Key(Num key, bool down) { Call(down ? kFn<"keyboard_key_press"> : kFn<"keyboard_key_release">, key); }

bool InRoom(int32_t room) { return Equal(builtin.room.value(), RoomRef(room)); }

bool LobbyGathering() {
  return instance_exists(ObjectRef(obj_lobby)) && ChatOwner(Place::Target(obj_lobby)).state == 0;
}

// Button C's chat: opening and closing the line on every chat owner.
void ToggleChat(int32_t object) {
  With(ObjectRef(object), [](CInstance* i) {
    game::lobby::chat::PressEnter(ChatOwner(i));
    return true;
  });
}

}  // namespace

// ---- The actions --------------------------------------------------------------------------

#define TOUCH_ACTION(name) RValue* name(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)

// A: Enter in the menu, else the jump binding.
TOUCH_ACTION(kwl_Script_anon_40_803_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  Key(InRoom(room_menu) ? Num(kKeyEnter) : global.KeyA.num(), Pressed(argc, args));
  return result;
}

// B: up in the menu; in the lobby the back binding while it gathers, else left.
TOUCH_ACTION(kwl_Script_anon_40_1125_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  Num key = global.KeyB;
  if (InRoom(room_menu)) {
    key = global.KeyUp;
  } else if (InRoom(room_lobby)) {
    key = LobbyGathering() ? global.KeyB.num() : global.KeyLeft.num();
  }
  Key(key, Pressed(argc, args));
  return result;
}

// C: down in the menu; the chat in the gathering lobby and the waiting room;
// right in the lobby's other states; else the third ability binding.
TOUCH_ACTION(kwl_Script_anon_40_1763_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  const bool pressed = Pressed(argc, args);
  if (InRoom(room_menu)) {
    Key(global.KeyDown.num(), pressed);
  } else if (InRoom(room_lobby)) {
    if (!LobbyGathering()) {
      Key(global.KeyRight.num(), pressed);
    } else if (pressed) {
      ToggleChat(obj_lobby);
    }
  } else if (InRoom(room_waiting)) {
    if (pressed) ToggleChat(obj_menu_waiting);
  } else {
    Key(global.KeyC.num(), pressed);
  }
  return result;
}

TOUCH_ACTION(kwl_Script_anon_40_4686_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  Key(global.KeyEm1.num(), Pressed(argc, args));
  return result;
}

TOUCH_ACTION(kwl_Script_anon_40_4819_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  Key(global.KeyEm2.num(), Pressed(argc, args));
  return result;
}

TOUCH_ACTION(kwl_Script_anon_40_4952_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  Key(global.KeyEm3.num(), Pressed(argc, args));
  return result;
}

TOUCH_ACTION(kwl_Script_anon_40_5085_40_scr_controls_init_touch_40_scr_controls_init_touch) {
  Frame frame(__func__, self, other);
  Key(global.KeyIdle.num(), Pressed(argc, args));
  return result;
}

// G: the player list by toggling; the argument is not read.
RValue* kwl_Script_anon_40_5238_40_scr_controls_init_touch_40_scr_controls_init_touch(CInstance* self, CInstance* other,
                                                                                      RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const game::settings::TouchState t(self);
  t.gToggle = !t.gToggle;
  Key(global.KeyPList.num(), static_cast<bool>(t.gToggle));
  return result;
}

#undef TOUCH_ACTION

// ---- The set-up ---------------------------------------------------------------------------

RValue* kwl_Script_scr_controls_init_touch(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  const game::settings::TouchState t(self);
  QkObjectBase* bound = reinterpret_cast<QkObjectBase*>(self);
  t.kbdTimer = 0;
  t.dpadX = 68;
  t.dpadY = 187;
  // Default centres, scales and opacities kept on the instance (the live
  // layout is obj_config's).
  const double defaults[8][2] = {{378, 221}, {416, 171}, {452, 221}, {464, 48},
                                 {464, 80},  {464, 112}, {14, 14},   {14, 14}};
  for (int b = 1; b <= 8; ++b) {
    const game::settings::TouchLayout::Control c = t.Of(b);
    c.x.Set(Value(defaults[b - 1][0]));
    c.y.Set(Value(defaults[b - 1][1]));
    c.scale.Set(Value(1));
    c.opacity.Set(Value(0.5));
  }
  t.jTouchId = -1;
  t.jDir = 0;
  t.jScale = 1;
  t.jOpacity = 0.5;
  t.jUse = false;
  t.bUse = true;
  t.ATouchId = -1;
  t.BTouchId = -1;
  t.CTouchId = -1;
  t.DTouchId = -1;
  t.ETouchId = -1;
  t.FTouchId = -1;
  t.GTouchId = -1;
  t.WTouchId = -1;
  t.APressed = MethodOf(kwl_Script_anon_40_803_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.BPressed = MethodOf(kwl_Script_anon_40_1125_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.CPressed = MethodOf(kwl_Script_anon_40_1763_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.DPressed = MethodOf(kwl_Script_anon_40_4686_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.EPressed = MethodOf(kwl_Script_anon_40_4819_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.FPressed = MethodOf(kwl_Script_anon_40_4952_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.WPressed = MethodOf(kwl_Script_anon_40_5085_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  t.gToggle = false;
  t.GPressed = MethodOf(kwl_Script_anon_40_5238_40_scr_controls_init_touch_40_scr_controls_init_touch, bound);
  return result;
}

// The script file's top-level code: the script as a method under its name.
RValue* kwl_GlobalScript_scr_controls_init_touch(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value method = MethodOf(kwl_Script_scr_controls_init_touch, object);
  Place::Object(object).Set(kVar<"scr_controls_init_touch">, &method);
  return result;
}
