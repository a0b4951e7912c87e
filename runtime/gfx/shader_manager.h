// The device program table: GLSL programs compiled from vertex and fragment text,
// their attribute and uniform locations, sampler stages and uniform descriptions,
// and the lazy program switch made at batch boundaries. Built-in and script
// shaders both live here.
#pragma once

#include <cstdint>

struct Shader;

struct ShaderSampler {
  char* name;
  int32_t location;
  int32_t stage;
};

struct ShaderUniform {
  char* name;
  int32_t location;
  uint32_t type;
  int32_t components;
  int32_t matrixSize;
  int32_t floatsPerElement;
  int32_t arraySize;
};

enum StandardUniform : int32_t {
  kU_Matrices,
  kU_BaseTexture,
  kU_LightingEnabled,
  kU_VSFogEnabled,
  kU_FogStart,
  kU_RcpFogRange,
  kU_PSFogEnabled,
  kU_FogColour,
  kU_AlphaTestEnabled,
  kU_AlphaRefValue,
  kU_LightAmbient,
  kU_LightDirDirection,
  kU_LightDirColour,
  kU_LightPointPosRange,
  kU_LightPointColour,
  kU_StandardCount,
};

struct ShaderProgram {
  uint32_t vertexShader;
  uint32_t fragmentShader;
  uint32_t program;
  char* vertexText;
  char* fragmentText;
  ShaderSampler* samplers;
  int32_t samplerCount;
  int32_t positionLocation, normalLocation, textureCoordLocation, colourLocation;
  int32_t* attribLocations;
  int32_t* attribUsages;
  int32_t* attribUsageIndices;
  int32_t attribCount;
  bool hasAttribTable;
  // The attribute names given at creation (owned copies): a relink after the
  // device lost its objects builds the table from them again.
  char** attribNames;
  int32_t attribNameCount;
  int32_t uniformLocations[kU_StandardCount];
  ShaderUniform* uniforms;
  int32_t uniformCount;
  uint32_t matrixGeneration;
  bool linkOnFirstUse;  // made with its texts only: Shader_GetLinkedProgram links it

  bool HasProgram() const { return program != 0xFFFFFFFFu && program != 0; }
  void SendFogUniforms();
  void SendAlphaTestUniforms();
  void SendLightUniforms(int32_t slots);
  void SendMatricesIfChanged();
};

// Usage of a vertex attribute name: 1 position, 2 colour, 3 normal, 4 texture coordinate.
int32_t Shader_AttributeUsage(const char* name);

int32_t Shader_CreateProgram(const char* vertexText, const char* fragmentText, char** errorOut,
                             int32_t* failedStageOut, int32_t attribCount, const char* const* attribNames);
// A program from a vertex and a fragment GLSL file (save area first, then the
// bundle), each after the built-in shaders' version line and header; -1 when
// either file cannot be read or the program does not link.
int32_t Shader_CreateProgramFromFiles(const char* vertexFile, const char* fragmentFile);
// A program whose texts are kept and whose compiling and linking wait for its
// first use (the built-in programs: most games use few of them, and each costs
// a compile at start-up); its index is taken now.
int32_t Shader_CreateProgramLinkedOnFirstUse(const char* vertexText, const char* fragmentText);
// The program at `index`, linked first if it was waiting for its first use.
ShaderProgram* Shader_GetLinkedProgram(int32_t index);
bool Shader_Link(ShaderProgram* record, char** errorOut, int32_t* failedStageOut, int32_t attribCount,
                 const char* const* attribNames);
uint32_t Shader_CompileStage(uint32_t type, const char* source, char** errorOut);
ShaderProgram* Shader_GetProgram(int32_t index);
int32_t Shader_ProgramCount();
bool Shader_Relink(int32_t index);
void Shader_UseProgram(uint32_t glProgram);
// Forgets which GL program is in use (after a context change).
void Shader_ForgetProgramInUse();
void Shader_Select(Shader* shader);
void Shader_SetPending(int32_t index);
void Shader_ApplyPending();
bool Shader_SwitchPending();
int32_t Shader_GetRequested();
void Shader_RecompileAll();
void Shader_ReleaseAll();
void Shader_DeleteAll();
int32_t Shader_GetUniformIndex(const Shader* shader, const char* name);
int32_t Shader_GetSamplerIndex(const Shader* shader, const char* name);

// Setters on the applied script shader's program; false without one or for a bad index.
bool Shader_SetUniformI(int32_t index, int32_t n, const double* values);
bool Shader_SetUniformFValues(int32_t index, int32_t n, const double* values);
bool Shader_SetUniformF(int32_t index, int32_t n, const float* values);
bool Shader_SetUniformIArray(int32_t index, int32_t n, const int32_t* values);
bool Shader_SetUniformMatrix(int32_t index, int32_t count, const float* values);

// Frees an error text handed out by the functions above.
void Shader_FreeText(char* text);
