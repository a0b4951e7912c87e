// The kick selectors' shared Draw (game/lobby/kick_selector.h).
#include "game/lobby/kick_selector.h"

using namespace kwl;

namespace game::lobby::kick {

namespace {

using game::sprite::spr_selection_marker;

struct Clock : View {
  Clock() : View(Place::Builtins()) {}
  Field<"current_time"> current_time{*this};
};

}  // namespace

void Draw(const Selector& self, const Selection& s) {
  // Accept is tested before Left and Right, so it acts on the selection passed in, not on a move
  // made in the same frame.
  if (s.chosen && keyboard_check_pressed(global.KeyA)) {
    const Value buffer = cpacket_tcp(self.packet.value());
    BufferWrite(buffer, buf::kU16, Record(Place::Of(s.selected)).nid.value());
    send_server_tcp(buffer);
    Call(kFn<"instance_destroy">);
    return;
  }
  if (s.chosen && keyboard_check_pressed(global.KeyB)) {
    Call(kFn<"instance_destroy">);
    return;
  }
  // Past this check count is at least 1, so the wrap below cannot set ind to -1.
  if (s.count <= 0) {
    Call(kFn<"instance_destroy">);
    return;
  }
  if (keyboard_check_pressed(global.KeyLeft)) self.ind -= 1;
  if (keyboard_check_pressed(global.KeyRight)) self.ind += 1;
  // With three players, Left from 0 wraps to 2 and Right from 2 wraps to 0.
  if (self.ind < 0) {
    self.ind = s.count - 1;
  } else if (self.ind >= s.count) {
    self.ind = 0;
  }
  // The marker's frame advances every 300 ms; ind 2 puts it at x 200.
  Call(kFn<"draw_sprite">, SpriteRef(spr_selection_marker), Clock().current_time.num() / 300, 40 + 80 * self.ind,
       58);
}

}  // namespace game::lobby::kick
