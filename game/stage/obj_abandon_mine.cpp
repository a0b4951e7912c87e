// obj_abandon_mine: TortureCave's mine overlay, drawn in the GUI pass only. It
// stays clear until the last minute of the match, then fades in over a little
// more than that minute; it is clear whenever the server is not ready.
#include "game/globals/globals.h"
#include "game/net/net.h"
#include "game/stage/torturecave.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kFadeIn = 0.0002666666666666667;  // 1/3750 per frame

struct Overlay : View {
  using View::View;
  Field<"image_alpha"> image_alpha{*this};
};

struct Clock : View {
  Clock() : View(Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
};

}  // namespace

}  // namespace game::stage

// Nothing in the room: the overlay is the GUI pass's.
void kwl_Object_obj_abandon_mine_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
}

void kwl_Object_obj_abandon_mine_Draw_64(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Overlay self(selfInstance);
  if (Clock().timeMinutes > 0) {
    self.image_alpha = 0;
  } else if (obj_netclient.isServerReady) {
    if (self.image_alpha < 1) self.image_alpha += kFadeIn;
  } else {
    self.image_alpha = 0;
  }
  Call(kFn<"draw_self">);
}
