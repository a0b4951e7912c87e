/*
 * Joins two tables by filter name: one defines each filter's shader, description and starting
 * values, the other says which layer of which room starts with it. AddLayerFilters writes the
 * definitions into the game file, and AttachLayerFilter marks a single layer with its filter's
 * name and values. A new filter needs an entry in the first table, and a row in the second for
 * each layer that starts with it.
 */
#include "game/catalogue/layer_filters.h"

#include <vector>

namespace orvgame {

namespace {

struct Filter {
  const char* name;
  const char* fragment;
  const char* description;  // JSON: kind, parameters and their defaults
  // One entry per float, so a four-element parameter repeats its name four times, in element
  // order.
  std::vector<orvbuild::LayerEffectValue> start;
};

// g_TintCol multiplies every colour (the backdrop turns red in the exit look).
const char* const kTintFragment =
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform sampler2D kw_BaseTexture;\n"
    "uniform vec4 g_TintCol;\n"
    "void main() {\n  gl_FragColor = g_TintCol * v_vColour * texture2D(kw_BaseTexture, v_vTexcoord);\n}\n";
// g_Intensity (0 to 1) turns the colours towards a dark red of their brightness.
const char* const kRedFragment =
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform sampler2D kw_BaseTexture;\n"
    "uniform float g_Intensity;\n"
    "void main() {\n  vec4 c = v_vColour * texture2D(kw_BaseTexture, v_vTexcoord);\n"
    "  float l = dot(c.rgb, vec3(0.299, 0.587, 0.114));\n"
    "  gl_FragColor = vec4(mix(c.rgb, vec3(l, 0.15 * l, 0.1 * l), clamp(g_Intensity, 0.0, 1.0)), c.a);\n}\n";

const std::vector<Filter>& Filters() {
  // The starting values repeat the JSON defaults and leave colours unchanged: a tint of 1
  // multiplies by one, an intensity of 0 mixes in no red. At intensity 0.5, white becomes (1,
  // 0.575, 0.55).
  static const std::vector<Filter> filters = {
      {"_filter_tint", kTintFragment,
       R"({"name": "_filter_tint", "type": "filter", "parameters": [)"
       R"({"name": "g_TintCol", "type": "float", "elements": 4, "default": [1, 1, 1, 1]}]})",
       {{"g_TintCol", 1}, {"g_TintCol", 1}, {"g_TintCol", 1}, {"g_TintCol", 1}}},
      {"_filter_red", kRedFragment,
       R"({"name": "_filter_red", "type": "filter", "parameters": [)"
       R"({"name": "g_Intensity", "type": "float", "elements": 1, "default": 0}]})",
       {{"g_Intensity", 0}}},
  };
  return filters;
}

struct Placed {
  const char* room;
  const char* layer;
  const char* filter;
};
// The filter must be spelled as in Filters(); a name without a match leaves the layer unfiltered,
// with no error.
const Placed kPlaced[] = {
    {"room_notperfect", "Background", "_filter_tint"},
    {"room_notperfect", "ShadowTiles", "_filter_red"},
    {"room_notperfect", "Tiles", "_filter_red"},
};

}  // namespace

std::vector<std::string> LayerFilterShaderNames() {
  // The runtime draws a filter with the shader "<filter>_shader".
  std::vector<std::string> names;
  for (const Filter& f : Filters()) names.push_back(std::string(f.name) + "_shader");
  return names;
}

void AddLayerFilters(orvbuild::GameFileBuilder& b, int first_shader, const char* vertex) {
  int index = first_shader;
  const std::vector<std::string> names = LayerFilterShaderNames();
  for (size_t i = 0; i < Filters().size(); ++i) {
    // names[i] belongs to Filters()[i] as both follow the table's order; with first_shader 10 the
    // tint shader gets 10 and the red one 11.
    b.add_shader(index++, names[i], vertex, Filters()[i].fragment);
    b.add_effect_description(Filters()[i].name, Filters()[i].description);
  }
}

void AttachLayerFilter(const std::string& room, orvbuild::Layer& layer) {
  for (const Placed& p : kPlaced) {
    if (room != p.room || layer.name != p.layer) continue;
    for (const Filter& f : Filters()) {
      // Wrapping one side in std::string compares the characters; two plain pointers would compare
      // addresses.
      if (std::string(f.name) != p.filter) continue;
      layer.effect_enabled = true;
      layer.effect_type = f.name;
      layer.effect_values = f.start;
    }
  }
}

}  // namespace orvgame
