// obj_vv_barrel, obj_vv_barrel2: VolcanoValley's barrels. They only move onto
// the room layer "Bochki", drawn between the level's two tile layers.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

struct Barrel : View {
  using View::View;
  Field<"layer"> layer{*this};
};

void OntoBarrelLayer(CInstance* instance) { Barrel(instance).layer = Call(kFn<"layer_get_id">, "Bochki"); }

}  // namespace

void kwl_Object_obj_vv_barrel_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  OntoBarrelLayer(selfInstance);
}

void kwl_Object_obj_vv_barrel2_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  OntoBarrelLayer(selfInstance);
}
