// obj_exetior_indicator: the survivor pointer of exetior (and exeller) on the
// GUI layer. It shows while its showTimer runs, which the ring summon and the
// clone swap set; its Create event gives it its starting values.
#include "game/killers/killer.h"

using namespace kwl;

namespace {

struct Indicator : View {
  using View::View;
  Field<"target"> target{*this};
  Field<"depth"> depth{*this};
  Field<"redRings"> redRings{*this};
  Field<"spring"> spring{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"showTimer"> showTimer{*this};
};

}  // namespace

void kwl_Object_obj_exetior_indicator_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Indicator self(selfInstance);
  self.target = -4;
  self.depth = -200;
  self.redRings = false;
  self.spring = false;
  self.sprX = 0;
  self.sprY = 0;
  self.image_alpha = 0.7;
  self.showTimer = 0;
}
