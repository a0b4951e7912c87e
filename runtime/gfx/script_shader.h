// Script shaders: the shader assets of the game data (SHDR chunk), the choice of
// which shader draws (requested, applied, change pending) and the standard
// uniforms (matrices and lights) every newly applied shader receives. The device
// programs themselves are the program table's (shader_manager.h).
#pragma once

#include <cstdint>
#include <vector>

struct RValue;

// Standard-uniform handles of a shader, in this order.
enum ShaderHandle : int32_t {
  kSH_BaseTexture,  // its sampler stage
  kSH_Matrices,
  kSH_LightsDirection,
  kSH_LightsPosRange,
  kSH_LightsColour,
  kSH_AmbientColour,
  kSH_LightingEnabled,
  kSH_VSFogEnabled,
  kSH_PSFogEnabled,
  kSH_FogStart,
  kSH_RcpFogRange,
  kSH_FogColour,
  kSH_AlphaTestEnabled,
  kSH_AlphaRefValue,
  kSH_Count,
};

struct ShaderBlob {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

struct Shader {
  int32_t index = -1;
  const char* name = nullptr;  // in the game data
  int32_t type = 0;
  const char* sources[8] = {};
  ShaderBlob blobs[4];
  char* errorText = nullptr;   // null while usable
  uint8_t fragmentFailed = 0;
  int32_t attribCount = 0;
  const char** attribNames = nullptr;
  int32_t program = -1;        // index in the program table, -1 when none
  int32_t handles[kSH_Count] = {};
  bool compiled = false;       // compiled at its first use, through Shader_Get
};

bool SHDR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Frees the table (game data released).
void Shader_FreeTable();
int32_t Shader_Count();
// The shader of a table slot, compiled first when this is its first use (the
// game's shaders cost start-up time otherwise); null for an empty slot.
Shader* Shader_Get(int32_t index);
bool Shader_Exists(int32_t index);
int32_t Shader_Find(const char* name);
const char* Shader_GetName(int32_t index);
// Appends every shader index in use, ascending.
void Shader_List(std::vector<int32_t>* out);

// Records the shader to draw with next (nothing drawn or bound).
void Shader_Request(Shader* shader);
// Makes the requested shader the applied one (flushes first).
void Shader_Apply();
// shader_set by handle: -1 none; an empty slot changes nothing; anything else
// outside the table raises "Illegal shader handle".
void Shader_Set(int32_t handle);
void Shader_Reset();
Shader* Shader_GetRequestedShader();
bool Shader_ChangePending();
void Shader_SendLights();
// shader_set_uniform_i and shader_set_uniform_f for compiled code: a handle and
// up to four values, converted as plain values rather than read as checked
// arguments.
void Shader_SetUniformIArgs(int argc, RValue* args);
void Shader_SetUniformFArgs(int argc, RValue* args);
// The batch's base-texture stage (0 on the default path).
int32_t Shader_BaseTextureStage();

// The applied script shader, or null (the program table and the batch read it).
Shader* Shader_GetApplied();
// Program-level switch of the applied record (Shader_Select; the quad clear puts
// the previous one back this way).
void Shader_SetApplied(Shader* shader);

// Compiles a shader record's program and looks up its standard uniforms; false
// (with the error text set) when it cannot be used.
bool Shader_LoadStandardUniforms(Shader* shader);
