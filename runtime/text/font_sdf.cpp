/*
 * Draws SDF text by binding one of three shaders around a text pass, and converts effect settings
 * between script objects and a font's FontEffects. Font_InitSDFShaders fills the shader table that
 * Font_BeginSDFDraw later reads; begin picks a shader, uploads its uniforms and saves the sampler
 * filters, and Font_EndSDFDraw puts the filters back and drops the shader. The static s_active
 * links the pair: it holds the bound slot, or -1 when nothing is bound. SetEffects changes the
 * settings that the next begin turns into thresholds, unless the caller passes its own block.
 */
#include "runtime/text/font_sdf.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/text/font.h"
#include "runtime/text/font_freetype.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

namespace {

// The values index both kUniformNames and SDFShader::uniforms, so a new entry must take the same
// position in the name list and stay before kUniformCount.
enum Uniform : int {
  kDistUV,
  kDrawGlow,
  kGlowMinMax,
  kGlowCol,
  kDrawOutline,
  kOutlineThresh,
  kOutlineCol,
  kCoreThresh,
  kCoreCol,
  kBlurMinMax,
  kBlurCol,
  kUniformCount,
};
constexpr const char* kUniformNames[kUniformCount] = {
    "kw_SDF_Dist_UV",     "kw_SDF_DrawGlow",    "kw_SDF_Glow_MinMax", "kw_SDF_Glow_Col",
    "kw_SDF_DrawOutline", "kw_SDF_Outline_Thresh", "kw_SDF_Outline_Col", "kw_SDF_Core_Thresh",
    "kw_SDF_Core_Col",    "kw_SDF_Blur_MinMax", "kw_SDF_Blur_Col",
};

struct SDFShader {
  int32_t index = -1;
  int32_t uniforms[kUniformCount];
};
// Slot 0 is the plain shader, 1 the effect shader, 2 the blur; Font_InitSDFShaders and
// Font_BeginSDFDraw must agree on this order.
SDFShader s_shaders[3];
int32_t s_active = -1;
uint32_t s_savedMag = 0, s_savedMin = 0;

// Every value goes through the float setter; a colour as its three bytes over
// 255 and the alpha.
void Colour(int32_t uniform, uint32_t colour, float alpha) {
  // The lowest byte goes first: 0x0080FF uploads as 1.0, 0.502, 0.0.
  const double v[4] = {double(colour & 0xFF) / 255.0, double((colour >> 8) & 0xFF) / 255.0,
                       double((colour >> 16) & 0xFF) / 255.0, alpha};
  Shader_SetUniformFValues(uniform, 4, v);
}
void Floats(int32_t uniform, double a) { Shader_SetUniformFValues(uniform, 1, &a); }
void Floats(int32_t uniform, double a, double b) {
  const double v[2] = {a, b};
  Shader_SetUniformFValues(uniform, 2, v);
}

// Thresholds are sampled alphas: the texture holds 0.5 at the edge and moves by
// 1 / (2 spread) a texel, positive inside; kept inside (0, 1).
double Clamp(double x) { return x < 0.001 ? 0.001 : std::min(x, 0.9999); }

// The page a font's glyphs lie on: its page entry's texture, else its own.
const TexturePage* FontTexture(CFontKw* font) {
  // Comes before the id is read, since a font without a page entry draws from its own texture.
  font->EnsureSheetTexture();
  const TPageEntry* e = font->GetPageEntry();
  const int32_t id = e != nullptr ? e->texture : font->OwnTexture();
  if (id < 0) return nullptr;
  const TexturePage* page = GR_Texture_Get(id, false, false, false, true);
  if (page == nullptr || page->textureWidth == 0 || page->textureHeight == 0) return nullptr;
  return page;
}

}  // namespace

void Font_InitSDFShaders() {
  const char* names[3] = {kSDFShaderName, kSDFEffectShaderName, kSDFBlurShaderName};
  for (int i = 0; i < 3; ++i) {
    SDFShader& s = s_shaders[i];
    s.index = Shader_Find(names[i]);
    const Shader* shader = s.index >= 0 ? Shader_Get(s.index) : nullptr;
    for (int u = 0; u < kUniformCount; ++u) {
      // A missing shader gets -1 for each uniform, so no index from an earlier call survives.
      s.uniforms[u] = shader != nullptr ? Shader_GetUniformIndex(shader, kUniformNames[u]) : -1;
    }
  }
}

bool Font_UseSDFDropShadow(CFontKw* font, const FontEffects* block) {
  if (font == nullptr || Shader_GetApplied() != nullptr || !font->IsSDF()) return false;
  const FontEffects& fx = block != nullptr ? *block : font->Effects();
  return fx.enabled && fx.dropShadowEnable;
}

void Font_BeginSDFDraw(CFontKw* font, bool shadowPass, const FontEffects* block) {
  if (font == nullptr) return;
  const TexturePage* page = FontTexture(font);
  if (page == nullptr) return;
  const int32_t spread = font->GetSDFSpread();
  // The spread is set on the FreeType library, not per font, so it is switched when this font's
  // differs. A failure is only reported and drawing goes on. The step precedes the script shader
  // test, so it applies to those draws too.
  if (font->HasFace() && spread != Font_CurrentSDFSpread() && !Font_SetFreeTypeSpread(spread)) {
    const char* name = font->GetFaceName();
    g_Console->Output("Could not set spread value of %d for SDF rendering of font %s\n", spread,
                      name[0] != '\0' ? name : "unknown");
  }
  // A script shader draws the distances as they are.
  if (Shader_GetApplied() != nullptr || s_active >= 0) return;
  const FontEffects& fx = block != nullptr ? *block : font->Effects();
  // Effects off gives slot 0 whatever the pass; with them on, a shadow pass whose drop shadow is
  // disabled falls back to slot 1.
  const int32_t slot = !fx.enabled ? 0 : (shadowPass && fx.dropShadowEnable ? 2 : 1);
  Shader* shader = Shader_Get(s_shaders[slot].index);
  if (shader == nullptr) return;
  Shader_Request(shader);
  Shader_Apply();
  // r is the change in sampled alpha per texel of distance. With spread 8 it is 1/16, so a
  // distance of 4 gives the threshold 1 - (4/16 + 0.5) = 0.25, while 0 gives 0.5, the glyph's
  // edge.
  const double s = spread, r = 1.0 / (2.0 * s);
  const double t = fx.thickness;
  const int32_t* u = s_shaders[slot].uniforms;
  if (slot == 2) {
    const double soft = fx.dropShadowSoftness;
    // Softness straddles the thickness, half on each side: spread 8, thickness 0 and softness 4
    // give 0.375 and 0.625.
    Floats(u[kBlurMinMax], Clamp(1.0 - ((t + soft / 2.0) * r + 0.5)), 1.0 - ((t - soft / 2.0) * r + 0.5));
    Colour(u[kBlurCol], fx.dropShadowColour, fx.dropShadowAlpha);
  } else {
    const double d = 0.4 / s;
    Floats(u[kDistUV], page->textureWidth * d, page->textureHeight * d);
  }
  if (slot == 1) {
    Floats(u[kDrawGlow], fx.glowEnable ? 1.0 : 0.0);
    // The end comes first because a greater distance lowers the threshold: spread 8, thickness 0,
    // start 2 and end 4 give 0.25, then 0.375. Thickness is added so that the glow moves out with
    // the core.
    Floats(u[kGlowMinMax], Clamp(1.0 - ((fx.glowEnd + t) * r + 0.5)), Clamp(1.0 - ((fx.glowStart + t) * r + 0.5)));
    Colour(u[kGlowCol], fx.glowColour, fx.glowAlpha);
    Floats(u[kDrawOutline], fx.outlineEnable ? 1.0 : 0.0);
    Floats(u[kOutlineThresh], Clamp(1.0 - ((fx.outlineDistance + t) * r + 0.5)));
    Colour(u[kOutlineCol], fx.outlineColour, fx.outlineAlpha);
    Floats(u[kCoreThresh], Clamp(1.0 - (t * r + 0.5)));
    Colour(u[kCoreCol], fx.coreColour, fx.coreAlpha);
  }
  const int32_t stage = Shader_BaseTextureStage();
  // Reached only when no SDF shader was bound yet, so a second begin cannot overwrite the saved
  // filters with the ones set below.
  s_savedMag = g_States.GetSamplerState(stage, kSS_MagFilter);
  s_savedMin = g_States.GetSamplerState(stage, kSS_MinFilter);
  g_States.SetSamplerState(stage, kSS_MagFilter, 1);
  g_States.SetSamplerState(stage, kSS_MinFilter, 1);
  // Set last, so a begin that gave up before binding leaves -1 and the matching end does nothing.
  s_active = slot;
}

void Font_EndSDFDraw() {
  if (s_active < 0) return;
  const int32_t stage = Shader_BaseTextureStage();
  g_States.SetSamplerState(stage, kSS_MagFilter, s_savedMag);
  g_States.SetSamplerState(stage, kSS_MinFilter, s_savedMin);
  Shader_Request(nullptr);
  Shader_Apply();
  s_active = -1;
}

RValue* Object_FindMemberFound(QkObjectBase* object, const char* name, bool* found) {
  RValue* slot = object != nullptr ? object->FindMember(name) : nullptr;
  *found = slot != nullptr && !RValue_IsUnset(slot);
  return slot;
}

namespace {

// The value of a member, the Colour spelling first for colours.
const RValue* Member(QkObjectBase* o, const char* name, const char* alternative = nullptr) {
  bool found = false;
  const RValue* v = Object_FindMemberFound(o, name, &found);
  // Tests the flag and not the pointer: an unset slot comes back non-null, and must fall through
  // to the alternative spelling.
  if (found) return v;
  if (alternative == nullptr) return nullptr;
  v = Object_FindMemberFound(o, alternative, &found);
  return found ? v : nullptr;
}

// Leaves the field alone when the member is absent. For an alpha, 1.5 is stored as 1 and -2 as 0;
// NaN is handled apart because std::clamp would hand it back unchanged.
void Real(QkObjectBase* o, const char* name, float* field, float low, float high) {
  const RValue* v = Member(o, name);
  if (v == nullptr) return;
  const float f = QkGetFloat(v, 0);
  *field = std::isnan(f) ? high : std::clamp(f, low, high);
}
void Unbounded(QkObjectBase* o, const char* name, float* field) {
  const RValue* v = Member(o, name);
  if (v != nullptr) *field = QkGetFloat(v, 0);
}
void Colour(QkObjectBase* o, const char* name, const char* alternative, uint32_t* field) {
  const RValue* v = Member(o, name, alternative);
  if (v != nullptr) *field = QkGetUint32(v, 0);
}
void Flag(QkObjectBase* o, const char* name, bool* field) {
  const RValue* v = Member(o, name);
  if (v != nullptr) *field = QkGetBool(v, 0);
}

}  // namespace

// Works as a partial update: members the object lacks keep their present value, so an object with
// only glowEnd changes nothing else. The enabled flag is not read from the object.
void CFontKw::SetEffects(QkObjectBase* o) {
  if (o == nullptr) return;
  FontEffects* fx = &m_effects;
  Real(o, "thickness", &fx->thickness, -32.0f, 32.0f);
  Colour(o, "coreColour", "coreColor", &fx->coreColour);
  Real(o, "coreAlpha", &fx->coreAlpha, 0.0f, 1.0f);
  Flag(o, "glowEnable", &fx->glowEnable);
  Real(o, "glowStart", &fx->glowStart, 0.0f, 64.0f);
  Real(o, "glowEnd", &fx->glowEnd, 0.0f, 64.0f);
  Colour(o, "glowColour", "glowColor", &fx->glowColour);
  Real(o, "glowAlpha", &fx->glowAlpha, 0.0f, 1.0f);
  Flag(o, "outlineEnable", &fx->outlineEnable);
  Real(o, "outlineDistance", &fx->outlineDistance, 0.0f, 64.0f);
  Colour(o, "outlineColour", "outlineColor", &fx->outlineColour);
  Real(o, "outlineAlpha", &fx->outlineAlpha, 0.0f, 1.0f);
  Flag(o, "dropShadowEnable", &fx->dropShadowEnable);
  Real(o, "dropShadowSoftness", &fx->dropShadowSoftness, 0.0f, 64.0f);
  Unbounded(o, "dropShadowOffsetX", &fx->dropShadowOffsetX);
  Unbounded(o, "dropShadowOffsetY", &fx->dropShadowOffsetY);
  Colour(o, "dropShadowColour", "dropShadowColor", &fx->dropShadowColour);
  Real(o, "dropShadowAlpha", &fx->dropShadowAlpha, 0.0f, 1.0f);
}

// Builds a new struct on each call, so editing the result does not reach the font until it is
// passed to SetEffects. Colours use the spelling SetEffects looks up first, and the enabled flag
// is left out here too.
QkObjectBase* CFontKw::GetEffects() const {
  const FontEffects& fx = m_effects;
  QkObjectBase* o = Struct_New();
  if (o == nullptr) return nullptr;
  o->AddRealMember("thickness", fx.thickness, 0);
  o->AddRealMember("coreColour", fx.coreColour, 0);
  o->AddRealMember("coreAlpha", fx.coreAlpha, 0);
  o->AddBoolMember("glowEnable", fx.glowEnable, 0);
  o->AddRealMember("glowStart", fx.glowStart, 0);
  o->AddRealMember("glowEnd", fx.glowEnd, 0);
  o->AddRealMember("glowColour", fx.glowColour, 0);
  o->AddRealMember("glowAlpha", fx.glowAlpha, 0);
  o->AddBoolMember("outlineEnable", fx.outlineEnable, 0);
  o->AddRealMember("outlineDistance", fx.outlineDistance, 0);
  o->AddRealMember("outlineColour", fx.outlineColour, 0);
  o->AddRealMember("outlineAlpha", fx.outlineAlpha, 0);
  o->AddBoolMember("dropShadowEnable", fx.dropShadowEnable, 0);
  o->AddRealMember("dropShadowSoftness", fx.dropShadowSoftness, 0);
  o->AddRealMember("dropShadowOffsetX", fx.dropShadowOffsetX, 0);
  o->AddRealMember("dropShadowOffsetY", fx.dropShadowOffsetY, 0);
  o->AddRealMember("dropShadowColour", fx.dropShadowColour, 0);
  o->AddRealMember("dropShadowAlpha", fx.dropShadowAlpha, 0);
  return o;
}
