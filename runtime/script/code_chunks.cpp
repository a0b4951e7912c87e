#include "runtime/script/code_chunks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_operand.h"

using namespace gamedata;

namespace {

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

// Where VARI wrote each variable's id into the code, so that the ids can be
// written again when the compiled link starts the variable ids afresh.
struct VariOccurrences {
  const char* name;
  std::vector<uint32_t> words;
};
std::vector<VariOccurrences> s_variOccurrences;

// Every reference word of the code is patched once, so one chunk's chains can
// never patch more words than the block holds; a chain that goes round in a
// circle or an occurrence count out of all proportion runs out of this budget.
struct PatchBudget {
  uint64_t words;
};

// Walks an occurrence chain of a reference chunk, patching each word. `next` gives
// the distance to the next occurrence from the word's old value; `patch` the new
// word. Stops at a word outside the block, a chain that would loop in place or an
// exhausted budget.
template <class Next, class Patch>
bool PatchChain(uint8_t* block, size_t size, uint64_t start, uint32_t count, PatchBudget& budget, Next next,
                Patch patch) {
  int64_t at = static_cast<int64_t>(start);
  for (uint32_t k = 0; k < count; ++k) {
    if (budget.words == 0) return false;
    --budget.words;
    if (at < 0 || static_cast<uint64_t>(at) + 4 > size) return false;
    uint8_t* word = block + at;
    const uint32_t old = ReadU32(word);
    WriteU32(word, patch(old, static_cast<uint64_t>(at)));
    const int64_t distance = next(old);
    if (distance == 0 && k + 1 < count) return false;
    at += distance;
  }
  return true;
}

int64_t SignExtend(uint32_t value, int bits) {
  const uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const uint32_t v = value & mask;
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
    const uint32_t word = ReadU32(code + at);
    const uint32_t old = (word >> 24) & 0x1F;
    uint32_t renumbered = (word & ~0x1F000000u) | uint32_t(kMap[old]) << 24;
    if (old >= 17 && old <= 22) renumbered = (renumbered & ~0xFF00u) | (old - 16) << 8;
    WriteU32(code + at, renumbered);
    at += 4;
    if (word & 0x40000000u) {
      const uint32_t operand = static_cast<uint32_t>(VM_OperandSize(static_cast<int>((word >> 16) & 0xF)));
      if (operand > length - at) break;
      at += operand;
    }
  }
}

}  // namespace

GameDataFatalHandler g_GameDataFatal = DefaultFatal;

bool CODE_KeepTable(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  g_DebugConsole->Output("Code_Load()\n");
  g_GameData.codeExists = true;
  if (!g_GameDataLoadCode) return true;
  ChunkReader r{block, blockSize, chunk, length, "CODE"};
  g_GameData.codeCount = r.CountedTable(0, &g_GameData.codeOffsets);
  ChunkReader_ReportDamage(r);
  return true;
}

bool VARI_PreScan(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  g_DebugConsole->Output("VARI_Load()\n");
  VARI_Load(chunk, length, block, blockSize);
  g_GameData.variChunk = chunk;
  g_GameData.variWords = length / 4;
  return true;
}

bool CODE_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "CODE"};
  const uint8_t* table = nullptr;
  const int32_t count = r.CountedTable(0, &table);
  // New-format entries keep their bytecode as it is; only old ones are renumbered,
  // each entry once however many indices name it (renumbering twice would change
  // the opcodes again). Entries that overlap or run on are paid for from the
  // chunk's budget, so damaged offsets cannot make the same bytes be walked over
  // and over.
  if (!g_GameData.bytecodeFormat) {
    std::vector<uint32_t> entries;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) entries.push_back(ReadU32(table + 4 * size_t(i)));
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    ChunkBudget budget(length);
    for (const uint32_t entry : entries) {
      if (!r.RecordInBlock(entry, 8)) continue;
      const uint32_t codeLength = ReadU32(block + entry + 4);
      if (uint64_t(entry) + 8 + codeLength > blockSize) {
        r.damaged = true;
        continue;
      }
      if (!budget.Spend(8 + uint64_t(codeLength))) {
        r.damaged = true;
        break;
      }
      RenumberOldBytecode(block + entry + 8, codeLength);
    }
  }
  ChunkReader_ReportDamage(r);
  return true;
}

bool VARI_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "VARI"};
  VARI_ForgetOccurrences();
  if (length <= 31) {
    Variable_ResetIds(0, 0);
    return true;
  }
  const bool newFormat = g_GameHeader.formatVersion > 14;
  uint32_t at = 0;
  uint32_t entrySize = 12;
  if (newFormat) {
    // The global names are entries of this chunk: a count beyond them is damage,
    // and would size the name list by the file's word rather than by its data.
    const uint32_t entries = (length - VARI_HEADER_SIZE) / VARI_ENTRY_SIZE;
    uint32_t globals = r.U32(0);
    if (globals > entries) {
      r.damaged = true;
      globals = entries;
    }
    // The instance count (0 meaning 2) and the most locals are not needed by the ids.
    Variable_ResetIds(static_cast<int32_t>(globals), static_cast<int32_t>((uint64_t(length) + 7) / 20));
    at = VARI_HEADER_SIZE;
    entrySize = VARI_ENTRY_SIZE;
  }
  PatchBudget budget{blockSize / 4};
  // Each name is looked up and copied: damaged entries naming one long text
  // again and again run out of this instead.
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  while (length - at >= entrySize) {
    const uint32_t nameOffset = r.U32(at);
    if (nameOffset == 0) break;
    const char* name = names.Text(block, blockSize, nameOffset);
    if (name == nullptr) {
      r.damaged = true;
      break;
    }
    const uint32_t count = r.U32(at + entrySize - 8);
    const uint32_t first = r.U32(at + entrySize - 4);
    const int32_t id = newFormat ? Variable_AssignId(name) : Variable_FindOrAddCodeName(name);
    if (id < 0) Fatal("Error on load\nUnable to find variable %s\n", name);
    const int bits = newFormat ? 28 : 29;
    s_variOccurrences.push_back({name, {}});
    std::vector<uint32_t>& words = s_variOccurrences.back().words;
    const bool chained = PatchChain(
        block, blockSize, 4ull + first, count, budget, [&](uint32_t old) { return SignExtend(old, bits); },
        [&](uint32_t old, uint64_t wordAt) {
          words.push_back(static_cast<uint32_t>(wordAt));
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
    for (const uint32_t at : v.words) {
      if (uint64_t(at) + 4 > blockSize) continue;
      const uint32_t old = ReadU32(block + at);
      WriteU32(block + at, (old & ~0x07FFFFFFu) | (static_cast<uint32_t>(id) & 0x07FFFFFFu));
    }
  }
}

void VARI_ForgetOccurrences() {
  s_variOccurrences.clear();
  s_variOccurrences.shrink_to_fit();
}

bool FUNC_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "FUNC"};
  const bool newFormat = g_GameHeader.formatVersion > 14;
  uint32_t at = 0;
  uint64_t limit = length;
  if (newFormat) {
    const uint64_t count = r.U32(0);
    at = 4;
    limit = std::min<uint64_t>(length, 4 + count * FUNC_ENTRY_SIZE);
    if (4 + count * FUNC_ENTRY_SIZE > length) r.damaged = true;
  }
  PatchBudget budget{blockSize / 4};
  // Each name is looked up: damaged entries naming one long text again and
  // again run out of this instead.
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  while (limit - at >= FUNC_ENTRY_SIZE) {
    const char* name = names.Text(block, blockSize, r.U32(at));
    if (name == nullptr) {
      r.damaged = true;
      break;
    }
    const uint32_t count = r.U32(at + 4);
    const uint32_t first = r.U32(at + 8);
    int32_t id = -1;
    if (!Function_Find(name, &id) || id < 0) Fatal("Error on load\nUnable to find function %s\n", name);
    const bool chained = PatchChain(
        block, blockSize, first, count, budget, [](uint32_t old) { return SignExtend(old, 32); },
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
