/*
 * Assembles GLSL text for four families of built-in programs and, at draw time, picks and prepares
 * the program that suits a vertex layout and the fixed-function state. Programs are created ahead
 * as indices in a table, one per family and variant, and fetched through the shader manager when a
 * draw needs them. Selection sends the uniforms and enables the vertex attributes, remembering
 * which ones in a shared list. The matching disable call must follow the draw, before the next
 * selection restarts that list.
 */
#include "runtime/gfx/builtin_shaders.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/platform/memory_manager.h"

namespace {
// Four variants cover fog and alpha test on or off. The lit family has 16, as each of those four
// comes in four light classes.
constexpr int32_t kVariantCounts[4] = {4, 4, 16, 4};
// Indices into the shader manager's programs; -1 marks a slot not built. A family's slot 0 stands
// for the whole family when deciding whether to build it.
int32_t s_programs[4][16] = {
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};

constexpr int kMaxEnabled = 16;
// Attribute locations enabled by the latest SelectProgram, kept so that exactly those can be
// disabled after the draw.
int32_t s_enabled[kMaxEnabled];
int32_t s_enabledCount = 0;

const char kVertexPrefix[] = "#version 120\n#define LOWPREC \n";
// Both names expand to nothing, so precision qualifiers written through them disappear from the
// text given to the compiler.
const char kFragmentPrefix[] = "#version 120\n#define HIGHPREC \n#define LOWPREC \n";

// The matrix numbers must follow the order of the array that SendMatricesIfChanged uploads. The
// lighting code negates the normal because light vectors run from the light towards the surface,
// so a surface facing the light gets a positive dot product. Point lights do not fade with
// distance: they count in full inside their range and not at all beyond it. Ambient is added after
// the vertex colour is multiplied in, so that colour does not tint it, and alpha passes through
// unlit.
const char kVertexHeader[] = R"(#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 kw_Matrices[MATRICES_MAX];
uniform bool kw_LightingEnabled;
uniform bool kw_VS_FogEnabled;
uniform float kw_FogStart;
uniform float kw_RcpFogRange;
#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION
struct LightEnv {
  vec4 ambientcol;
  vec4 m_dirLights_dir[MAX_VS_LIGHTS];
  vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
  vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
  vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;
float CalcFogFactor(vec4 pos) {
#ifdef USE_FOG
  vec4 viewpos = kw_Matrices[MATRIX_WORLD_VIEW] * pos;
  return (viewpos.z - kw_FogStart) * kw_RcpFogRange;
#else
  return 0.0;
#endif
}
vec4 DoDirLight(vec3 normal, vec4 dir, vec4 colour) {
  return max(0.0, dot(normal, dir.xyz)) * colour;
}
vec4 DoPointLight(vec3 pos, vec3 normal, vec4 posrange, vec4 colour) {
  vec3 diff = pos - posrange.xyz;
  float inRange = length(diff) < posrange.w ? 1.0 : 0.0;
  return max(0.0, dot(normal, normalize(diff))) * inRange * colour;
}
vec4 DoLighting(vec4 colour, vec4 pos, vec3 normal) {
  vec3 n = -normalize((kw_Matrices[MATRIX_WORLD] * vec4(normal, 0.0)).xyz);
  vec3 w = (kw_Matrices[MATRIX_WORLD] * pos).xyz;
  vec4 sum = vec4(0.0);
  for (int i = 0; i < MAX_VS_LIGHTS; ++i) sum += DoDirLight(n, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
  for (int i = 0; i < MAX_VS_LIGHTS; ++i) sum += DoPointLight(w, n, u_LightEnv.m_pointLights_posrange[i], u_LightEnv.m_pointLights_diffusecol[i]);
  vec4 lit = min(sum * colour + u_LightEnv.ambientcol, vec4(1.0));
  lit.a = colour.a;
  return lit;
}
)";

// The alpha test and fog functions are empty unless their defines come earlier in the text, so
// bodies can call both unconditionally. A pixel whose alpha equals the reference is discarded too.
const char kFragmentHeader[] = R"(uniform sampler2D kw_BaseTexture;
uniform bool kw_PS_FogEnabled;
uniform vec4 kw_FogColour;
uniform bool kw_AlphaTestEnabled;
uniform float kw_AlphaRefValue;
void DoAlphaTest(vec4 c) {
#ifdef USE_ALPHATEST
  if (c.a <= kw_AlphaRefValue) discard;
#endif
}
void DoFog(inout vec4 c, float fog) {
#ifdef USE_FOG
  c.rgb = mix(c.rgb, kw_FogColour.rgb, clamp(fog, 0.0, 1.0));
#endif
}
)";

// The bodies share their varyings and the start and end of main; each is joined
// from the pieces at compile time.
template <size_t... N>
constexpr auto JoinText(const char (&... parts)[N]) {
  // Each N counts its literal's closing zero, so those are subtracted and one is added back. For
  // "ab" and "c" that is 3 + 2 - 2 + 1 = 4 characters. The zero-filled array supplies the final
  // terminator.
  std::array<char, (N + ...) - sizeof...(N) + 1> text{};
  size_t at = 0;
  ((std::copy_n(parts, N - 1, text.begin() + at), at += N - 1), ...);
  return text;
}

// Joined into vertex and fragment bodies alike, since varyings must agree in name and type for a
// program to link.
constexpr char kColourFogVaryings[] = "varying vec4 v_vColour;\nvarying float v_fFog;\n";
// Leaves main open with p declared. The piece that follows sets the colour, and kVertexMainEnd
// uses p for the fog and closes the function.
constexpr char kVertexMainStart[] = R"(void main() {
  vec4 p = vec4(in_Position, 1.0);
  gl_Position = kw_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * p;
  gl_PointSize = 1.0;
)";
constexpr char kVertexMainEnd[] = "  v_fFog = CalcFogFactor(p);\n}\n";
// Expects the body to have opened main and declared c. Fog changes rgb alone, so the alpha tested
// is also the alpha written.
constexpr char kFragmentMainEnd[] = R"(  DoAlphaTest(c);
  DoFog(c, v_fFog);
  gl_FragColor = c;
}
)";

constexpr auto kVertexTextured = JoinText(R"(attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
varying vec2 v_vTexcoord;
)", kColourFogVaryings, kVertexMainStart, R"(  v_vColour = in_Colour;
  v_vTexcoord = in_TextureCoord;
)", kVertexMainEnd);

constexpr auto kVertexLit = JoinText(R"(attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
varying vec2 v_vTexcoord;
)", kColourFogVaryings, kVertexMainStart, R"(  v_vColour = DoLighting(in_Colour, p, in_Normal);
  v_vTexcoord = in_TextureCoord;
)", kVertexMainEnd);

constexpr auto kVertexColour = JoinText(R"(attribute vec3 in_Position;
attribute vec4 in_Colour;
)", kColourFogVaryings, kVertexMainStart, "  v_vColour = in_Colour;\n", kVertexMainEnd);

constexpr auto kFragmentTextured = JoinText("varying vec2 v_vTexcoord;\n", kColourFogVaryings, R"(void main() {
  vec4 c = v_vColour * texture2D(kw_BaseTexture, v_vTexcoord);
)", kFragmentMainEnd);

constexpr auto kFragmentColour = JoinText(kColourFogVaryings, R"(void main() {
  vec4 c = v_vColour;
)", kFragmentMainEnd);

// Attribute bits of a layout.
constexpr uint32_t kAttrPosition = 1, kAttrColour = 2, kAttrNormal = 4, kAttrTexCoord = 8;

// Tells which of the four attributes a layout supplies. formatOut is non-null just for a handle
// that was found.
uint32_t AttributeSet(int32_t layout, const VertexFormat** formatOut) {
  *formatOut = nullptr;
  if ((layout & kVertexFormatHandleBit) != 0) {
    const VertexFormat* f = VertexFormat_Find(layout);
    *formatOut = f;
    // An unknown handle yields an empty set, which matches no built-in family in SelectProgram.
    if (f == nullptr) return 0;
    uint32_t set = 0;
    for (int32_t i = 0; i < f->elementCount; ++i) {
      switch (f->elements[i].usage) {
        case 1: set |= kAttrPosition; break;
        case 2: set |= kAttrColour; break;
        case 3: set |= kAttrNormal; break;
        case 4: set |= kAttrTexCoord; break;
        default: break;
      }
    }
    return set;
  }
  if (layout == kLayoutPositionColour) return kAttrPosition | kAttrColour;
  if (layout == kLayoutTextureColourPosition) return kAttrPosition | kAttrColour | kAttrTexCoord;
  // Any other fixed layout is taken to carry all four attributes.
  return kAttrPosition | kAttrColour | kAttrNormal | kAttrTexCoord;
}

void EnableLocation(int32_t location) {
  // GL reports -1 for an attribute the program does not use. A full list also refuses, since a
  // location enabled without being recorded would stay on after the draw.
  if (location < 0 || s_enabledCount >= kMaxEnabled) return;
  g_GL.EnableVertexAttribArray(static_cast<GLuint>(location));
  s_enabled[s_enabledCount++] = location;
}

// Usage index of element i among the elements of its usage.
int32_t UsageIndexOf(const VertexFormat* f, int32_t i) {
  // Counts earlier elements of the same usage: with usages 1, 4, 4, the last element gets index 1,
  // the second set of texture coordinates.
  int32_t n = 0;
  for (int32_t j = 0; j < i; ++j) {
    if (f->elements[j].usage == f->elements[i].usage) ++n;
  }
  return n;
}
}  // namespace

// Must agree with Graphics_LightSlots: class c stands for 1 << c slots, the size BuildShaderSource
// compiles in. Three lights give class 2 and 4 slots; counts outside 0 to 8 are clamped.
int32_t Graphics_LightClass(int32_t n) {
  static const int32_t kClass[9] = {0, 0, 1, 2, 2, 3, 3, 3, 3};
  return kClass[n < 0 ? 0 : n > 8 ? 8 : n];
}

int32_t Graphics_LightSlots(int32_t n) {
  static const int32_t kSlots[9] = {1, 1, 2, 4, 4, 8, 8, 8, 8};
  return kSlots[n < 0 ? 0 : n > 8 ? 8 : n];
}

void ShaderProgram::SendMatricesIfChanged() {
  const uint32_t generation = GR_GetMatrixGeneration();
  // GL keeps uniform values per program, so each program remembers the matrix generation it last
  // received and skips the upload while that is current.
  if (matrixGeneration == generation) return;
  if (uniformLocations[kU_Matrices] >= 0) {
    g_GL.UniformMatrix4fv(uniformLocations[kU_Matrices], kMatrixCount, GL_FALSE, GR_GetMatrixPointer(0));
  }
  matrixGeneration = generation;
}

void ShaderProgram::SendFogUniforms() {
  const Graphics::FixedFunctionState& ff = Graphics::GetFixedFunctionState();
  if (uniformLocations[kU_VSFogEnabled] >= 0) g_GL.Uniform1i(uniformLocations[kU_VSFogEnabled], ff.fog ? 1 : 0);
  if (uniformLocations[kU_PSFogEnabled] >= 0) g_GL.Uniform1i(uniformLocations[kU_PSFogEnabled], ff.fog ? 1 : 0);
  if (uniformLocations[kU_FogStart] >= 0) g_GL.Uniform1f(uniformLocations[kU_FogStart], ff.fogStart);
  const float range = ff.fogEnd - ff.fogStart;
  if (uniformLocations[kU_RcpFogRange] >= 0) {
    // The shader multiplies by this instead of dividing. With fog from 100 to 300 it is 0.005, so
    // a depth of 200 gives factor 0.5. An empty or reversed range sends 1 and avoids dividing by
    // zero.
    g_GL.Uniform1f(uniformLocations[kU_RcpFogRange], range > 0.0f ? 1.0f / range : 1.0f);
  }
  if (uniformLocations[kU_FogColour] >= 0) g_GL.Uniform4fv(uniformLocations[kU_FogColour], 1, ff.fogColour);
}

void ShaderProgram::SendAlphaTestUniforms() {
  const Graphics::FixedFunctionState& ff = Graphics::GetFixedFunctionState();
  if (uniformLocations[kU_AlphaTestEnabled] >= 0) g_GL.Uniform1i(uniformLocations[kU_AlphaTestEnabled], 1);
  if (uniformLocations[kU_AlphaRefValue] >= 0) {
    // Scales the 0 to 255 reference to the shader's 0 to 1 alpha.
    g_GL.Uniform1f(uniformLocations[kU_AlphaRefValue], static_cast<float>(ff.alphaRef) / 255.0f);
  }
}

// Packs the enabled lights into separate directional and point arrays, in index order. If light 0
// and light 5 are directional and light 2 is a point light, the directional slots 0 and 1 hold
// lights 0 and 5, and point slot 0 holds light 2. Lights beyond the slots of their kind are left
// out.
void ShaderProgram::SendLightUniforms(int32_t slots) {
  if (slots < 1) slots = 1;
  if (slots > 8) slots = 8;
  const FixedLights& lights = GR_GetLights();
  float dirDir[8][4], dirColour[8][4], pointPos[8][4], pointColour[8][4];
  int32_t dirCount = 0;
  int32_t pointCount = 0;
  for (int i = 0; i < 8; ++i) {
    if ((lights.enabled & (1u << i)) == 0) continue;
    const float* p = lights.position[i];
    if (lights.kind[i] == 0 && dirCount < slots) {
      // The shader reads xyz of a direction; the range in w matters for point lights.
      const float v[4] = {p[0], p[1], p[2], lights.range[i]};
      std::memcpy(dirDir[dirCount], v, sizeof v);
      std::memcpy(dirColour[dirCount], lights.colour[i], sizeof v);
      ++dirCount;
    } else if (lights.kind[i] == 1 && pointCount < slots) {
      const float v[4] = {p[0], p[1], p[2], lights.range[i]};
      std::memcpy(pointPos[pointCount], v, sizeof v);
      std::memcpy(pointColour[pointCount], lights.colour[i], sizeof v);
      ++pointCount;
    }
  }
  // The shader loops over all its slots, so unused ones need defined values. Black makes them add
  // nothing, and the unit vector keeps the direction well formed.
  const float filler[4] = {0, 1, 0, 1};
  const float black[4] = {0, 0, 0, 0};
  for (int i = dirCount; i < slots; ++i) {
    std::memcpy(dirDir[i], filler, sizeof filler);
    std::memcpy(dirColour[i], black, sizeof black);
  }
  for (int i = pointCount; i < slots; ++i) {
    std::memcpy(pointPos[i], filler, sizeof filler);
    std::memcpy(pointColour[i], black, sizeof black);
  }
  if (uniformLocations[kU_LightAmbient] >= 0) g_GL.Uniform4fv(uniformLocations[kU_LightAmbient], 1, lights.ambient);
  if (uniformLocations[kU_LightDirDirection] >= 0) {
    g_GL.Uniform4fv(uniformLocations[kU_LightDirDirection], slots, &dirDir[0][0]);
  }
  if (uniformLocations[kU_LightDirColour] >= 0) {
    g_GL.Uniform4fv(uniformLocations[kU_LightDirColour], slots, &dirColour[0][0]);
  }
  if (uniformLocations[kU_LightPointPosRange] >= 0) {
    g_GL.Uniform4fv(uniformLocations[kU_LightPointPosRange], slots, &pointPos[0][0]);
  }
  if (uniformLocations[kU_LightPointColour] >= 0) {
    g_GL.Uniform4fv(uniformLocations[kU_LightPointColour], slots, &pointColour[0][0]);
  }
}

namespace Graphics {

// Variant bit 0 is fog, bit 1 the alpha test, and bits 2 and 3 the light class of the lit family.
// Variant 13 (binary 1101) means fog, no alpha test and 1 << 3 = 8 lights. The caller frees the
// text; null means the allocation failed.
char* BuildShaderSource(int32_t family, int32_t variant, bool fragment) {
  // All three defines together take 16 + 22 + 24 = 62 characters and a terminator, so they fit. A
  // longer or additional define needs this size checked again.
  char defines[96] = "";
  size_t used = 0;
  if ((variant & 1) != 0) used += static_cast<size_t>(std::snprintf(defines + used, sizeof defines - used, "#define USE_FOG\n"));
  if ((variant & 2) != 0) {
    used += static_cast<size_t>(std::snprintf(defines + used, sizeof defines - used, "#define USE_ALPHATEST\n"));
  }
  if (family == kFamilyLit) {
    std::snprintf(defines + used, sizeof defines - used, "#define MAX_VS_LIGHTS %d\n", 1 << ((variant >> 2) & 3));
  }
  const char* prefix = fragment ? kFragmentPrefix : kVertexPrefix;
  const char* header = fragment ? kFragmentHeader : kVertexHeader;
  const char* body;
  if (fragment) {
    body = family == kFamilyColour ? kFragmentColour.data() : kFragmentTextured.data();
  } else {
    body = family == kFamilyColour ? kVertexColour.data()
           : family == kFamilyLit  ? kVertexLit.data()
                                   : kVertexTextured.data();
  }
  const size_t n = std::strlen(prefix) + std::strlen(defines) + std::strlen(header) + std::strlen(body) + 1;
  auto* text = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
  if (text == nullptr) return nullptr;
  // The order matters: #version has to come first, and the defines must precede the header that
  // tests them.
  std::snprintf(text, n, "%s%s%s%s", prefix, defines, header, body);
  return text;
}

// For bodies supplied by the caller. No variant defines are added, so the header's fog factor is
// 0, its fog and alpha test functions do nothing, and MAX_VS_LIGHTS falls back to 8.
char* PrefixShaderText(const char* body, bool fragment) {
  const char* prefix = fragment ? kFragmentPrefix : kVertexPrefix;
  const char* header = fragment ? kFragmentHeader : kVertexHeader;
  const size_t n = std::strlen(prefix) + std::strlen(header) + std::strlen(body) + 1;
  auto* text = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
  if (text == nullptr) return nullptr;
  std::snprintf(text, n, "%s%s%s", prefix, header, body);
  return text;
}

void BuildBuiltinShaders() {
  for (int32_t family = 0; family < 4; ++family) {
    // Repeated calls skip families already present, so after ForgetBuiltinShaders the same call
    // builds them all again.
    if (s_programs[family][0] != -1) continue;
    for (int32_t v = 0; v < kVariantCounts[family]; ++v) {
      char* vs = BuildShaderSource(family, v, false);
      char* fs = BuildShaderSource(family, v, true);
      s_programs[family][v] = Shader_CreateProgramLinkedOnFirstUse(vs, fs);
      MemoryManager::Free(vs);
      MemoryManager::Free(fs);
    }
  }
}

// Clears the indices without deleting any program.
void ForgetBuiltinShaders() {
  for (auto& family : s_programs) {
    for (int32_t& index : family) index = -1;
  }
}

int32_t BuiltinProgramIndex(int32_t family, int32_t variant) {
  if (family < 0 || family > 3 || variant < 0 || variant >= kVariantCounts[family]) return -1;
  return s_programs[family][variant];
}

ShaderProgram* SelectProgram(int32_t layout) {
  // Restarts the list without disabling anything, so attributes from an earlier selection must
  // already have been disabled.
  s_enabledCount = 0;
  const VertexFormat* format = nullptr;
  const uint32_t set = AttributeSet(layout, &format);
  const FixedFunctionState& ff = GetFixedFunctionState();
  ShaderProgram* program = nullptr;
  bool lit = false;
  int32_t slots = 1;

  // A usable script shader wins over the built-in families whatever the layout supplies. It is
  // neither bound nor given matrices here, unlike a built-in program.
  ShaderProgram* script = Shader_GetProgram(Shader_GetRequested());
  if (script != nullptr && script->HasProgram()) {
    program = script;
  } else {
    const int32_t v = (ff.fog ? 1 : 0) + (ff.alphaTest ? 2 : 0);
    const uint32_t all = kAttrPosition | kAttrColour | kAttrNormal | kAttrTexCoord;
    int32_t index = -1;
    if (set == all && ff.lighting) {
      const int32_t n = GR_GetLights().count;
      // With fog on, alpha test off and three lights, v is 1 and the index is 1 + 4 * 2 = 9, with
      // 4 slots.
      index = s_programs[kFamilyLit][v + 4 * Graphics_LightClass(n)];
      slots = Graphics_LightSlots(n);
      lit = true;
    } else if (set == all) {
      index = s_programs[kFamilyTextureColourNormal][v];
    } else if (set == (kAttrPosition | kAttrColour | kAttrTexCoord)) {
      index = s_programs[kFamilyTextureColour][v];
    } else if (set == (kAttrPosition | kAttrColour)) {
      index = s_programs[kFamilyColour][v];
    } else {
      // No family fits, for example with position alone. Callers must handle null; no attributes
      // have been enabled at this point.
      return nullptr;
    }
    program = Shader_GetLinkedProgram(index);
    if (program == nullptr || !program->HasProgram()) return nullptr;
    // Must come before the uniform calls, which write to the program in use.
    Shader_UseProgram(program->program);
    program->SendMatricesIfChanged();
  }
  if (ff.fog) program->SendFogUniforms();
  if (ff.alphaTest) program->SendAlphaTestUniforms();
  if (lit) program->SendLightUniforms(slots);

  // Custom formats are matched against the program's own attribute table; everything else uses the
  // four named locations below.
  if (format != nullptr && program->hasAttribTable) {
    const bool usages = program->attribUsages != nullptr;
    if (usages) {
      for (int32_t a = 0; a < program->attribCount; ++a) {
        if (program->attribLocations[a] < 0) continue;
        for (int32_t e = 0; e < format->elementCount; ++e) {
          // Usage and index must both match, so a second texture coordinate goes to the attribute
          // expecting index 1. An attribute without a matching element stays disabled.
          if (format->elements[e].usage == program->attribUsages[a] &&
              UsageIndexOf(format, e) == program->attribUsageIndices[a]) {
            EnableLocation(program->attribLocations[a]);
            break;
          }
        }
      }
    } else {
      // Without usage data, attributes pair with elements by position, up to the shorter of the
      // two lists.
      const int32_t n = program->attribCount < format->elementCount ? program->attribCount : format->elementCount;
      for (int32_t a = 0; a < n; ++a) EnableLocation(program->attribLocations[a]);
    }
  } else {
    if ((set & kAttrPosition) != 0) EnableLocation(program->positionLocation);
    if ((set & kAttrNormal) != 0) EnableLocation(program->normalLocation);
    if ((set & kAttrColour) != 0) EnableLocation(program->colourLocation);
    if ((set & kAttrTexCoord) != 0) EnableLocation(program->textureCoordLocation);
  }
  return program;
}

void DisableEnabledAttributes() {
  for (int32_t i = 0; i < s_enabledCount; ++i) g_GL.DisableVertexAttribArray(static_cast<GLuint>(s_enabled[i]));
  // Emptying the list makes a second call do nothing.
  s_enabledCount = 0;
}

}  // namespace Graphics
