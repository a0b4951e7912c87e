// obj_ring_spawner: a ring spawn point; the spawn points of a map number
// themselves in creation order.
#include "game/globals/globals.h"
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

struct Spawner : View {
  using View::View;
  Field<"iid"> iid{*this};
  Field<"depth"> depth{*this};
};

}  // namespace

void kwl_Object_obj_ring_spawner_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Spawner self(selfInstance);
  self.iid = game::global.ringId.value();
  game::global.ringId += 1;
  self.depth = -1;
}
