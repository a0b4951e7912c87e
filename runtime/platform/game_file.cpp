#include "runtime/platform/game_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/audio/audio_chunks_stub.h"
#include "runtime/gfx/gfx_chunks_stub.h"
#include "runtime/io/extension_main.h"
#include "runtime/particle/particle_chunks_stub.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/init_functions.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/timing.h"
#include "runtime/run/room_chunks_stub.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_operand.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sequence/sequence_chunks_stub.h"
#include "runtime/ui/ui_chunks_stub.h"
#include "runtime/value/gc.h"
#include "runtime/value/object_def.h"
#include "runtime/world/tag_manager.h"
#include "runtime/world/world_chunks_stub.h"

using namespace gamedata;

GameDataTables g_GameData;
bool g_GameDataLoadCode = true;

namespace {

uint8_t* s_block = nullptr;
size_t s_size = 0;
CompiledCodeLink* s_link = nullptr;

// Where VARI wrote each variable's id into the code, so that the ids can be
// written again when the compiled link starts the variable ids afresh.
struct VariOccurrences {
  const char* name;
  std::vector<uint32_t> words;
};
std::vector<VariOccurrences> s_variOccurrences;

// A fatal load error is shown (console, dialog) rather than thrown: nothing could
// catch it while the game loads, and the process ends with status 1 either way.
void DefaultFatal(const char* message) {
  Code_SetVariableTablesReady(false);
  Code_Error("%s", message);
  std::exit(1);
}

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void ReportContainerDamage() {
  g_Console->Output("Damaged game data: a chunk runs past the end of the file\n");
}

// A u32 count followed by `count` u32 words that all lie inside the chunk; the count
// is cut to what fits (and the chunk marked damaged) otherwise.
int32_t CountedTable(const ChunkReader& r, uint32_t at, const uint8_t** table) {
  uint32_t count = r.U32(at);
  uint64_t room = r.length > at + 4ull ? (r.length - at - 4ull) / 4 : 0;
  if (count > room) {
    r.damaged = true;
    count = static_cast<uint32_t>(room);
  }
  *table = r.data + at + 4;
  return static_cast<int32_t>(count);
}

void FreeTables() {
  s_variOccurrences.clear();
  MemoryManager::Free(g_GameData.features);
  MemoryManager::Free(g_GameData.texturePageIds);
  g_GameData = GameDataTables{};
}

// Walks an occurrence chain of a reference chunk, patching each word. `next` gives
// the distance to the next occurrence from the word's old value; `patch` the new
// word. Stops at a word outside the block or a chain that would loop in place.
template <class Next, class Patch>
bool PatchChain(uint8_t* block, size_t size, uint64_t start, uint32_t count, Next next, Patch patch) {
  int64_t at = static_cast<int64_t>(start);
  for (uint32_t k = 0; k < count; ++k) {
    if (at < 0 || static_cast<uint64_t>(at) + 4 > size) return false;
    uint8_t* word = block + at;
    uint32_t old = ReadU32(word);
    WriteU32(word, patch(old, static_cast<uint64_t>(at)));
    int64_t distance = next(old);
    if (distance == 0 && k + 1 < count) return false;
    at += distance;
  }
  return true;
}

int64_t SignExtend(uint32_t value, int bits) {
  uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  uint32_t v = value & mask;
  if (bits < 32 && (v & (1u << (bits - 1)))) return static_cast<int64_t>(v) - (int64_t(1) << bits);
  return bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(v)) : static_cast<int64_t>(v);
}

void Fatal(const char* format, const char* name) {
  char message[1024];
  std::snprintf(message, sizeof message, format, name);
  g_GameDataFatal(message);
}

// Renumbers the opcodes of one old-format bytecode run in place.
void RenumberOldBytecode(uint8_t* code, uint32_t length) {
  static const uint8_t kMap[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                   20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
  uint32_t at = 0;
  while (length - at >= 4) {
    uint32_t word = ReadU32(code + at);
    uint32_t old = (word >> 24) & 0x1F;
    uint32_t renumbered = (word & ~0x1F000000u) | uint32_t(kMap[old]) << 24;
    if (old >= 17 && old <= 22) renumbered = (renumbered & ~0xFF00u) | (old - 16) << 8;
    WriteU32(code + at, renumbered);
    at += 4;
    if (word & 0x40000000u) {
      uint32_t operand = static_cast<uint32_t>(VM_OperandSize(static_cast<int>((word >> 16) & 0xF)));
      if (operand > length - at) break;
      at += operand;
    }
  }
}

}  // namespace

GameDataFatalHandler g_GameDataFatal = DefaultFatal;

TagText GameData_TagText(uint32_t tag) {
  TagText t;
  std::memcpy(t.text, &tag, 4);
  for (int i = 0; i < 4; ++i) {
    if (static_cast<unsigned char>(t.text[i]) < 0x20 || static_cast<unsigned char>(t.text[i]) > 0x7E) t.text[i] = '?';
  }
  t.text[4] = '\0';
  return t;
}

uint32_t GameData_FormLength(const uint8_t* block, size_t size) {
  return block != nullptr && size >= 8 ? ReadU32(block + 4) : 0;
}

bool GameData_SizeMatches(const uint8_t* block, size_t size) {
  return block != nullptr && size >= 8 && uint64_t(GameData_FormLength(block, size)) + 8 == size;
}

bool GameData_Contains(const void* p) {
  const uint8_t* q = static_cast<const uint8_t*>(p);
  return s_block != nullptr && q >= s_block && q < s_block + s_size;
}

uint8_t* GameData_RememberedBlock() { return s_block; }
size_t GameData_RememberedSize() { return s_size; }
CompiledCodeLink* GameData_GetLink() { return s_link; }
void GameData_SetLink(CompiledCodeLink* link) { s_link = link; }

bool LoadGameData_HasFeature(const char* name) {
  if (name == nullptr) return false;
  for (int32_t i = 0; i < g_GameData.featureCount; ++i) {
    if (g_GameData.features[i] != nullptr && std::strcmp(g_GameData.features[i], name) == 0) return true;
  }
  return false;
}

const char* GameData_GetString(int32_t index) {
  if (index < 0 || index >= g_GameData.stringCount) return nullptr;
  uint32_t entry = ReadU32(g_GameData.stringOffsets + 4 * index);
  if (entry == 0 || uint64_t(entry) + STRG_TEXT_OFFSET > s_size) return nullptr;
  return GameData_TextAt(s_block, s_size, entry + STRG_TEXT_OFFSET);
}

bool LoadGameData_PreScan(uint8_t* block, size_t size) {
  FreeTables();
  s_block = block;
  s_size = size;
  if (!GameData_SizeMatches(block, size)) {
    Code_Error("Error attempting to load wad file with unexpected size %d szFORM %d\n", static_cast<int>(size),
               static_cast<int>(GameData_FormLength(block, size)));
    return false;
  }
  bool sound = GameData_WalkChunks(block, size, [&](const GameDataChunk& c) {
    if (c.length == 0) return;
    ChunkReader r{block, size, c.data, c.length, "?"};
    switch (c.tag) {
      case TAG_GEN7:
      case TAG_GEN8:
      case TAG_GENL:
        g_DebugConsole->Output("Get Header Information\n");
        GameHeader_Read(c.data, c.length, block, size);
        g_GameData.gen8 = c.data;
        g_GameData.bytecodeFormat = g_GameHeader.formatVersion > 14;
        g_DebugConsole->Output("InitKwLFunctions\n");
        InitKwLFunctions();
        break;
      case TAG_CODE:
        g_DebugConsole->Output("Code_Load()\n");
        g_GameData.codeExists = true;
        if (g_GameDataLoadCode) {
          r.tag = "CODE";
          g_GameData.codeCount = CountedTable(r, 0, &g_GameData.codeOffsets);
          ChunkReader_ReportDamage(r);
        }
        break;
      case TAG_STRG:
        g_DebugConsole->Output("ID_STRG\n");
        r.tag = "STRG";
        g_GameData.stringCount = CountedTable(r, 0, &g_GameData.stringOffsets);
        ChunkReader_ReportDamage(r);
        break;
      case TAG_VARI:
        g_DebugConsole->Output("VARI_Load()\n");
        VARI_Load(c.data, c.length, block, size);
        g_GameData.variChunk = c.data;
        g_GameData.variWords = c.length / 4;
        break;
      case TAG_EXTN:
        Extension_Load(c.data, c.length, block, size);
        Extension_LoadNativeLibraries();
        break;
      default:
        break;
    }
  });
  if (!sound) ReportContainerDamage();
  return sound;
}

bool LoadGameData() {
  g_DebugConsole->Output("LoadGameData()\n");
  return LoadGameData_ProcessChunks(s_block, s_size);
}

bool LoadGameData_ProcessChunks(uint8_t* block, size_t size) {
  g_DebugConsole->Output("initialise everything! %p, %u\n", static_cast<void*>(block), static_cast<unsigned>(size));
  Sprite_Init();
  World_ResetAssetTables();
  TagManager_Reset();
  Script_Init();
  Font_InitRenderer();
  Object_CreateTable();
  Room_ResetTable();
  Options_Reset();
  Camera_ResetCurrent();

  CompiledCodeLink* link = s_link;
  if (link != nullptr) {
    Variable_AssignCodeIds(link->variableRefs, link->globalNameCount, link->variableNameCapacity,
                           g_GlobalObject != nullptr);
    VARI_Rebind(block, size);
  }
  GC_BeginLoading();
  if (g_GlobalObject == nullptr) {
    int32_t slots = std::max(Variable_GetGlobalNameCount(), link != nullptr ? link->variableNameCapacity : 0);
    Variable_CreateGlobalObject(slots);
    // Globals are the collector's root: everything a game keeps hangs off them.
    GCRootContainer_Create(g_GlobalObject);
  }

  bool result = true;
  if (!GameData_SizeMatches(block, size)) {
    // The pre-scan reported the size; a file that loads nothing has not loaded.
    result = false;
  } else {
    bool sound = GameData_WalkChunks(block, size, [&](const GameDataChunk& c) {
      TagText name = GameData_TagText(c.tag);
      g_DebugConsole->Output("Process Chunk: %s   %u  (%4.2fMB)\n", name.text, c.length,
                             static_cast<double>(c.length) / 1048576.0);
      if (c.length == 0) return;
      ChunkReader r{block, size, c.data, c.length, name.text};
      switch (c.tag) {
        case TAG_GEN8: GEN8_Load(c.data, c.length, block, size); break;
        case TAG_OPTN: OPTN_Load(c.data, c.length, block, size); break;
        case TAG_LANG: LANG_Load(c.data, c.length, block); break;
        case TAG_EXTN: break;
        case TAG_SOND: SOND_Load(c.data, c.length, block); break;
        case TAG_AGRP: AGRP_Load(c.data, c.length, block); break;
        case TAG_SPRT: SPRT_Load(c.data, c.length, block); break;
        case TAG_BGND: BGND_Load(c.data, c.length, block); break;
        case TAG_PATH: PATH_Load(c.data, c.length, block); break;
        case TAG_SCPT: Script_Load(c.data, c.length, block); break;
        case TAG_GLOB: g_GameData.globalInitCount = CountedTable(r, 0, &g_GameData.globalInitIds); break;
        case TAG_GMEN: g_GameData.gameEndCount = CountedTable(r, 0, &g_GameData.gameEndIds); break;
        case TAG_SHDR: SHDR_Load(c.data, c.length, block); break;
        case TAG_FONT: FONT_Load(c.data, c.length, block); break;
        case TAG_TMLN: TMLN_Load(c.data, c.length, block); break;
        case TAG_OBJT: OBJT_Load(c.data, c.length, block); break;
        case TAG_FEDS: FEDS_Load(c.data, c.length, block); break;
        case TAG_ACRV: ACRV_Load(c.data, c.length, block); break;
        case TAG_SEQN: SEQN_Load(c.data, c.length, block); break;
        case TAG_TAGS: TAGS_Load(c.data, c.length, block, size); break;
        case TAG_ROOM: ROOM_Load(c.data, c.length, block); break;
        case TAG_DAFL: break;
        case TAG_EMBI:
          EMBI_Load(c.data, c.length, block);
          ParticleShapes_Bind();
          break;
        case TAG_TPAG:
          g_GameData.tpag = c.data;
          g_GameData.tpagLength = c.length;
          break;
        case TAG_TGIN: TGIN_Load(c.data, c.length, block); break;
        case TAG_CODE: CODE_Load(c.data, c.length, block, size); break;
        case TAG_VARI: break;
        case TAG_FUNC: FUNC_Load(c.data, c.length, block, size); break;
        case TAG_FEAT: {
          const uint8_t* table = nullptr;
          int32_t count = CountedTable(r, 0, &table);
          MemoryManager::Free(g_GameData.features);
          g_GameData.features = nullptr;
          g_GameData.featureCount = 0;
          if (count > 0) {
            g_GameData.features = static_cast<const char**>(
                MemoryManager::Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
            if (g_GameData.features != nullptr) {
              for (int32_t i = 0; i < count; ++i) g_GameData.features[i] = r.Text(4 + 4ull * i);
              g_GameData.featureCount = count;
            }
          }
          break;
        }
        case TAG_STRG: break;
        case TAG_TXTR: TXTR_Load(c.data, c.length, block, size); break;
        case TAG_AUDO: AUDO_Load(c.data, c.length, block); break;
        case TAG_PSYS: PSYS_Load(c.data, c.length, block); break;
        case TAG_PSEM: PSEM_Load(c.data, c.length, block); break;
        case TAG_UILR: UILR_Load(c.data, c.length, block); break;
        case TAG_NINE: g_Console->Output("Nine-slice resource type not handled yet\n"); break;
        case TAG_HELP:
        case TAG_RASP:
        case TAG_PSPS:
        case TAG_STAT:
          break;
        default:
          g_Console->Output("unknown Chunk %s:%d\n", name.text, static_cast<int>(c.tag));
          result = false;
          break;
      }
      ChunkReader_ReportDamage(r);
    });
    if (!sound) {
      ReportContainerDamage();
      result = false;
    }
  }

  TextureGroup_LinkPages();
  Font_InitRenderer();

  if (link != nullptr) {
    int64_t start = Timing_GetMicroseconds();
    int32_t scriptCount = link->scriptTable != nullptr ? link->scriptCount : 0;
    for (int32_t i = 0; i < scriptCount; ++i) {
      ScriptTableRow& row = link->scriptTable[i];
      if (row.ref == nullptr || row.name == nullptr) continue;
      int32_t index = -1;
      if (Function_Find(row.name, &index) && index > 0) row.ref->id = index;
    }
    int32_t scriptMs = static_cast<int32_t>((Timing_GetMicroseconds() - start) / 1000);
    Variable_PatchCodeReferences(link->variableRefs, CompiledCode_CountVariableRefs(link->variableRefs),
                                 link->functionRefs, CompiledCode_CountFunctionRefs(link->functionRefs),
                                 link->variableNameCapacity, link->scriptCount, scriptMs);
  }
  GC_EndLoading(g_GlobalObject);
  return result;
}

void GameData_ForgetTables() {
  FreeTables();
  Sprite_Init();  // sprites read their frames and masks in place
  s_block = nullptr;
  s_size = 0;
}

bool CODE_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "CODE"};
  const uint8_t* table = nullptr;
  int32_t count = CountedTable(r, 0, &table);
  // New-format entries keep their bytecode as it is; only old ones are renumbered.
  if (!g_GameData.bytecodeFormat) {
    for (int32_t i = 0; i < count; ++i) {
      uint32_t entry = ReadU32(table + 4 * i);
      if (!r.RecordInBlock(entry, 8)) continue;
      uint32_t codeLength = ReadU32(block + entry + 4);
      if (uint64_t(entry) + 8 + codeLength > blockSize) {
        r.damaged = true;
        continue;
      }
      RenumberOldBytecode(block + entry + 8, codeLength);
    }
  }
  ChunkReader_ReportDamage(r);
  return true;
}

bool VARI_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "VARI"};
  if (length <= 31) {
    Variable_ResetIds(0, 0);
    return true;
  }
  const bool newFormat = g_GameHeader.formatVersion > 14;
  uint32_t at = 0;
  uint32_t entrySize = 12;
  if (newFormat) {
    // The instance count (0 meaning 2) and the most locals are not needed by the ids.
    Variable_ResetIds(static_cast<int32_t>(r.U32(0)), static_cast<int32_t>((uint64_t(length) + 7) / 20));
    at = VARI_HEADER_SIZE;
    entrySize = VARI_ENTRY_SIZE;
  }
  while (length - at >= entrySize) {
    uint32_t nameOffset = r.U32(at);
    if (nameOffset == 0) break;
    const char* name = GameData_TextAt(block, blockSize, nameOffset);
    if (name == nullptr) {
      r.damaged = true;
      break;
    }
    uint32_t count = r.U32(at + entrySize - 8);
    uint32_t first = r.U32(at + entrySize - 4);
    int32_t id = newFormat ? Variable_AssignId(name) : Variable_FindOrAddCodeName(name);
    if (id < 0) Fatal("Error on load\nUnable to find variable %s\n", name);
    const int bits = newFormat ? 28 : 29;
    s_variOccurrences.push_back({name, {}});
    std::vector<uint32_t>& words = s_variOccurrences.back().words;
    bool chained = PatchChain(
        block, blockSize, 4ull + first, count, [&](uint32_t old) { return SignExtend(old, bits); },
        [&](uint32_t old, uint64_t at) {
          words.push_back(static_cast<uint32_t>(at));
          return (old & ~0x07FFFFFFu) | (static_cast<uint32_t>(id) & 0x07FFFFFFu);
        });
    if (!chained) r.damaged = true;
    at += entrySize;
  }
  ChunkReader_ReportDamage(r);
  return true;
}

void VARI_Rebind(uint8_t* block, size_t blockSize) {
  const bool newFormat = g_GameHeader.formatVersion > 14;
  for (const VariOccurrences& v : s_variOccurrences) {
    const int32_t id = newFormat ? Variable_GetOrAddId(v.name) : Variable_FindOrAddCodeName(v.name);
    if (id < 0) continue;
    for (uint32_t at : v.words) {
      if (uint64_t(at) + 4 > blockSize) continue;
      const uint32_t old = ReadU32(block + at);
      WriteU32(block + at, (old & ~0x07FFFFFFu) | (static_cast<uint32_t>(id) & 0x07FFFFFFu));
    }
  }
}

bool FUNC_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "FUNC"};
  const bool newFormat = g_GameHeader.formatVersion > 14;
  uint32_t at = 0;
  uint64_t limit = length;
  if (newFormat) {
    uint64_t count = r.U32(0);
    at = 4;
    limit = std::min<uint64_t>(length, 4 + count * FUNC_ENTRY_SIZE);
    if (4 + count * FUNC_ENTRY_SIZE > length) r.damaged = true;
  }
  while (limit - at >= FUNC_ENTRY_SIZE) {
    const char* name = GameData_TextAt(block, blockSize, r.U32(at));
    if (name == nullptr) {
      r.damaged = true;
      break;
    }
    uint32_t count = r.U32(at + 4);
    uint32_t first = r.U32(at + 8);
    int32_t id = -1;
    if (!Function_Find(name, &id) || id < 0) Fatal("Error on load\nUnable to find function %s\n", name);
    bool chained = PatchChain(
        block, blockSize, first, count, [](uint32_t old) { return SignExtend(old, 32); },
        [&](uint32_t, uint64_t wordAt) {
          uint32_t value = static_cast<uint32_t>(id);
          // A function reference of a pushref instruction becomes a script reference.
          if (newFormat && wordAt >= 4 && (ReadU32(block + wordAt - 4) & 0xFF00FFFFu) == 0xFF00FFF5u) {
            value |= 0x5000000u;
          }
          return value;
        });
    if (!chained) r.damaged = true;
    at += FUNC_ENTRY_SIZE;
  }
  ChunkReader_ReportDamage(r);
  return true;
}
