// The exeller's own share of the killers: its ability (a dash attack and two
// clones asked of the server) and the clone object, which the server's clone
// message (69) makes and removes on every client.
#pragma once

#include "game/killers/killer.h"

namespace game::killer {

using game::object::obj_exeller_clone;
constexpr int kMsgPlaceClone = 86, kMsgUseClone = 87;

}  // namespace game::killer

namespace game {

// A clone as its events and the clone message see it.
struct ExellerClone : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"nid"> nid{*this};
  Field<"pname"> pname{*this};
  Field<"pindex"> pindex{*this};
  Field<"nicknameWidth"> nicknameWidth{*this};
  Field<"target"> target{*this};
  Field<"depth"> depth{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"sprite_index"> sprite_index{*this};
};

}  // namespace game

RValue* kwl_Script_scr_exeller_special(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args);
RValue* kwl_GlobalScript_scr_exeller_special(CInstance* self, CInstance* other, RValue* result, int argc,
                                             RValue** args);

void kwl_Object_obj_exeller_clone_Create_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_clone_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_clone_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_clone_Draw_0(CInstance* self, CInstance* other);
void kwl_Object_obj_exeller_clone_Draw_64(CInstance* self, CInstance* other);
