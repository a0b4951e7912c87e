#include "tools/builder/sdf_shaders.h"

#include "tools/builder/builder.h"

namespace orvbuild {

namespace {

const char* const kVertex =
    "attribute vec3 in_Position;\nattribute vec4 in_Colour;\nattribute vec2 in_TextureCoord;\n"
    "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\nuniform mat4 kw_Matrices[5];\n"
    "void main() {\n  gl_Position = kw_Matrices[4] * vec4(in_Position, 1.0);\n  v_vColour = in_Colour;\n"
    "  v_vTexcoord = in_TextureCoord;\n}\n";

// Distances in texels: alpha 0.5 is the edge, +-spread the ends of the range
// (kw_SDF_Dist_UV.x holds the spread), positive inside.
#define ORV_SDF_COMMON                                                          \
  "varying vec2 v_vTexcoord;\nvarying vec4 v_vColour;\n"                        \
  "uniform sampler2D kw_BaseTexture;\nuniform vec2 kw_SDF_Dist_UV;\n"           \
  "float Distance() {\n"                                                        \
  "  return (texture2D(kw_BaseTexture, v_vTexcoord).a - 0.5) * 2.0 * kw_SDF_Dist_UV.x;\n}\n"

const char* const kPlain = ORV_SDF_COMMON
    "void main() {\n"
    "  float a = clamp(Distance() + 0.5, 0.0, 1.0);\n"
    "  gl_FragColor = vec4(v_vColour.rgb, v_vColour.a * a);\n}\n";

const char* const kEffect = ORV_SDF_COMMON
    "uniform float kw_SDF_DrawGlow;\nuniform vec2 kw_SDF_Glow_MinMax;\nuniform vec4 kw_SDF_Glow_Col;\n"
    "uniform float kw_SDF_DrawOutline;\nuniform float kw_SDF_Outline_Thresh;\nuniform vec4 kw_SDF_Outline_Col;\n"
    "uniform float kw_SDF_Core_Thresh;\nuniform vec4 kw_SDF_Core_Col;\n"
    "void main() {\n"
    "  float d = Distance() + kw_SDF_Core_Thresh;\n"
    "  vec4 c = vec4(0.0);\n"
    "  if (kw_SDF_DrawGlow > 0.5) {\n"
    "    float g = 1.0 - smoothstep(kw_SDF_Glow_MinMax.x, max(kw_SDF_Glow_MinMax.y, kw_SDF_Glow_MinMax.x + 0.001), -d);\n"
    "    c = vec4(kw_SDF_Glow_Col.rgb, kw_SDF_Glow_Col.a * g);\n"
    "  }\n"
    "  if (kw_SDF_DrawOutline > 0.5) c = mix(c, kw_SDF_Outline_Col, clamp(d + kw_SDF_Outline_Thresh + 0.5, 0.0, 1.0));\n"
    "  vec4 core = vec4(kw_SDF_Core_Col.rgb * v_vColour.rgb, kw_SDF_Core_Col.a);\n"
    "  c = mix(c, core, clamp(d + 0.5, 0.0, 1.0));\n"
    "  gl_FragColor = vec4(c.rgb, c.a * v_vColour.a);\n}\n";

const char* const kBlur = ORV_SDF_COMMON
    "uniform vec2 kw_SDF_Blur_MinMax;\nuniform vec4 kw_SDF_Blur_Col;\n"
    "void main() {\n"
    "  float d = Distance() + kw_SDF_Blur_MinMax.x;\n"
    "  float soft = max(kw_SDF_Blur_MinMax.y - kw_SDF_Blur_MinMax.x, 0.0);\n"
    "  float a = clamp((d + 0.5 + soft) / (1.0 + 2.0 * soft), 0.0, 1.0);\n"
    "  gl_FragColor = vec4(kw_SDF_Blur_Col.rgb, kw_SDF_Blur_Col.a * a * v_vColour.a);\n}\n";

#undef ORV_SDF_COMMON

}  // namespace

void AddSDFShaders(GameFileBuilder& game, int first) {
  game.add_shader(first, "__qk_sdf_shader", kVertex, kPlain);
  game.add_shader(first + 1, "__qk_sdf_effect_shader", kVertex, kEffect);
  game.add_shader(first + 2, "__qk_sdf_blur_shader", kVertex, kBlur);
}

}  // namespace orvbuild
