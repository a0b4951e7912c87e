// obj_blackring_spawner: a marker where the server may place a black ring; the
// rings of a map are numbered by the markers' order among its instances.
#include "game/stage/stage.h"

using namespace kwl;

void kwl_Object_obj_blackring_spawner_Create_0(CInstance* selfInstance, CInstance* other) {
  using namespace game::stage;
  Frame frame(__func__, selfInstance, other);
  BlackRing(selfInstance).depth = -1;
}
