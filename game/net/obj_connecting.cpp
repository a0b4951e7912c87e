// obj_connecting: the connecting room's object. It starts the connection a few
// steps after the room opens and offers a way back (the confirm key or a click
// on the cancel button).
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

struct Connecting : View {
  using View::View;
  Field<"alarm"> alarm{*this};
};

struct Mouse : View {
  Mouse() : View(Place::Builtins()) {}
  Field<"mouse_x"> mouse_x{*this};
  Field<"mouse_y"> mouse_y{*this};
};
const Mouse mouse;

constexpr int kMouseAny = -1;

}  // namespace

// Whether the cancel key was pressed or the cancel button clicked in this step
// (the connecting and the error room share the button's place).
bool CancelPressed() {
  if (keyboard_check_pressed(global.KeyA)) return true;
  const bool inside = mouse.mouse_x >= 223 && mouse.mouse_x <= 255 && mouse.mouse_y >= 153 && mouse.mouse_y <= 169;
  return inside && Call(kFn<"mouse_check_button_pressed">, kMouseAny).truthy();
}

}  // namespace game

void kwl_Object_obj_connecting_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"keyboard_virtual_hide">);
  game::Connecting(self).alarm[0] = Value(10);
}

void kwl_Object_obj_connecting_Alarm_0(CInstance* self, CInstance* other) {
  using namespace game;
  Frame frame(__func__, self, other);
  With(ObjectRef(object::obj_netclient), [&](CInstance* instance) {
    const NetClient client(instance);
    if (!CallExtension(quelnet_connect, client.ip.value(), client.port.value()).truthy()) {
      global.errorCode = 0;
      Call(kFn<"room_goto">, RoomRef(room::room_message));
      return false;
    }
    return true;
  });
}

void kwl_Object_obj_connecting_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  if (game::CancelPressed()) game::net_reset();
}
