// Hill's weather and water: the controller that drifts the background and
// spawns the rain, the drops, the bobbing waves, and the water that slows the
// local player, splashes on the way in and out, and hurts while the server's
// lightning electrifies it (message 67, handled with the other hazards).
#pragma once

#include "game/stage/stage.h"

namespace game::stage {

namespace object {
using game::object::obj_ghz_rain;
using game::object::obj_ghz_controller;
using game::object::obj_ghz_water;
using game::object::obj_ghz_wave;
using game::object::obj_player_sensorBL;
using game::object::obj_player_sensorBR;
}  // namespace object

struct GhzController : kwl::View {
  using View::View;
  Field<"bgX"> bgX{*this};
  Field<"bgY"> bgY{*this};
  Field<"lay"> lay{*this};
  Field<"optimize"> optimize{*this};
};

struct GhzRain : kwl::View {
  using View::View;
  Field<"spd"> spd{*this};
  Field<"alarm"> alarm{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct GhzWater : kwl::View {
  using View::View;
  Field<"electro"> electro{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"bbox_top"> bbox_top{*this};
};

struct GhzWave : kwl::View {
  using View::View;
  Field<"sY"> sY{*this};
  Field<"y"> y{*this};
};

// What the water reads and keeps on the local player.
struct Bather : kwl::View {
  using View::View;
  Field<"id"> id{*this};
  Field<"x"> x{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"inWater"> inWater{*this};
};

}  // namespace game::stage
