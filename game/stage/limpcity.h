// LimpCity's swinging chains and electric circuits: the links the eyes hang
// from, and the circuits the server switches on and off (message 51).
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
constexpr int32_t obj_limpcity_echain1 = 124;
constexpr int32_t obj_limpcity_eyechain = 128;
constexpr int32_t obj_limpcity_eyechain2 = 129;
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

// Message 51: every circuit on (1) or off (anything else).
MatchResult OnCircuits(const NetClient& self, const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
