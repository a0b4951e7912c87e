#include "tools/builder/sdf_shaders.h"

#include "tools/builder/builder.h"

namespace orvbuild {

namespace {

const char* const kVertex =
    "attribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform mat4 kw_Matrices[5];\n"
    "void main() {\n  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);\n  v_vColour = in_Colour;\n"
    "  v_vTexcoord = in_TextureCoord;\n}\n";

// What the runtime sends: every threshold is a sampled alpha (the texture holds
// 0.5 on the edge and changes by 1 / (2 spread) a texel, larger inside);
// kw_SDF_Dist_UV is the texture's size times 0.4 / spread, so that the
// texture-coordinate change across one pixel times it is the alpha change
// across about one pixel: the width of the smoothed edge.
#define ORV_SDF_COMMON                                                                    \
  "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\n"                                  \
  "uniform sampler2D kw_BaseTexture;\n"                                                   \
  "float Alpha() { return texture2D(kw_BaseTexture, v_vTexcoord).a; }\n"                  \
  "float Edge(float threshold, float width, float a) {\n"                                 \
  "  return smoothstep(threshold - width, threshold + width, a);\n}\n"

#define ORV_SDF_WIDTH                                                                     \
  "uniform vec2 kw_SDF_Dist_UV;\n"                                                        \
  "float Width() { return max(length(fwidth(v_vTexcoord) * kw_SDF_Dist_UV), 0.0001); }\n"

const char* const kPlain = ORV_SDF_COMMON ORV_SDF_WIDTH
    "void main() {\n"
    "  float a = Edge(0.5, Width(), Alpha());\n"
    "  gl_FragColor = vec4(v_vColour.rgb, v_vColour.a * a);\n}\n";

const char* const kEffect = ORV_SDF_COMMON ORV_SDF_WIDTH
    "uniform float kw_SDF_DrawGlow;\nuniform vec2 kw_SDF_Glow_MinMax;\nuniform vec4 kw_SDF_Glow_Col;\n"
    "uniform float kw_SDF_DrawOutline;\nuniform float kw_SDF_Outline_Thresh;\nuniform vec4 kw_SDF_Outline_Col;\n"
    "uniform float kw_SDF_Core_Thresh;\nuniform vec4 kw_SDF_Core_Col;\n"
    "void main() {\n"
    "  float a = Alpha();\n"
    "  float w = Width();\n"
    "  vec4 c = vec4(0.0);\n"
    "  if (kw_SDF_DrawGlow > 0.5) {\n"
    "    float g = smoothstep(kw_SDF_Glow_MinMax.x, max(kw_SDF_Glow_MinMax.y, kw_SDF_Glow_MinMax.x + w), a);\n"
    "    c = vec4(kw_SDF_Glow_Col.rgb, kw_SDF_Glow_Col.a * g);\n"
    "  }\n"
    "  if (kw_SDF_DrawOutline > 0.5) c = mix(c, kw_SDF_Outline_Col, Edge(kw_SDF_Outline_Thresh, w, a));\n"
    "  vec4 core = vec4(kw_SDF_Core_Col.rgb * v_vColour.rgb, kw_SDF_Core_Col.a);\n"
    "  c = mix(c, core, Edge(kw_SDF_Core_Thresh, w, a));\n"
    "  gl_FragColor = vec4(c.rgb, c.a * v_vColour.a);\n}\n";

// The shadow rises from the outer threshold to the inner one.
const char* const kBlur = ORV_SDF_COMMON
    "uniform vec2 kw_SDF_Blur_MinMax;\nuniform vec4 kw_SDF_Blur_Col;\n"
    "void main() {\n"
    "  float low = kw_SDF_Blur_MinMax.x;\n"
    "  float a = smoothstep(low, max(kw_SDF_Blur_MinMax.y, low + 0.0001), Alpha());\n"
    "  gl_FragColor = vec4(kw_SDF_Blur_Col.rgb, kw_SDF_Blur_Col.a * a * v_vColour.a);\n}\n";

#undef ORV_SDF_WIDTH
#undef ORV_SDF_COMMON

}  // namespace

void AddSDFShaders(GameFileBuilder& game, int first) {
  game.add_shader(first, "__qk_sdf_shader", kVertex, kPlain);
  game.add_shader(first + 1, "__qk_sdf_effect_shader", kVertex, kEffect);
  game.add_shader(first + 2, "__qk_sdf_blur_shader", kVertex, kBlur);
}

}  // namespace orvbuild
