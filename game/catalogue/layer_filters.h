// The filters that rooms start some of their layers with: the shaders that draw
// them, their descriptions (parameters and starting values) and the layers they
// sit on. The game's code changes the parameters (NotPerfect's exit look).
#pragma once

#include <string>
#include <vector>

#include "tools/builder/builder.h"

namespace orvgame {

// The filters' shaders' names, in the order AddLayerFilters adds them.
std::vector<std::string> LayerFilterShaderNames();
// Adds the filters' shaders from index `first_shader` on (drawn with `vertex`)
// and their descriptions.
void AddLayerFilters(orvbuild::GameFileBuilder& builder, int first_shader, const char* vertex);
// Gives the layer its filter and starting values, when a room starts it with one.
void AttachLayerFilter(const std::string& room, orvbuild::Layer& layer);

}  // namespace orvgame
