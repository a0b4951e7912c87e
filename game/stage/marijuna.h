// Marijuna's stage objects: the crystals and the controller that swaps the
// local player's controls, the judger statues and their bolts, the lava
// platforms the server moves and the floating platforms; their views and
// indices, and the server's unreliable message that moves the lava platforms.
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_marijuna_crystal;
using game::object::obj_marijuna_guko;
using game::object::obj_marijuna_judger;
using game::object::obj_marijuna_judgerpor;
using game::object::obj_marijuna_platform;
using game::object::obj_marijuna_crystalcontroller;
using game::object::obj_marjiuna_static;
using game::object::obj_marijuna_lavaplatform;
}  // namespace object

struct Crystal : kwl::View {
  using View::View;
  Field<"activated"> activated{*this};
  Field<"fade"> fade{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct CrystalController : kwl::View {
  using View::View;
  Field<"point"> point{*this};
  Field<"scale"> scale{*this};
  Field<"radius"> radius{*this};
  Field<"posX"> posX{*this};
  Field<"posY"> posY{*this};
  Field<"size"> size{*this};
  Field<"acc"> acc{*this};
  Field<"left"> left{*this};
  Field<"right"> right{*this};
  Field<"up"> up{*this};
  Field<"down"> down{*this};
  Field<"swapControls"> swapControls{*this};
  Field<"depth"> depth{*this};
  Field<"alarm"> alarm{*this};
};

struct Judger : kwl::View {
  using View::View;
  Field<"state"> state{*this};
  Field<"timer"> timer{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
};

struct JudgerBolt : kwl::View {
  using View::View;
  Field<"dir"> dir{*this};
  Field<"vdir"> vdir{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_xscale"> image_xscale{*this};
};

struct LavaPlatform : kwl::View {
  using View::View;
  Field<"canStuck"> canStuck{*this};
  Field<"timer"> timer{*this};
  Field<"state"> state{*this};
  Field<"emitter"> emitter{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct FloatingPlatform : kwl::View {
  using View::View;
  Field<"sY"> sY{*this};
  Field<"y"> y{*this};
};

// Unreliable message 76, after its flag and id: every lava platform's state
// and height, carrying the local player who stands on one (ignored when the
// flag byte is set).
void MoveLavaPlatforms(const kwl::Value& buffer, const kwl::Value& flag);

}  // namespace game::stage
