// obj_message: the error room's message, placed in that room. It shows the
// picture of the failure's code (its sprite holds one per code) with the key
// hint over its OK button, ends what is left of the connection and stops the
// music; the confirm key or a click on its OK button starts the game afresh,
// which brings the player back to the menu.
#include "game/hud/key_hints.h"
#include "game/net/net.h"

using namespace kwl;

namespace {

struct Message : View {
  using View::View;
  Field<"image_index"> image_index{*this};
};

const Script scr_stop_music("kwl_Script_scr_stop_music");

}  // namespace

void kwl_Object_obj_message_Create_0(CInstance* self, CInstance* other) {
  using namespace game;
  Frame frame(__func__, self, other);
  Message(self).image_index = global.errorCode.value();
  instance_destroy(ObjectRef(object::obj_netclient));
  scr_stop_music();
}

void kwl_Object_obj_message_Step_0(CInstance* self, CInstance* other) {
  using namespace game;
  Frame frame(__func__, self, other);
  // The OK button stands where the connecting room's cancel button does.
  if (!CancelPressed()) return;
  global.errorCode = -1;
  net_reset();
}

// The picture, then the hint naming the confirm key bound now, above the OK
// button (223, 153).
void kwl_Object_obj_message_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Call(kFn<"draw_self">);
  game::hud::DrawKeyHint("press {a} or click ok to go back to the menu", 240, 140, game::hud::HintAlign::kCentre);
}
