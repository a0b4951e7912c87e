// The three shaders signed-distance-field text draws with ("__qk_sdf_shader",
// "__qk_sdf_effect_shader", "__qk_sdf_blur_shader"), for data files with SDF fonts.
#pragma once

namespace orvbuild {

class GameFileBuilder;

// Adds them at first, first + 1 and first + 2.
void AddSDFShaders(GameFileBuilder& game, int first);

}  // namespace orvbuild
