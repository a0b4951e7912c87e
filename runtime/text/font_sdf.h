// Signed-distance-field text: the three SDF shaders of the shader table and their
// uniforms, the begin/end pair around each SDF pass, and the effect block as
// scripts set and read it (a struct of named settings).
#pragma once

#include <cstdint>

class CFontKw;
class QkObjectBase;
struct FontEffects;
struct RValue;

constexpr const char* kSDFShaderName = "__qk_sdf_shader";
constexpr const char* kSDFEffectShaderName = "__qk_sdf_effect_shader";
constexpr const char* kSDFBlurShaderName = "__qk_sdf_blur_shader";

// After loading: finds the three shaders and their uniforms (missing ones stay unset).
void Font_InitSDFShaders();
// A drop-shadow pass is needed: no user shader, an SDF font, effects on with
// the drop shadow on (the block given, else the font's).
bool Font_UseSDFDropShadow(CFontKw* font, const FontEffects* block);
void Font_BeginSDFDraw(CFontKw* font, bool shadowPass, const FontEffects* block);
void Font_EndSDFDraw();
// The object's own slot for a member name (null when it has none); `found`
// says whether the member exists (a slot left unset does not).
RValue* Object_FindMemberFound(QkObjectBase* object, const char* name, bool* found);
