// obj_pet_dadol: the doll pet (pet number 3). It follows its owner as the
// other pets do, but is drawn as four loose pieces (tail, body, legs, arms)
// that trail behind it in proportion to how far it still lags behind its
// resting point, with its own sprite on top; all in the owner's pet colours.
#include "game/pets/pets.h"

using namespace kwl;
using namespace game::pets;

namespace {

constexpr Follow kDadol{0.25, 0.25, 500, 4};
constexpr int kDadolKey = 3;
// The parts sprite: frame 1 the body, 2 the arms, 3 the legs, 4 the tail.
using game::sprite::spr_pet_dadol_parts;
constexpr double kBehind = 32;

struct Dadol : Pet {
  using Pet::Pet;
  Field<"bodyX"> bodyX{*this};
  Field<"bodyY"> bodyY{*this};
  Field<"armsX"> armsX{*this};
  Field<"armsY"> armsY{*this};
  Field<"legsX"> legsX{*this};
  Field<"legsY"> legsY{*this};
  Field<"tailX"> tailX{*this};
  Field<"tailY"> tailY{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"image_angle"> image_angle{*this};
};

void DrawPiece(const Dadol& self, int frame, Num px, Num py) {
  Call(kFn<"draw_sprite_ext">, SpriteRef(spr_pet_dadol_parts), frame, px, py, self.image_xscale.value(),
       self.image_yscale.value(), self.image_angle.value(), self.image_blend.value(), self.image_alpha.value());
}

}  // namespace

void kwl_Object_obj_pet_dadol_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Dadol self(selfInstance);
  const Value x = self.x.value(), y = self.y.value();
  self.bodyX = x;
  self.bodyY = y;
  self.armsX = x;
  self.armsY = y;
  self.legsX = x;
  self.legsY = y;
  self.tailX = x;
  self.tailY = y;
  Create(self);
}

void kwl_Object_obj_pet_dadol_Step_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Step(Pet(self));
}

// It looks for its owner once more after the step.
void kwl_Object_obj_pet_dadol_Step_2(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  if (!instance_exists(Pet(self).target.value())) Call(kFn<"instance_destroy">);
}

void kwl_Object_obj_pet_dadol_Draw_76(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Pet self(selfInstance);
  if (!PreDrawFace(self)) return;
  PreDrawAlpha(self);
  PreDrawFollow(self, kDadol);
}

void kwl_Object_obj_pet_dadol_Draw_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Dadol self(selfInstance);
  if (!instance_exists(self.target.value())) {
    Call(kFn<"instance_destroy">);
    return;
  }
  const Owner owner = OwnerOf(self);
  // How far the pet still lags behind its resting point.
  const Num dx = owner.x - self.x - owner.image_xscale * kBehind;
  const Num dy = owner.y - self.y;
  self.bodyX = self.x - dx * 0.15;
  self.bodyY = self.y - dy * 0.15;
  self.armsX = self.bodyX - dx * 0.11;
  self.armsY = self.bodyY - dy * 0.11;
  self.legsX = self.bodyX - dx * 0.11;
  self.legsY = self.bodyY - dy * 0.11;
  self.tailX = self.bodyX - dx * 0.1;
  self.tailY = self.bodyY - dy * 0.1;
  SwapToOwnersColours(self, kDadolKey);
  DrawPiece(self, 4, self.tailX.num(), self.tailY.num());
  DrawPiece(self, 1, self.bodyX.num(), self.bodyY.num());
  DrawPiece(self, 3, self.legsX.num(), self.legsY.num());
  DrawPiece(self, 2, self.armsX.num(), self.armsY.num());
  Call(kFn<"draw_self">);
  Call(kFn<"shader_reset">);
}
