/*
 * Holds the game data block with its size, and answers lookups in the tables kept from it.
 * GameData_Remember has to come before the tables are filled, as it resets g_GameData. The block
 * is borrowed: this code frees the features and texture page arrays, but not the block.
 */
#include "runtime/platform/game_file.h"

#include <cstring>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"

using namespace gamedata;

GameDataTables g_GameData;
bool g_GameDataLoadCode = true;

namespace {

uint8_t* s_block = nullptr;
size_t s_size = 0;
CompiledCodeLink* s_link = nullptr;

uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The reset also zeroes the counts, so string and feature lookups find nothing until the tables
// are filled again.
void FreeTables() {
  MemoryManager::Free(g_GameData.features);
  MemoryManager::Free(g_GameData.texturePageIds);
  g_GameData = GameDataTables{};
}

}  // namespace

TagText GameData_TagText(uint32_t tag) {
  TagText t;
  std::memcpy(t.text, &tag, 4);
  // Bytes outside printable ASCII become '?', so the bytes 47 45 4E 00 read "GEN?".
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
  // The FORM length leaves out its own 8-byte header: a length of 100 fits a block of 108 bytes.
  return block != nullptr && size >= 8 && uint64_t(GameData_FormLength(block, size)) + 8 == size;
}

bool GameData_Contains(const void* p) {
  const uint8_t* q = static_cast<const uint8_t*>(p);
  return s_block != nullptr && q >= s_block && q < s_block + s_size;
}

uint8_t* GameData_RememberedBlock() { return s_block; }
size_t GameData_RememberedSize() { return s_size; }
size_t GameData_ChunkBlockSize(const uint8_t* block, const uint8_t* chunk, uint32_t length) {
  if (block != nullptr && block == s_block) return s_size;
  // A chunk with 100 bytes of data at offset 24 gives 124.
  return chunk != nullptr && block != nullptr && chunk >= block ? size_t(chunk - block) + length : 0;
}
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
  // The sum is 64-bit so that an entry near 2^32 cannot wrap to a small offset and pass the check.
  if (entry == 0 || uint64_t(entry) + STRG_TEXT_OFFSET > s_size) return nullptr;
  return GameData_TextAt(s_block, s_size, entry + STRG_TEXT_OFFSET);
}

void GameData_Remember(uint8_t* block, size_t size) {
  FreeTables();
  s_block = block;
  s_size = size;
}

void GameData_ForgetTables() {
  FreeTables();
  s_block = nullptr;
  s_size = 0;
}

