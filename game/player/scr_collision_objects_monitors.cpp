// Speed monitors (step 6 of the pass after the move): the kinda-fair map's
// monitors break on a touch while attacking, jumping or spinning (which of these
// count depends on the character), in two special states, or at any time while
// boosting; an invisible killer breaks none but by boosting. The break is marked
// at once and sent to the server, so a monitor is never sent twice.
#include "game/net/net.h"
#include "game/player/scr_collision_objects.h"

using namespace kwl;

namespace game {

namespace {

struct Monitor : View {
  using View::View;
  Field<"isBroken"> isBroken{*this};
  Field<"image_index"> image_index{*this};
  Field<"nid"> nid{*this};
};

bool Breaks() {
  const Contact player(ThePlayer());
  const Num c = global.character;
  bool breaks = false;
  if (player.isAttacking && (c == 0 || c == 4 || c == 2 || c == 3 || c == 6)) breaks = true;
  if (c == 4 && player.state == 15) breaks = true;
  if (player.isJumping || (player.state == 4 && c == 4)) breaks = true;
  if (player.isSpinning) breaks = true;
  if (player.state == 15 && c == 6) breaks = true;
  if (global.character == 0 && player.invisTimer > 0) breaks = false;
  return breaks;
}

}  // namespace

void SpeedMonitorStep(const Contact& self) {
  const Value found = Call(kFn<"collision_rectangle">, self.x - 6, self.y - 20, self.x + 6, self.y + 20,
                           ObjectRef(contact::obj_kaf_speedboobster), false, true);
  if (IsNoone(found) || !Carries(found, "isBroken")) return;
  const Monitor monitor(Place::Of(found));
  if (monitor.isBroken || !(monitor.image_index == 0)) return;
  if (!Breaks() && !self.isBoosting) return;
  monitor.isBroken = true;
  const Value b = cpacket_tcp(contact::kMonitorBroken);
  BufferWrite(b, buf::kU8, monitor.nid.value());
  BufferWrite(b, buf::kBool, false);
  send_server_tcp(b);
}

}  // namespace game
