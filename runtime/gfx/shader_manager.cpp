/*
 * Owns the table of GL programs and writes uniforms to the one applied. A record keeps copies of
 * its two texts and attribute names, so Shader_Link can rebuild it after its GL objects are gone.
 * Linking also builds the sampler, uniform and attribute tables that later lookups and setters
 * index. Switching takes two steps: Shader_SetPending notes an index and Shader_ApplyPending binds
 * it. s_inUse mirrors GL's current program to skip repeated binds, so code that binds directly
 * must keep it in step.
 */
#include "runtime/gfx/shader_manager.h"

#include <cstdio>
#include <cstring>

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"

namespace {
// Marks a GL name that was never created; 0 is what GL returns on failure, and neither is passed
// to a delete call.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Longer uniform names are cut to 127 characters by GL.
constexpr int kMaxNameLength = 128;

// Entries are only appended until Shader_DeleteAll, so an index stays good for the life of the
// table.
ShaderProgram** s_programs = nullptr;
int32_t s_count = 0;
// The program index last bound through Shader_ApplyPending, -1 for none; s_pending is the one
// asked for since.
int32_t s_requested = -1;
int32_t s_pending = -1;
bool s_switchPending = false;
// A GL program name, not a table index.
uint32_t s_inUse = 0;

// The order has to match the kU_ constants, which index uniformLocations.
const char* const kStandardNames[kU_StandardCount] = {
    "kw_Matrices",        "kw_BaseTexture",    "kw_LightingEnabled",
    "kw_VS_FogEnabled",   "kw_FogStart",       "kw_RcpFogRange",
    "kw_PS_FogEnabled",   "kw_FogColour",      "kw_AlphaTestEnabled",
    "kw_AlphaRefValue",   "u_LightEnv.ambientcol", "u_LightEnv.m_dirLights_dir",
    "u_LightEnv.m_dirLights_diffusecol", "u_LightEnv.m_pointLights_posrange",
    "u_LightEnv.m_pointLights_diffusecol",
};

char* CopyText(const char* text) { return EngineString_Dup(text, __FILE__, __LINE__); }

// Frees the text already at *errorOut, so the caller must start it at null or at text from the
// same allocator.
void StoreError(char** errorOut, const char* text) {
  if (errorOut == nullptr) return;
  g_Console->Output("Copying error %s\n", text);
  MemoryManager::Free(*errorOut);
  *errorOut = CopyText(text);
}

// Leaves the attribute names alone, because a relink needs them to build the tables again.
// Pointers and counts are cleared, so a second call finds nothing to free.
void FreeTables(ShaderProgram* r) {
  for (int32_t i = 0; i < r->samplerCount; ++i) MemoryManager::Free(r->samplers[i].name);
  MemoryManager::Free(r->samplers);
  r->samplers = nullptr;
  r->samplerCount = 0;
  for (int32_t i = 0; i < r->uniformCount; ++i) MemoryManager::Free(r->uniforms[i].name);
  MemoryManager::Free(r->uniforms);
  r->uniforms = nullptr;
  r->uniformCount = 0;
  MemoryManager::Free(r->attribLocations);
  MemoryManager::Free(r->attribUsages);
  MemoryManager::Free(r->attribUsageIndices);
  r->attribLocations = r->attribUsages = r->attribUsageIndices = nullptr;
  r->attribCount = 0;
  r->hasAttribTable = false;
}

void FreeNames(ShaderProgram* r) {
  for (int32_t i = 0; i < r->attribNameCount; ++i) MemoryManager::Free(r->attribNames[i]);
  MemoryManager::Free(r->attribNames);
  r->attribNames = nullptr;
  r->attribNameCount = 0;
}

// Copies first, then frees the old ones: the names given may be the record's own.
void KeepNames(ShaderProgram* r, int32_t count, const char* const* names) {
  auto* copies = static_cast<char**>(
      MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
  // Without memory the names already kept stay in force.
  if (copies == nullptr) return;
  for (int32_t i = 0; i < count; ++i) copies[i] = CopyText(names[i] != nullptr ? names[i] : "");
  FreeNames(r);
  r->attribNames = copies;
  r->attribNameCount = count;
}

// With GL not loaded the names are only forgotten. Both link and destroy start here, so objects
// left by a failed link are released by whichever comes next.
void DeleteGL(ShaderProgram* r) {
  if (GLApi_Loaded()) {
    if (r->program != kNone && r->program != 0) {
      // GL puts off deleting a program that is current, so it is unbound first, and s_inUse must
      // not go on naming it.
      if (s_inUse == r->program) {
        g_GL.UseProgram(0);
        s_inUse = 0;
      }
      g_GL.DeleteProgram(r->program);
    }
    if (r->vertexShader != kNone && r->vertexShader != 0) g_GL.DeleteShader(r->vertexShader);
    if (r->fragmentShader != kNone && r->fragmentShader != 0) g_GL.DeleteShader(r->fragmentShader);
  }
  r->program = r->vertexShader = r->fragmentShader = kNone;
}

void Destroy(ShaderProgram* r) {
  if (r == nullptr) return;
  DeleteGL(r);
  FreeTables(r);
  FreeNames(r);
  MemoryManager::Free(r->vertexText);
  MemoryManager::Free(r->fragmentText);
  MemoryManager::Free(r);
}

// Components per column for matrices and per vector otherwise. Types not listed, among them the
// four-component ones, count as 4.
int32_t ComponentsOf(uint32_t type) {
  switch (type) {
    case GL_FLOAT:
    case GL_INT:
    case GL_BOOL: return 1;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_BOOL_VEC2:
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_BOOL_VEC3:
    case GL_FLOAT_MAT3: return 3;
    default: return 4;
  }
}

// Number of columns, with 1 for anything that is not a matrix; the setters test for more than 1 to
// pick the matrix path.
int32_t MatrixSizeOf(uint32_t type) {
  switch (type) {
    case GL_FLOAT_MAT2: return 2;
    case GL_FLOAT_MAT3: return 3;
    case GL_FLOAT_MAT4: return 4;
    default: return 1;
  }
}

// Binds the program to read its uniforms, then gives back whatever program was
// in use: a program linked mid-frame must not unbind the one being drawn with.
void BuildUniformTables(ShaderProgram* r) {
  const uint32_t previous = s_inUse;
  g_GL.UseProgram(r->program);
  GLint active = 0;
  g_GL.GetProgramiv(r->program, GL_ACTIVE_UNIFORMS, &active);
  int32_t samplers = 0;
  int32_t others = 0;
  int32_t baseIndex = -1;
  char name[kMaxNameLength];
  // The first pass only counts, to size the arrays, and finds the base sampler. The second must
  // sort types in the same way, or it would write past them. Cube samplers go in neither table.
  for (GLint i = 0; i < active; ++i) {
    GLint size = 0;
    GLenum type = 0;
    g_GL.GetActiveUniform(r->program, static_cast<GLuint>(i), kMaxNameLength, nullptr, &size, &type, name);
    if (type == GL_SAMPLER_2D) {
      ++samplers;
      if (std::strcmp(name, "kw_BaseTexture") == 0) baseIndex = i;
    } else if (type != GL_SAMPLER_CUBE) {
      ++others;
    }
  }
  if (samplers > 0) {
    r->samplers = static_cast<ShaderSampler*>(
        MemoryManager::Alloc(sizeof(ShaderSampler) * static_cast<size_t>(samplers), __FILE__, __LINE__, true));
  }
  if (others > 0) {
    r->uniforms = static_cast<ShaderUniform*>(
        MemoryManager::Alloc(sizeof(ShaderUniform) * static_cast<size_t>(others), __FILE__, __LINE__, true));
  }
  // Stage 0 is held for kw_BaseTexture if the program has it. With active samplers A,
  // kw_BaseTexture, B the stages are 1, 0, 2; without the base texture they simply count from 0.
  int32_t nextStage = baseIndex >= 0 ? 1 : 0;
  for (GLint i = 0; i < active; ++i) {
    GLint size = 0;
    GLenum type = 0;
    g_GL.GetActiveUniform(r->program, static_cast<GLuint>(i), kMaxNameLength, nullptr, &size, &type, name);
    const GLint location = g_GL.GetUniformLocation(r->program, name);
    if (type == GL_SAMPLER_2D) {
      const int32_t stage = i == baseIndex ? 0 : nextStage++;
      // The stage doubles as the index, so the sampler table is in stage order rather than GL's
      // order.
      ShaderSampler& s = r->samplers[stage];
      s.name = CopyText(name);
      s.location = location;
      s.stage = stage;
      // glUniform writes to the current program, which is why this one was bound above.
      g_GL.Uniform1i(location, stage);
      ++r->samplerCount;
    } else if (type != GL_SAMPLER_CUBE) {
      ShaderUniform& u = r->uniforms[r->uniformCount++];
      u.name = CopyText(name);
      u.location = location;
      u.type = type;
      u.components = ComponentsOf(type);
      u.matrixSize = MatrixSizeOf(type);
      // A mat3 gives 3 * 3 = 9, a vec3 gives 3 * 1 = 3.
      u.floatsPerElement = u.components * u.matrixSize;
      u.arraySize = size;
    }
  }
  g_GL.UseProgram(previous);
  s_inUse = previous;
}

// Fills three parallel arrays, one entry per name in the caller's order. A name the program does
// not use keeps its entry, with location -1.
void BindAttributes(ShaderProgram* r, int32_t count, const char* const* names) {
  const size_t bytes = sizeof(int32_t) * static_cast<size_t>(count);
  r->attribLocations = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
  r->attribUsages = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
  r->attribUsageIndices = static_cast<int32_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
  // Indexed by usage, 1 to 4, to number attributes that share one. Position, texture coordinate,
  // colour and a custom name have usages 1, 4, 2, 4 and usage indices 0, 0, 0, 1.
  int32_t seen[5] = {};
  for (int32_t i = 0; i < count; ++i) {
    const char* name = names[i] != nullptr ? names[i] : "";
    r->attribLocations[i] = g_GL.GetAttribLocation(r->program, name);
    const int32_t usage = Shader_AttributeUsage(name);
    r->attribUsages[i] = usage;
    r->attribUsageIndices[i] = seen[usage]++;
  }
  r->attribCount = count;
  r->hasAttribTable = true;
}

// The uniform setters reach their target through the applied script shader, not through
// s_requested. The GL calls that follow write to GL's current program, so the applied shader's
// program has to be bound by then.
ShaderProgram* AppliedProgram() {
  Shader* shader = Shader_GetApplied();
  if (shader == nullptr) return nullptr;
  ShaderProgram* p = Shader_GetProgram(shader->program);
  return p != nullptr && p->HasProgram() ? p : nullptr;
}

// Null makes the setters return false: no usable applied program, or an index outside its table,
// such as the -1 of a failed lookup.
const ShaderUniform* AppliedUniform(int32_t index) {
  ShaderProgram* p = AppliedProgram();
  if (p == nullptr || index < 0 || index >= p->uniformCount) return nullptr;
  return &p->uniforms[index];
}

// Element count for n values: a partial last element counts while n is below
// the uniform's whole size; beyond it whole elements only, at most the array.
int32_t ElementCount(const ShaderUniform& u, int32_t n) {
  const int32_t total = u.components * u.matrixSize * u.arraySize;
  // For a vec4[3] the total is 12: 6 values make (6 + 3) / 4 = 2 elements, the second half filled,
  // and 20 values make 5, cut to 3.
  int32_t elements = n < total ? (n + u.components - 1) / u.components : n / u.components;
  return elements > u.arraySize ? u.arraySize : elements;
}

template <class T>
void SendVector(const ShaderUniform& u, int32_t elements, const T* values);

template <>
void SendVector<float>(const ShaderUniform& u, int32_t elements, const float* v) {
  switch (u.components) {
    case 1: g_GL.Uniform1fv(u.location, elements, v); break;
    case 2: g_GL.Uniform2fv(u.location, elements, v); break;
    case 3: g_GL.Uniform3fv(u.location, elements, v); break;
    default: g_GL.Uniform4fv(u.location, elements, v); break;
  }
}

template <>
void SendVector<int32_t>(const ShaderUniform& u, int32_t elements, const int32_t* v) {
  switch (u.components) {
    case 1: g_GL.Uniform1iv(u.location, elements, v); break;
    case 2: g_GL.Uniform2iv(u.location, elements, v); break;
    case 3: g_GL.Uniform3iv(u.location, elements, v); break;
    default: g_GL.Uniform4iv(u.location, elements, v); break;
  }
}

// Takes whole matrices, column by column, as GL_FALSE asks for no transpose.
void SendMatrix(const ShaderUniform& u, int32_t elements, const float* v) {
  switch (u.matrixSize) {
    case 2: g_GL.UniformMatrix2fv(u.location, elements, GL_FALSE, v); break;
    case 3: g_GL.UniformMatrix3fv(u.location, elements, GL_FALSE, v); break;
    default: g_GL.UniformMatrix4fv(u.location, elements, GL_FALSE, v); break;
  }
}

// Sends `elements` elements from n values; a partial last element is completed
// with zeros from a padded copy, never read past the caller's values.
template <class T>
void SendPadded(const ShaderUniform& u, int32_t elements, int32_t n, const T* values) {
  // For 2 elements of vec4 and 6 values, 8 are needed, so the last two are sent as zeros.
  const int32_t needed = elements * u.components;
  if (needed <= n) {
    SendVector<T>(u, elements, values);
    return;
  }
  auto* padded = static_cast<T*>(MemoryManager::Alloc(sizeof(T) * static_cast<size_t>(needed), __FILE__, __LINE__, true));
  if (padded == nullptr) return;
  std::memcpy(padded, values, sizeof(T) * static_cast<size_t>(n));
  SendVector<T>(u, elements, padded);
  MemoryManager::Free(padded);
}
}  // namespace

// Returns 1 for position, 2 for colour, 3 for normal and 4 for any other name. BindAttributes uses
// the result as an array index, so a new value needs a larger array there.
int32_t Shader_AttributeUsage(const char* name) {
  if (std::strcmp(name, "in_Position") == 0) return 1;
  if (std::strcmp(name, "in_Normal") == 0) return 3;
  for (const char* stem : {"in_Colour", "in_Color"}) {
    const size_t n = std::strlen(stem);
    if (std::strncmp(name, stem, n) != 0) continue;
    const char* rest = name + n;
    if (*rest == '\0') return 2;
    // A number 0 to 16 follows, written without leading zeros: in_Colour01 is
    // some other attribute, a texture coordinate.
    const bool oneDigit = rest[0] >= '0' && rest[0] <= '9' && rest[1] == '\0';
    // in_Colour16 counts as a colour; in_Colour17 does not.
    const bool tenToSixteen = rest[0] == '1' && rest[1] >= '0' && rest[1] <= '6' && rest[2] == '\0';
    if (oneDigit || tenToSixteen) return 2;
  }
  return 4;
}

// Returns a shader object the caller must delete, or 0. On a compile failure the log and source go
// to the console, and the log also to errorOut if given.
uint32_t Shader_CompileStage(uint32_t type, const char* source, char** errorOut) {
  const GLuint shader = g_GL.CreateShader(type);
  if (shader == 0) {
    StoreError(errorOut, "Could not create GL shader object\n");
    return 0;
  }
  g_GL.ShaderSource(shader, 1, &source, nullptr);
  g_GL.CompileShader(shader);
  GLint status = 0;
  g_GL.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status != 0) return shader;
  GLint length = 0;
  g_GL.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // A driver may report an empty log length, so a buffer of usable size is asked for anyway.
  if (length <= 1) length = 1024;
  auto* log = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
  if (log != nullptr) {
    g_GL.GetShaderInfoLog(shader, length, nullptr, log);
    g_Console->Output("Error compiling shader:\n%s\n", log);
    g_Console->Output("\n%s\n", source);
    StoreError(errorOut, log);
    MemoryManager::Free(log);
  }
  g_GL.DeleteShader(shader);
  return 0;
}

// Builds or rebuilds the record's program from its stored texts. The failed stage is 1 for the
// fragment shader and 0 for any other failure, so 0 does not always mean the vertex shader.
bool Shader_Link(ShaderProgram* r, char** errorOut, int32_t* failedStageOut, int32_t attribCount,
                 const char* const* attribNames) {
  auto fail = [&](int32_t stage) {
    if (failedStageOut != nullptr) *failedStageOut = stage;
    return false;
  };
  // The old objects and tables go first: locations and table entries describe one linked program
  // and mean nothing for the next.
  DeleteGL(r);
  FreeTables(r);
  // Names given now replace those kept; none given (a relink) uses the kept ones.
  if (attribCount > 0 && attribNames != nullptr) KeepNames(r, attribCount, attribNames);
  const uint32_t vs = Shader_CompileStage(GL_VERTEX_SHADER, r->vertexText, errorOut);
  if (vs == 0) return fail(0);
  // Stored at once, so that if the fragment stage fails the record still owns this shader and
  // DeleteGL can release it.
  r->vertexShader = vs;
  const uint32_t fs = Shader_CompileStage(GL_FRAGMENT_SHADER, r->fragmentText, errorOut);
  if (fs == 0) return fail(1);
  r->fragmentShader = fs;
  const GLuint program = g_GL.CreateProgram();
  if (program == 0) {
    StoreError(errorOut, "Could not create GL program object\n");
    return fail(0);
  }
  r->program = program;
  g_GL.AttachShader(program, vs);
  g_GL.AttachShader(program, fs);
  g_GL.LinkProgram(program);
  GLint status = 0;
  g_GL.GetProgramiv(program, GL_LINK_STATUS, &status);
  if (status == 0) {
    GLint length = 0;
    g_GL.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) length = 1024;
    auto* log = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
    if (log != nullptr) {
      g_GL.GetProgramInfoLog(program, length, nullptr, log);
      g_Console->Output("Error linking program:\n%s\n", log);
      StoreError(errorOut, log);
      MemoryManager::Free(log);
    }
    // A program that did not link cannot be used; its objects go with the record.
    return fail(0);
  }
  r->positionLocation = g_GL.GetAttribLocation(program, "in_Position");
  r->normalLocation = g_GL.GetAttribLocation(program, "in_Normal");
  r->textureCoordLocation = g_GL.GetAttribLocation(program, "in_TextureCoord");
  r->colourLocation = g_GL.GetAttribLocation(program, "in_Colour");
  // Names the program lacks get -1, a location glUniform calls silently ignore.
  for (int i = 0; i < kU_StandardCount; ++i) r->uniformLocations[i] = g_GL.GetUniformLocation(program, kStandardNames[i]);
  BuildUniformTables(r);
  if (r->attribNameCount > 0) BindAttributes(r, r->attribNameCount, r->attribNames);
  r->matrixGeneration = 0xFFFFFFFFu;
  return true;
}

namespace {

// Refuses missing or empty text. The texts are copied, so the caller may free its own straight
// after. Fields not set here, such as counts, table pointers and linkOnFirstUse, are relied on to
// start at zero.
ShaderProgram* NewRecord(const char* vertexText, const char* fragmentText) {
  if (vertexText == nullptr || fragmentText == nullptr || *vertexText == '\0' || *fragmentText == '\0') return nullptr;
  auto* r = static_cast<ShaderProgram*>(MemoryManager::Alloc(sizeof(ShaderProgram), __FILE__, __LINE__, true));
  if (r == nullptr) return nullptr;
  r->vertexShader = r->fragmentShader = r->program = kNone;
  r->positionLocation = r->normalLocation = r->textureCoordLocation = r->colourLocation = -1;
  for (int32_t& l : r->uniformLocations) l = -1;
  r->matrixGeneration = 0xFFFFFFFFu;
  r->vertexText = CopyText(vertexText);
  r->fragmentText = CopyText(fragmentText);
  return r;
}

// Takes ownership of the record: if the table cannot grow, the record is destroyed and -1
// returned.
int32_t Register(ShaderProgram* r) {
  MemoryManager::ReAllocPtr(&s_programs, sizeof(ShaderProgram*) * static_cast<size_t>(s_count + 1), __FILE__,
                            __LINE__);
  if (s_programs == nullptr) {
    Destroy(r);
    s_count = 0;
    return -1;
  }
  s_programs[s_count] = r;
  return s_count++;
}

}  // namespace

// Returns the table index, or -1 with nothing registered. Missing or empty text leaves errorOut
// and failedStageOut untouched, so callers cannot rely on an error text for each failure.
int32_t Shader_CreateProgram(const char* vertexText, const char* fragmentText, char** errorOut,
                             int32_t* failedStageOut, int32_t attribCount, const char* const* attribNames) {
  ShaderProgram* r = NewRecord(vertexText, fragmentText);
  if (r == nullptr) return -1;
  if (!Shader_Link(r, errorOut, failedStageOut, attribCount, attribNames)) {
    Destroy(r);
    return -1;
  }
  return Register(r);
}

// Makes no GL call, and an index here says nothing about whether the texts compile;
// Shader_GetLinkedProgram finds that out.
int32_t Shader_CreateProgramLinkedOnFirstUse(const char* vertexText, const char* fragmentText) {
  ShaderProgram* r = NewRecord(vertexText, fragmentText);
  if (r == nullptr) return -1;
  r->linkOnFirstUse = true;
  return Register(r);
}

// The getter that carries out a deferred link. Shader_GetProgram hands back the record as it
// stands, perhaps not yet linked.
ShaderProgram* Shader_GetLinkedProgram(int32_t index) {
  ShaderProgram* r = Shader_GetProgram(index);
  if (r != nullptr && r->linkOnFirstUse) {
    // Once: a program that does not link stays without one, as if never made.
    r->linkOnFirstUse = false;
    Shader_Link(r, nullptr, nullptr, 0, nullptr);
  }
  return r;
}

ShaderProgram* Shader_GetProgram(int32_t index) {
  if (index < 0 || index >= s_count) return nullptr;
  return s_programs[index];
}

int32_t Shader_ProgramCount() { return s_count; }

// The index and attribute names survive, but the uniform tables are rebuilt, so pointers into the
// old ones are no longer valid.
bool Shader_Relink(int32_t index) {
  ShaderProgram* r = Shader_GetProgram(index);
  if (r == nullptr) return false;
  return Shader_Link(r, nullptr, nullptr, 0, nullptr);
}

// Takes a GL name, not a table index.
void Shader_UseProgram(uint32_t glProgram) {
  if (glProgram == s_inUse) return;
  s_inUse = glProgram;
  g_GL.UseProgram(glProgram);
}

// For when GL's binding is no longer what s_inUse says: the next nonzero program is bound even if
// it was the last one used here.
void Shader_ForgetProgramInUse() { s_inUse = 0; }

// A null shader gives index -1, meaning no script program.
void Shader_Select(Shader* shader) {
  Shader_SetApplied(shader);
  Shader_SetPending(shader != nullptr ? shader->program : -1);
}

void Shader_SetPending(int32_t index) {
  if (index == s_pending) return;
  // Going back to the bound program cancels the switch: with 3 bound, asking for 5 sets the flag
  // and asking for 3 again clears it.
  s_switchPending = index != s_requested;
  s_pending = index;
}

bool Shader_SwitchPending() { return s_switchPending; }
int32_t Shader_GetRequested() { return s_requested; }

// Looks the record up with Shader_GetProgram, so a deferred program must have been linked
// beforehand.
void Shader_ApplyPending() {
  if (!s_switchPending) return;
  s_requested = s_pending;
  ShaderProgram* p = Shader_GetProgram(s_requested);
  if (p != nullptr && p->HasProgram()) {
    Shader_UseProgram(p->program);
  } else {
    // Nothing usable was asked for. GL's binding is left as it is and only the index is cleared.
    s_requested = -1;
  }
  s_switchPending = false;
}

// Links again the records that have no program, as after Shader_ReleaseAll. Those still waiting
// for their first use are passed over and keep their deferred link.
void Shader_RecompileAll() {
  for (int32_t i = 0; i < s_count; ++i) {
    if (!s_programs[i]->HasProgram() && !s_programs[i]->linkOnFirstUse) {
      Shader_Link(s_programs[i], nullptr, nullptr, 0, nullptr);
    }
  }
  ShaderProgram* p = Shader_GetProgram(s_requested);
  if (p != nullptr && p->HasProgram()) {
    Shader_UseProgram(p->program);
  } else {
    s_requested = -1;
  }
  // A switch asked for but not yet made is dropped here, so the caller has to select again.
  if (s_requested != s_pending) {
    s_pending = s_requested;
    s_switchPending = false;
  }
}

// Drops the GL objects but keeps the records, with texts and attribute names, so
// Shader_RecompileAll can bring them back under the same indices.
void Shader_ReleaseAll() {
  if (GLApi_Loaded()) g_GL.UseProgram(0);
  s_inUse = 0;
  for (int32_t i = 0; i < s_count; ++i) DeleteGL(s_programs[i]);
}

// Also frees the records, so indices held elsewhere, such as Shader::program, no longer find
// anything.
void Shader_DeleteAll() {
  for (int32_t i = 0; i < s_count; ++i) Destroy(s_programs[i]);
  MemoryManager::Free(s_programs);
  s_programs = nullptr;
  s_count = 0;
  s_requested = s_pending = -1;
  s_switchPending = false;
  s_inUse = 0;
}

// Returns a position in the program's uniform table, not a GL location; the setters expect this
// index.
int32_t Shader_GetUniformIndex(const Shader* shader, const char* name) {
  if (shader == nullptr) return -1;
  ShaderProgram* p = Shader_GetProgram(shader->program);
  if (p == nullptr || !p->HasProgram() || p->uniforms == nullptr) return -1;
  const GLint location = g_GL.GetUniformLocation(p->program, name);
  if (location < 0) return -1;
  for (int32_t i = 0; i < p->uniformCount; ++i) {
    // Matched by location rather than by name, because GL lists an array as "name[0]" while both
    // "name" and "name[0]" give the same location.
    if (p->uniforms[i].location == location) return i;
  }
  return -1;
}

// Returns the texture stage, by exact name and without asking GL.
int32_t Shader_GetSamplerIndex(const Shader* shader, const char* name) {
  if (shader == nullptr) return -1;
  ShaderProgram* p = Shader_GetProgram(shader->program);
  if (p == nullptr) return -1;
  for (int32_t i = 0; i < p->samplerCount; ++i) {
    if (p->samplers[i].name != nullptr && std::strcmp(p->samplers[i].name, name) == 0) return p->samplers[i].stage;
  }
  return -1;
}

// Writes one element. Missing values go as zero and surplus ones are dropped: an ivec3 given 5 and
// 7 receives 5, 7, 0.
bool Shader_SetUniformI(int32_t index, int32_t n, const double* values) {
  const ShaderUniform* u = AppliedUniform(index);
  if (u == nullptr) return false;
  // Batched geometry has to be drawn with the old value first.
  Graphics::Flush();
  int32_t v[4] = {};
  for (int32_t i = 0; i < n && i < u->components && i < 4; ++i) v[i] = Real_ToInt32(values[i]);
  SendVector<int32_t>(*u, 1, v);
  return true;
}

// The float counterpart, also one element: a vec2 given 1, 2, 3 receives 1, 2.
bool Shader_SetUniformFValues(int32_t index, int32_t n, const double* values) {
  const ShaderUniform* u = AppliedUniform(index);
  if (u == nullptr) return false;
  float v[4] = {};
  for (int32_t i = 0; i < n && i < u->components && i < 4; ++i) v[i] = static_cast<float>(values[i]);
  SendVector<float>(*u, 1, v);
  return true;
}

// False means there was no such uniform; an empty or null list is accepted and sends nothing.
bool Shader_SetUniformF(int32_t index, int32_t n, const float* values) {
  const ShaderUniform* u = AppliedUniform(index);
  if (u == nullptr) return false;
  if (n <= 0 || values == nullptr) return true;
  if (u->matrixSize > 1) {
    // Matrices go whole or not at all: 40 floats for a mat4[8] send 2 matrices and the last 8
    // floats are ignored.
    int32_t elements = n / u->floatsPerElement;
    if (elements > u->arraySize) elements = u->arraySize;
    if (elements > 0) SendMatrix(*u, elements, values);
    return true;
  }
  SendPadded<float>(*u, ElementCount(*u, n), n, values);
  return true;
}

bool Shader_SetUniformIArray(int32_t index, int32_t n, const int32_t* values) {
  const ShaderUniform* u = AppliedUniform(index);
  if (u == nullptr) return false;
  if (n <= 0 || values == nullptr) return true;
  Graphics::Flush();
  if (u->matrixSize > 1) {
    int32_t elements = n / u->floatsPerElement;
    if (elements > u->arraySize) elements = u->arraySize;
    if (elements <= 0) return true;
    // The matrix calls take floats only, so just the integers of whole matrices are converted, in
    // a temporary copy.
    const int32_t count = elements * u->floatsPerElement;
    auto* f = static_cast<float*>(MemoryManager::Alloc(sizeof(float) * static_cast<size_t>(count), __FILE__, __LINE__, false));
    if (f == nullptr) return true;
    for (int32_t i = 0; i < count; ++i) f[i] = static_cast<float>(values[i]);
    SendMatrix(*u, elements, f);
    MemoryManager::Free(f);
    return true;
  }
  SendPadded<int32_t>(*u, ElementCount(*u, n), n, values);
  return true;
}

// `values` must hold count * 16 floats; the count is passed on without being cut to the array
// size.
bool Shader_SetUniformMatrix(int32_t index, int32_t count, const float* values) {
  const ShaderUniform* u = AppliedUniform(index);
  if (u == nullptr || u->components != 4) return false;
  Graphics::Flush();
  g_GL.UniformMatrix4fv(u->location, count, GL_FALSE, values);
  return true;
}

// Error texts come from MemoryManager, so other files release them through here rather than with
// free or delete.
void Shader_FreeText(char* text) { MemoryManager::Free(text); }
