// Signed-distance-field text: the three SDF shaders of the shader table and their
// uniforms, the begin/end pair around each SDF pass, and the effect block as
// scripts set and read it (a struct of named settings).
#pragma once

#include <cstdint>

class CFontKw;
class QkObjectBase;
struct FontEffects;

constexpr const char* kSDFShaderName = "__qk_sdf_shader";
constexpr const char* kSDFEffectShaderName = "__qk_sdf_effect_shader";
constexpr const char* kSDFBlurShaderName = "__qk_sdf_blur_shader";

// After loading: finds the three shaders and their uniforms (missing ones stay unset).
void Font_InitSDFShaders();
// A drop-shadow pass is needed: no user shader, an SDF font, effects on with
// the drop shadow on (the block given, else the font's).
bool Font_UseSDFEffects(CFontKw* font, const FontEffects* block);
void Font_BeginSDFDraw(CFontKw* font, bool shadowPass, const FontEffects* block);
void Font_EndSDFDraw();

// Copies the members a struct has into the block (clamped); absent ones stay.
void FontEffects_Set(FontEffects* fx, QkObjectBase* settings);
// A new struct of the 18 settings.
QkObjectBase* FontEffects_Get(const FontEffects& fx);
