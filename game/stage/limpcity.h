// LimpCity's swinging chains and electric circuits: the links the eyes hang
// from, and the circuits the server switches on and off (message 51); the eye
// terminals that ask the server for a camera eye's view (message 90) and the
// camera eyes, granted and released by the server (message 50).
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_limpcity_echain1;
using game::object::obj_limpcity_eyeA;
using game::object::obj_limpcity_eyeB;
using game::object::obj_limpcity_eyechain;
using game::object::obj_limpcity_eyechain2;
}  // namespace object

struct ChainLink : kwl::View {
  using View::View;
  Field<"oX"> oX{*this};
  Field<"oY"> oY{*this};
  Field<"sid"> sid{*this};
  Field<"tid"> tid{*this};
  Field<"range"> range{*this};
  Field<"delay"> delay{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"sprite_width"> sprite_width{*this};
  Field<"sprite_height"> sprite_height{*this};
};

struct Circuit : kwl::View {
  using View::View;
  Field<"active"> active{*this};
  Field<"depth"> depth{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
};

struct Eye : kwl::View {
  using View::View;
  Field<"used"> used{*this};
  Field<"useID"> useID{*this};
  Field<"requested"> requested{*this};
  Field<"charge"> charge{*this};
  Field<"over"> over{*this};
  Field<"offset"> offset{*this};
  Field<"oX"> oX{*this};
  Field<"oY"> oY{*this};
  Field<"delay"> delay{*this};
  Field<"tid"> tid{*this};
  Field<"nid"> nid{*this};
  Field<"target1"> target1{*this};
  Field<"target2"> target2{*this};
  Field<"angle_timer"> angle_timer{*this};
  Field<"angle"> angle{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_angle"> image_angle{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"sprite_index"> sprite_index{*this};
};

// Message 51: every circuit on (1) or off (anything else).
MatchResult OnCircuits(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);
// Message 50: a terminal and its camera eye taken or released.
MatchResult OnEyeCamera(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
