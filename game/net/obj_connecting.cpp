// obj_connecting: the connecting room's object. It starts the connection a few
// steps after the room opens and offers a way back (the confirm key, Escape or a
// click on the cancel button). When the network extension is not there to
// connect at all, the console says where it was looked for.
#include "game/hud/key_hints.h"
#include "game/net/net.h"

using namespace kwl;

namespace game {

namespace {

struct Connecting : View {
  using View::View;
  Field<"alarm"> alarm{*this};
};

struct Runner : View {
  Runner() : View(Place::Builtins()) {}
  Field<"mouse_x"> mouse_x{*this};
  Field<"mouse_y"> mouse_y{*this};
  Field<"working_directory"> working_directory{*this};  // where the data file and its extensions lie
};
const Runner runner;

constexpr int kMouseAny = -1;
constexpr int kKeyEscape = 27;

}  // namespace

// Whether the cancel key was pressed or the cancel button clicked in this step
// (the connecting and the error room share the button's place).
bool CancelPressed() {
  if (keyboard_check_pressed(global.KeyA)) return true;
  const bool inside = runner.mouse_x >= 223 && runner.mouse_x <= 255 && runner.mouse_y >= 153 && runner.mouse_y <= 169;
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
      // Without the extension beside the data file no address would do: the
      // error room's picture names it, and the console says where it was
      // looked for (a message box would take the keyboard from the game).
      const Value extension = Call(kFn<"string">, "{0}quelnet.so", runner.working_directory.value());
      if (!Call(kFn<"file_exists">, extension).truthy()) {
        Call(kFn<"show_debug_message">,
             Call(kFn<"string">, "The network extension quelnet.so is missing: the game looked for it "
                                 "at {0}. Put it beside the game's data file.",
                  extension));
      }
      global.errorCode = 0;
      Call(kFn<"room_goto">, RoomRef(room::room_message));
      return false;
    }
    return true;
  });
}

void kwl_Object_obj_connecting_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  // Escape goes back here too, as it does on every menu page.
  if (game::CancelPressed() || keyboard_check_pressed(game::kKeyEscape)) game::net_reset();
}

// The picture, then the hint naming the keys that go back now, above the
// Cancel button.
void kwl_Object_obj_connecting_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"draw_self">);
  game::hud::DrawKeyHint("press {a} or escape, or click cancel, to go back", 240, 140, game::hud::HintAlign::kCentre);
}
