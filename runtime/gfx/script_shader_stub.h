// The applied script shader as the device uses it. Stub until script shaders
// land: a shader is only its program index and the standard-uniform indices.
#pragma once

#include <cstdint>

struct Shader {
  int32_t program = -1;        // index in the program table, -1 when unusable
  int32_t baseTextureStage = 0;
  int32_t matricesUniform = -1;
};

// The applied script shader, or null.
Shader* Shader_GetApplied();
void Shader_SetApplied(Shader* shader);
