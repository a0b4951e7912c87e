// The 28 built-in GLSL 1.20 programs that draw whenever no script shader is
// applied: vertex colour times texture, alpha test, linear fog and up to 8
// per-vertex lights, chosen per draw from the vertex layout and the render states.
#pragma once

#include <cstdint>

struct ShaderProgram;

enum BuiltinFamily : int32_t {
  kFamilyTextureColour = 0,        // A: position, colour, texture coordinate
  kFamilyTextureColourNormal = 1,  // B: all four attributes, lighting off
  kFamilyLit = 2,                  // C: all four, lighting on (16 variants)
  kFamilyColour = 3,               // D: position and colour
};

// Light count n (0..8) -> program class and the number of light slots sent.
int32_t Graphics_LightClass(int32_t n);
int32_t Graphics_LightSlots(int32_t n);

namespace Graphics {
// Source of one stage of a family variant (memory-manager block, caller frees).
char* BuildShaderSource(int32_t family, int32_t variant, bool fragment);
// A stage's text of the caller's body after the built-in version line,
// precision defines and header of that stage (memory-manager block, caller
// frees; null when it cannot be had).
char* PrefixShaderText(const char* body, bool fragment);
void BuildBuiltinShaders();
void ForgetBuiltinShaders();
// Program-table index of a built-in variant, -1 when not built.
int32_t BuiltinProgramIndex(int32_t family, int32_t variant);
// The program to draw a layout with (put in use, standard uniforms sent,
// attribute arrays enabled), or null when none fits.
ShaderProgram* SelectProgram(int32_t layout);
// Disables the attribute arrays the last selection enabled.
void DisableEnabledAttributes();
}  // namespace Graphics
