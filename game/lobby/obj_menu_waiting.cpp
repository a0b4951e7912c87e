// obj_menu_waiting: the controller of the waiting screen. The pending state
// fills its roster and clock; here the player leaves (the back key or a click
// on the leave button) and types chat lines: T opens the line, Enter opens and
// closes it, and closing a line with text sends it or runs a mute command.
#include "game/lobby/chat_line.h"
#include "game/lobby/waiting.h"

using namespace kwl;

namespace game::waiting {

namespace {

constexpr int kChatLength = 36;
constexpr int kMouseAny = -1;

struct Mouse : View {
  Mouse() : View(Place::Builtins()) {}
  Field<"mouse_x"> mouse_x{*this};
  Field<"mouse_y"> mouse_y{*this};
};
const Mouse mouse;

// The leave button shares its place with the connecting room's cancel button;
// a click there leaves even while the chat line or a selector is open.
bool LeaveClicked() {
  const bool inside = mouse.mouse_x >= 223 && mouse.mouse_x <= 255 && mouse.mouse_y >= 153 && mouse.mouse_y <= 169;
  return inside && Call(kFn<"mouse_check_button_pressed">, kMouseAny).truthy();
}

// The chat keys are the screen's only while no selector is open and no minigame runs.
bool ChatKeysFree(const Waiting& self) { return !self.voteKick && !obj_minigame.ingame; }

}  // namespace

}  // namespace game::waiting

void kwl_Object_obj_menu_waiting_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Waiting self(selfInstance);
  self.sprite_index = SpriteRef(game::sprite::spr_waiting_screen);
  self.draw_clock = false;
  self.time_minutes = 0;
  self.time_seconds = 0;
  self.clockAngle = 0;
  self.timeFrame = 0;
  self.players = Call(kFn<"ds_map_create">);
  self.chat = Call(kFn<"array_create">, 0);
  self.chatMsg = "";
  self.chatMode = false;
  self.voteKick = false;
}

void kwl_Object_obj_menu_waiting_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Waiting self(selfInstance);
  if ((!self.voteKick && !self.chatMode && keyboard_check_pressed(global.KeyB)) || LeaveClicked()) net_reset();
  if (obj_minigame.show && self.chatMode) game::lobby::chat::FollowTyping(self, kChatLength);
}

void kwl_Object_obj_menu_waiting_KeyPress_84(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Waiting self(selfInstance);
  if (!ChatKeysFree(self)) return;
  game::lobby::chat::PressT(self);
}

void kwl_Object_obj_menu_waiting_KeyPress_13(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  const Waiting self(selfInstance);
  if (!ChatKeysFree(self)) return;
  game::lobby::chat::PressEnter(self);
}

void kwl_Object_obj_menu_waiting_CleanUp_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::waiting;
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"ds_map_destroy">, Waiting(selfInstance).players.value());
}
