/*
 * Reads shader records from the game data and switches drawing between them. SHDR_Load fills the
 * table without compiling; Shader_Get compiles a record at its first use. Shader_Set then requests
 * it, and Shader_Apply flushes, selects its program and uploads matrices and lights. Names and
 * sources point into the game data block, which must outlive the table, while GL programs belong
 * to the program table and are referred to by index.
 */
#include "runtime/gfx/script_shader.h"

#include <cstring>

#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"

namespace {
Shader** s_table = nullptr;
int32_t s_count = 0;
Shader* s_requested = nullptr;
Shader* s_applied = nullptr;
// True while the requested shader differs from the applied one.
bool s_pending = false;
int32_t s_baseStage = 0;

// In ShaderHandle order, since the enum value is the index here.
const char* const kHandleNames[kSH_Count] = {
    "kw_BaseTexture",    "kw_Matrices",       "kw_Lights_Direction", "kw_Lights_PosRange", "kw_Lights_Colour",
    "kw_AmbientColour",  "kw_LightingEnabled", "kw_VS_FogEnabled",   "kw_PS_FogEnabled",   "kw_FogStart",
    "kw_RcpFogRange",    "kw_FogColour",      "kw_AlphaTestEnabled", "kw_AlphaRefValue",
};

// Only the array of attribute names is owned; the strings in it, like the name and sources, lie in
// the game data.
void FreeRecord(Shader* s) {
  if (s == nullptr) return;
  MemoryManager::Free(s->attribNames);
  Shader_FreeText(s->errorText);
  delete s;
}

// The old text is freed before the new one is copied, so `text` must not be the record's own
// errorText.
void SetError(Shader* s, const char* text) {
  Shader_FreeText(s->errorText);
  const size_t n = std::strlen(text);
  s->errorText = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
  if (s->errorText != nullptr) std::memcpy(s->errorText, text, n + 1);
}

void Compile(Shader* s) {
  // Set before the attempt, so a shader that fails is not compiled again at each Shader_Get.
  s->compiled = true;
  // Shader_CreateProgram gives no error text when a source is missing or empty; this supplies one
  // for that case.
  if (!Shader_LoadStandardUniforms(s) && s->errorText == nullptr) {
    g_Console->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                      s->name != nullptr ? s->name : "");
    SetError(s, "Invalid shader");
  }
}
}  // namespace

Shader* Shader_GetApplied() { return s_applied; }
void Shader_SetApplied(Shader* shader) { s_applied = shader; }
Shader* Shader_GetRequestedShader() { return s_requested; }
bool Shader_ChangePending() { return s_pending; }
int32_t Shader_BaseTextureStage() { return s_baseStage; }

bool Shader_LoadStandardUniforms(Shader* s) {
  char* error = nullptr;
  int32_t failedStage = 0;
  s->program = Shader_CreateProgram(s->sources[2], s->sources[3], &error, &failedStage, s->attribCount, s->attribNames);
  if (error != nullptr) {
    Shader_FreeText(s->errorText);
    // The record takes over the text and frees it later.
    s->errorText = error;
    s->fragmentFailed = failedStage == 1 ? 1 : 0;
  }
  const ShaderProgram* p = Shader_GetProgram(s->program);
  if (p == nullptr || !p->HasProgram()) {
    s->program = -1;
    return false;
  }
  // The base texture is looked up among the samplers and yields a stage; the other names yield
  // indices into the program's uniform table. Either is -1 when the program lacks the name.
  s->handles[kSH_BaseTexture] = Shader_GetSamplerIndex(s, kHandleNames[kSH_BaseTexture]);
  for (int i = kSH_Matrices; i < kSH_Count; ++i) s->handles[i] = Shader_GetUniformIndex(s, kHandleNames[i]);
  return true;
}

// Returns true even for damaged data: bad records leave their slots null and the damage is
// reported once at the end. A record has its name at 0, type word at 4, eight sources at 8 to 39,
// attribute count at 40 and attribute names from 44.
bool SHDR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "SHDR"};
  Shader_FreeTable();
  const uint32_t count = r.TableCount(0, 4);
  if (count > 0) {
    s_table = static_cast<Shader**>(MemoryManager::Alloc(sizeof(Shader*) * count, "Platform/MemoryManager", __LINE__, true));
    if (s_table == nullptr) return true;
    s_count = int32_t(count);
  }
  // Records may be named many times: each record read, attribute list made and
  // text compiled is paid for, so a damaged file runs out instead of making and
  // compiling the same shader again and again.
  ChunkBudget budget(length);
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = r.U32(4 + 4ull * i);
    if (at == 0) continue;
    if (!r.RecordInBlock(at, 44)) {
      r.damaged = true;
      continue;
    }
    ChunkReader e{block, blockSize, block + at, uint32_t(blockSize - at), "SHDR"};
    int32_t attribs = int32_t(e.U32(40));
    // A count that is negative or runs past the block is treated as no attributes.
    if (attribs < 0 || !e.Has(44, uint64_t(attribs) * 4)) attribs = 0;
    if (!budget.Spend(44 + 4 * uint64_t(attribs))) {
      r.damaged = true;
      break;
    }
    // A zero offset means no text and is not damage; a nonzero one that yields no text is.
    auto text = [&](uint64_t field) {
      const uint32_t offset = e.U32(field);
      const char* t = texts.Text(block, blockSize, offset);
      if (t == nullptr && offset != 0) r.damaged = true;
      return t;
    };
    auto* s = new Shader();
    s->index = int32_t(i);
    s->name = text(0);
    const uint32_t typeWord = e.U32(4);
    s->type = int32_t(typeWord & 0x7FFFFFFFu);
    for (int k = 0; k < 8; ++k) s->sources[k] = text(8 + 4ull * k);
    if (attribs > 0) {
      s->attribNames = static_cast<const char**>(
          MemoryManager::Alloc(sizeof(char*) * size_t(attribs), __FILE__, __LINE__, true));
      if (s->attribNames != nullptr) {
        for (int32_t k = 0; k < attribs; ++k) s->attribNames[k] = text(44 + 4ull * k);
        s->attribCount = attribs;
      }
    }
    // The top bit says that a blob table follows the attribute names; the other 31 bits are the
    // type. With 3 attributes the table starts at 56, and its first data and length words are at
    // 60 and 64.
    if ((typeWord & 0x80000000u) != 0) {
      const uint64_t blobAt = 44 + 4ull * uint64_t(attribs);
      if (int32_t(e.U32(blobAt)) > 0) {
        for (int k = 0; k < 4; ++k) {
          const uint32_t data = e.U32(blobAt + 4 + 8ull * k);
          const uint32_t n = e.U32(blobAt + 8 + 8ull * k);
          // The sum is made in 64 bits, so a huge offset cannot wrap round and pass the check.
          if (data != 0 && uint64_t(data) + n <= blockSize) s->blobs[k] = {block + data, n};
        }
      }
    }
    s_table[i] = s;
  }
  ChunkReader_ReportDamage(r);
  return true;
}

void Shader_FreeTable() {
  // The selection points into the table, so it is dropped before the records are freed.
  if (s_applied != nullptr || s_requested != nullptr) {
    s_requested = s_applied = nullptr;
    s_pending = false;
    s_baseStage = 0;
    Shader_Select(nullptr);
  }
  for (int32_t i = 0; i < s_count; ++i) FreeRecord(s_table[i]);
  MemoryManager::Free(s_table);
  s_table = nullptr;
  s_count = 0;
}

int32_t Shader_Count() { return s_count; }

Shader* Shader_Get(int32_t index) {
  Shader* s = index >= 0 && index < s_count ? s_table[index] : nullptr;
  if (s != nullptr && !s->compiled) Compile(s);
  return s;
}

bool Shader_Exists(int32_t index) { return index >= 0 && index < s_count && s_table[index] != nullptr; }

// Exact, case-sensitive match; the lowest index wins among duplicates.
int32_t Shader_Find(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < s_count; ++i) {
    if (s_table[i] != nullptr && s_table[i]->name != nullptr && std::strcmp(s_table[i]->name, name) == 0) return i;
  }
  return -1;
}

const char* Shader_GetName(int32_t index) {
  const Shader* s = Shader_Exists(index) ? s_table[index] : nullptr;  // naming compiles nothing
  return s != nullptr && s->name != nullptr ? s->name : "<undefined>";
}

void Shader_List(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < s_count; ++i) {
    if (s_table[i] != nullptr) out->push_back(i);
  }
}

void Shader_Request(Shader* shader) {
  if (shader == s_requested) return;
  // Asking for the applied shader again cancels a change not yet made.
  s_pending = shader != s_applied;
  s_requested = shader;
}

void Shader_Apply() {
  // Geometry already batched must be drawn with the old shader before the switch.
  Graphics::Flush();
  s_pending = false;
  s_applied = s_requested;
  Shader_Select(s_applied);
  if (s_applied == nullptr) {
    s_baseStage = 0;
    return;
  }
  // A shader without the base sampler has handle -1, and the batch then uses stage 0.
  s_baseStage = s_applied->handles[kSH_BaseTexture] < 0 ? 0 : s_applied->handles[kSH_BaseTexture];
  float m[kMatrixCount][16];
  for (int32_t i = 0; i < kMatrixCount; ++i) GR_GetMatrix(i, m[i]);
  Shader_SetUniformMatrix(s_applied->handles[kSH_Matrices], kMatrixCount, &m[0][0]);
  Shader_SendLights();
}

void Shader_Set(int32_t handle) {
  if (handle == -1) {
    if (s_requested != nullptr) Shader_Request(nullptr);
  } else if (handle >= 0 && handle < s_count) {
    // Compiles at first use. A shader that failed is still returned and can be applied; its
    // program is -1, so uniform writes to it do nothing.
    Shader* s = Shader_Get(handle);
    if (s != nullptr && s != s_requested) Shader_Request(s);
  } else {
    Code_Error("Illegal shader handle");
    return;
  }
  if (s_pending) Shader_Apply();
}

void Shader_Reset() {
  Graphics::Flush();
  if (s_requested != nullptr) Shader_Request(nullptr);
  if (s_pending) Shader_Apply();
}

void Shader_SendLights() {
  if (s_applied == nullptr) return;
  const FixedLights& l = GR_GetLights();
  float direction[8][4], position[8][4], colour[8][4];
  for (int i = 0; i < 8; ++i) {
    // Each light fills one slot in both arrays, with zeros in the one that is not its kind.
    // Disabling clears only the fourth component: an enabled kind 1 light of range 200 sends 200
    // there, a disabled one 0.
    const float enable = (l.enabled >> i & 1u) != 0 ? 1.0f : 0.0f;
    for (int k = 0; k < 3; ++k) {
      direction[i][k] = l.kind[i] == 0 ? l.position[i][k] : 0.0f;
      position[i][k] = l.kind[i] == 1 ? l.position[i][k] : 0.0f;
    }
    direction[i][3] = (l.kind[i] == 0 ? 1.0f : 0.0f) * enable;
    position[i][3] = (l.kind[i] == 1 ? l.range[i] : 0.0f) * enable;
    for (int k = 0; k < 4; ++k) colour[i][k] = l.colour[i][k];
  }
  // The ambient word unpacked whole: a script shader sees its alpha byte too.
  float ambient[4];
  // Lowest byte first: 0xFF804020 becomes about 0.125, 0.251, 0.502, 1.0.
  for (int k = 0; k < 4; ++k) ambient[k] = float((l.ambientColour >> (8 * k)) & 0xFFu) / 255.0f;
  Shader_SetUniformF(s_applied->handles[kSH_AmbientColour], 4, ambient);
  Shader_SetUniformF(s_applied->handles[kSH_LightsDirection], 32, &direction[0][0]);
  Shader_SetUniformF(s_applied->handles[kSH_LightsColour], 32, &colour[0][0]);
  Shader_SetUniformF(s_applied->handles[kSH_LightsPosRange], 32, &position[0][0]);
  const double lighting = Graphics::GetFixedFunctionState().lighting ? 1.0 : 0.0;
  Shader_SetUniformI(s_applied->handles[kSH_LightingEnabled], 1, &lighting);
}
