// Readers of the code's reference chunks on damaged data: counts and chains are
// held to what the chunk and the block can hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/boot/init_functions.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_chunks.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_ids.h"
#include "tests/support/capture_console.h"

namespace {

void Put(std::vector<uint8_t>& block, size_t at, uint32_t value) { std::memcpy(block.data() + at, &value, 4); }

class CodeChunks : public ::testing::Test {
 protected:
  void SetUp() override {
    m_version = g_GameHeader.formatVersion;
    g_GameHeader.formatVersion = gamedata::FORMAT_VERSION;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  }
  void TearDown() override {
    g_GameHeader.formatVersion = m_version;
    Variable_ResetIds(0, 0);
  }
  uint8_t m_version = 0;
};

// The global count of the variable chunk sizes the name list: a count far beyond
// the entries the chunk holds is damage, cut to those entries.
TEST_F(CodeChunks, AGlobalCountBeyondTheVariableEntriesIsCutToThem) {
  constexpr uint32_t kEntries = 2;
  std::vector<uint8_t> block(64 + gamedata::VARI_HEADER_SIZE + kEntries * gamedata::VARI_ENTRY_SIZE + 16, 0);
  const uint32_t chunk = 64, names = 16;
  std::memcpy(block.data() + names, "alpha\0beta", 11);
  Put(block, chunk, 0xFFFFFFF0u);  // global count
  for (uint32_t i = 0; i < kEntries; ++i) {
    const uint32_t entry = chunk + gamedata::VARI_HEADER_SIZE + i * gamedata::VARI_ENTRY_SIZE;
    Put(block, entry, names + 6 * i);  // "alpha", "beta"; no occurrences
  }
  const uint32_t length = gamedata::VARI_HEADER_SIZE + kEntries * gamedata::VARI_ENTRY_SIZE;
  CaptureConsole console;
  const int64_t before = MemoryManager::GetBytesInUse();
  VARI_Load(block.data() + chunk, length, block.data(), block.size());
  EXPECT_LT(MemoryManager::GetBytesInUse() - before, int64_t(1) << 20);
  EXPECT_EQ(Variable_GetGlobalNameCount(), int32_t(kEntries));
  EXPECT_NE(console.text.find("Damaged game data: chunk VARI"), std::string::npos) << console.text;
  EXPECT_EQ(console.text.find("Memory allocation failed"), std::string::npos) << console.text;
}

// Every reference word of the code is patched once: chains that walk the same
// words again (here two entries over one chain whose patched words still lead on)
// are cut once a block's worth of words is patched, and the chunk is damaged.
TEST_F(CodeChunks, ReferenceChainsPatchNoMoreWordsThanTheBlockHolds) {
  Function_Reset();
  InitKwLFunctions();
  // A builtin whose index is 4: its patched words keep the distance 4.
  BuiltinFunction* entry = Function_GetEntry(4);
  ASSERT_NE(entry, nullptr);
  constexpr uint32_t kWords = 256;
  const uint32_t name = 16, chunk = 64, chain = 128;
  std::vector<uint8_t> block(chain + 4 * kWords, 0);
  std::memcpy(block.data() + name, entry->name, std::strlen(entry->name) + 1);
  for (uint32_t w = 0; w < kWords; ++w) Put(block, chain + 4 * w, 4);
  Put(block, chunk, 2);
  for (uint32_t e = 0; e < 2; ++e) {
    const uint32_t at = chunk + 4 + e * gamedata::FUNC_ENTRY_SIZE;
    Put(block, at, name);
    Put(block, at + 4, kWords);
    Put(block, at + 8, chain);
  }
  CaptureConsole console;
  FUNC_Load(block.data() + chunk, 4 + 2 * gamedata::FUNC_ENTRY_SIZE, block.data(), block.size());
  EXPECT_NE(console.text.find("Damaged game data: chunk FUNC"), std::string::npos) << console.text;
  // One chain alone is sound.
  console.text.clear();
  Put(block, chunk, 1);
  FUNC_Load(block.data() + chunk, 4 + gamedata::FUNC_ENTRY_SIZE, block.data(), block.size());
  EXPECT_EQ(console.text, "");
  Function_Reset();
}

// Old-format code is renumbered in place: an entry named by many indices is
// renumbered once (again would change its opcodes again), and entries that
// overlap are paid for, so damaged offsets cannot walk the same bytes over and
// over.
TEST_F(CodeChunks, OldBytecodeIsRenumberedOncePerEntryAndOverlapsArePaidFor) {
  const bool format = g_GameData.bytecodeFormat;
  g_GameData.bytecodeFormat = false;
  constexpr uint32_t kNames = 1000, kWords = 16;
  {
    // Every index names one entry whose words hold old opcode 1 (new opcode 5).
    const uint32_t chunk = 16, entry = chunk + 4 + 4 * kNames, code = entry + 8;
    std::vector<uint8_t> block(code + 4 * kWords, 0);
    Put(block, chunk, kNames);
    for (uint32_t i = 0; i < kNames; ++i) Put(block, chunk + 4 + 4 * i, entry);
    Put(block, entry + 4, 4 * kWords);
    for (uint32_t w = 0; w < kWords; ++w) Put(block, code + 4 * w, 0x01000000u);
    CODE_Load(block.data() + chunk, uint32_t(block.size() - chunk), block.data(), block.size());
    for (uint32_t w = 0; w < kWords; ++w) {
      uint32_t word;
      std::memcpy(&word, block.data() + code + 4 * w, 4);
      EXPECT_EQ(word, 0x05000000u) << w;
    }
  }
  {
    // Entries one word apart over words that read as a code length of 256 and as
    // an opcode renumbering leaves alone: each entry walks 256 bytes of the next.
    const uint32_t chunk = 16, entries = chunk + 4, words = entries + 4 * kNames;
    std::vector<uint8_t> block(words + 4 * (kNames + 80), 0);
    Put(block, chunk, kNames);
    for (uint32_t i = 0; i < kNames; ++i) Put(block, entries + 4 * i, words + 4 * i);
    for (uint32_t w = 0; w < kNames + 80; ++w) Put(block, words + 4 * w, 256);
    CaptureConsole console;
    CODE_Load(block.data() + chunk, uint32_t(block.size() - chunk), block.data(), block.size());
    EXPECT_NE(console.text.find("Damaged game data: chunk CODE"), std::string::npos) << console.text;
  }
  g_GameData.bytecodeFormat = format;
}

// Names are looked up, hashed and copied: entries naming one long text again and
// again run out of what the block can pay for instead of copying or hashing it
// for each.
TEST_F(CodeChunks, EntriesNamingOneLongTextRunOutOfTheBlocksBudget) {
  constexpr uint32_t kEntries = 256, kLongName = 64 * 1024;
  const GameDataFatalHandler fatal = g_GameDataFatal;
  g_GameDataFatal = [](const char*) {};  // the long name is no function: carry on
  const struct {
    const char* chunk;
    uint32_t header, entrySize;
    bool (*load)(const uint8_t*, uint32_t, uint8_t*, size_t);
  } cases[] = {
      {"VARI", gamedata::VARI_HEADER_SIZE, gamedata::VARI_ENTRY_SIZE,
       [](const uint8_t* c, uint32_t n, uint8_t* b, size_t s) { return VARI_Load(c, n, b, s); }},
      {"FUNC", 4, gamedata::FUNC_ENTRY_SIZE, FUNC_Load},
      {"SCPT", 4, 8,
       [](const uint8_t* c, uint32_t n, uint8_t* b, size_t s) { return Script_Load(c, n, b, s); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    const uint32_t name = 16, chunk = name + kLongName + 4;
    const bool slots = std::strcmp(c.chunk, "SCPT") == 0;  // a table of slots naming one record
    const uint32_t record = chunk + c.header + (slots ? 4 * kEntries : 0);
    std::vector<uint8_t> block(record + (slots ? c.entrySize : c.entrySize * kEntries), 0);
    std::memset(block.data() + name, 'v', kLongName + 3);
    Put(block, chunk, kEntries);
    for (uint32_t i = 0; i < kEntries; ++i) {
      if (slots) {
        Put(block, chunk + 4 + 4 * i, record);
      } else {
        Put(block, record + c.entrySize * i, name);
      }
    }
    if (slots) Put(block, record, name);
    CaptureConsole console;
    const int64_t before = MemoryManager::GetBytesInUse();
    c.load(block.data() + chunk, uint32_t(block.size() - chunk), block.data(), block.size());
    const int64_t used = MemoryManager::GetBytesInUse() - before;
    EXPECT_NE(console.text.find("Damaged game data"), std::string::npos) << console.text.substr(0, 300);
    EXPECT_LT(used, int64_t(64) * int64_t(block.size()));
    Script_Free();
    Variable_ResetIds(0, 0);
  }
  g_GameDataFatal = fatal;
}

// The compiled link starts the variable ids afresh after VARI gave them: the
// rebinding writes each occurrence again with the id its name has now, keeping
// the instruction bits, and writes nothing once the occurrences are forgotten
// (a later file's block must not take an earlier file's places).
TEST_F(CodeChunks, VariableOccurrencesAreWrittenAgainWithTheIdsTheNamesHaveNow) {
  const uint32_t names = 16, chunk = 64, word = 160;
  std::vector<uint8_t> block(192, 0);
  std::memcpy(block.data() + names, "alpha", 6);
  Put(block, chunk, 1);  // one global
  const uint32_t entry = chunk + gamedata::VARI_HEADER_SIZE;
  Put(block, entry, names);
  Put(block, entry + gamedata::VARI_ENTRY_SIZE - 8, 1);         // one occurrence
  Put(block, entry + gamedata::VARI_ENTRY_SIZE - 4, word - 4);  // at 4 + first
  Put(block, word, 0xA0000000u);
  const uint32_t length = gamedata::VARI_HEADER_SIZE + 2 * gamedata::VARI_ENTRY_SIZE;
  VARI_Load(block.data() + chunk, length, block.data(), block.size());
  uint32_t loaded = 0;
  std::memcpy(&loaded, block.data() + word, 4);
  ASSERT_EQ(loaded & 0x07FFFFFFu, uint32_t(Variable_FindId("alpha")));

  // Fresh ids in which another name comes first.
  Variable_ResetIds(2, 8);
  Variable_GetOrAddId("zeta");
  const int32_t now = Variable_GetOrAddId("alpha");
  ASSERT_NE(uint32_t(now), loaded & 0x07FFFFFFu);
  VARI_Rebind(block.data(), block.size());
  uint32_t rebound = 0;
  std::memcpy(&rebound, block.data() + word, 4);
  EXPECT_EQ(rebound, 0xA0000000u | uint32_t(now));

  VARI_ForgetOccurrences();
  Put(block, word, 0xA0000000u);
  VARI_Rebind(block.data(), block.size());
  std::memcpy(&rebound, block.data() + word, 4);
  EXPECT_EQ(rebound, 0xA0000000u);
}

}  // namespace
