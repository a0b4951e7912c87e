// obj_abandon_face: TortureCave's watching face, turned every step towards the
// local player (in single precision, as the game computes the direction).
#include "game/globals/globals.h"
#include "game/stage/torturecave.h"

using namespace kwl;

namespace game::stage {

namespace {

struct Face : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_angle"> image_angle{*this};
};

float Single(const Num& n) { return float(n.real()); }

}  // namespace

}  // namespace game::stage

void kwl_Object_obj_abandon_face_Step_0(CInstance* selfInstance, CInstance* other) {
  using namespace game;
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  const Value player = global.player.value();
  if (!instance_exists(player)) return;
  const Face self(selfInstance);
  const Face p(Place::Of(player));
  self.image_angle = point_direction(Single(self.x), Single(self.y), Single(p.x), Single(p.y));
}
