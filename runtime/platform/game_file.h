// The game data file in memory: the FORM container and its chunk walk, the block
// the loader remembers, and the tables kept from its chunks. The block stays in
// memory while the game runs: readers may read its texts in place. Which reader
// gets which chunk is decided above the areas (runtime/boot).
#pragma once

#include <cstddef>
#include <cstdint>

struct CompiledCodeLink;

// One chunk of the container: tag, data and data length (data lies in the block).
struct GameDataChunk {
  uint32_t tag;
  const uint8_t* data;
  uint32_t length;
};

// Walks the chunks from offset 8 while the offset is below size. Stops (and returns
// false) at a chunk header or chunk body that would run past the end.
template <class Fn>
bool GameData_WalkChunks(const uint8_t* block, size_t size, Fn&& fn);

// Checks size == FORM length + 8; false otherwise (size < 8 included).
bool GameData_SizeMatches(const uint8_t* block, size_t size);
// The FORM length field (0 for a block shorter than 8 bytes).
uint32_t GameData_FormLength(const uint8_t* block, size_t size);

// Forgets the tables of an earlier block and remembers this one.
void GameData_Remember(uint8_t* block, size_t size);
// Forgets the block's tables (the block itself belongs to the file reader).
void GameData_ForgetTables();

// True when p lies inside the loaded game data block.
bool GameData_Contains(const void* p);
// The block remembered by the pre-scan.
uint8_t* GameData_RememberedBlock();
size_t GameData_RememberedSize();
// Bound of the block a chunk lies in: the remembered game data when it is that
// block, else the end of the chunk itself.
size_t GameData_ChunkBlockSize(const uint8_t* block, const uint8_t* chunk, uint32_t length);

// The link record of the compiled code (created by RunnerLoadGame).
CompiledCodeLink* GameData_GetLink();
void GameData_SetLink(CompiledCodeLink* link);

// Tables kept from the chunks.
struct GameDataTables {
  const uint8_t* gen8 = nullptr;
  const uint8_t* tpag = nullptr;
  uint32_t tpagLength = 0;
  bool codeExists = false;
  int32_t codeCount = 0;
  const uint8_t* codeOffsets = nullptr;  // codeCount u32 file offsets
  int32_t stringCount = 0;
  const uint8_t* stringOffsets = nullptr;
  const uint8_t* variChunk = nullptr;
  uint32_t variWords = 0;  // chunk length / 4
  int32_t globalInitCount = 0;
  const uint8_t* globalInitIds = nullptr;
  int32_t gameEndCount = 0;
  const uint8_t* gameEndIds = nullptr;
  const char** features = nullptr;  // memory-manager array of texts in the block
  int32_t featureCount = 0;
  int32_t texturePageCount = 0;
  int32_t* texturePageIds = nullptr;  // memory-manager array
  bool bytecodeFormat = false;        // format version above 14
};
extern GameDataTables g_GameData;

// "-oldexec" style switch: with it clear the code chunk's table is not kept.
extern bool g_GameDataLoadCode;

bool LoadGameData_HasFeature(const char* name);
// Kept code-chunk strings: the text of string table entry i, or null.
const char* GameData_GetString(int32_t index);

// The four characters of a tag as text.
struct TagText {
  char text[5];
};
TagText GameData_TagText(uint32_t tag);

template <class Fn>
bool GameData_WalkChunks(const uint8_t* block, size_t size, Fn&& fn) {
  size_t offset = 8;
  while (offset < size) {
    if (size - offset < 8) return false;
    uint32_t tag, length;
    __builtin_memcpy(&tag, block + offset, 4);
    __builtin_memcpy(&length, block + offset + 4, 4);
    if (length > size - offset - 8) return false;
    fn(GameDataChunk{tag, block + offset + 8, length});
    offset += 8 + size_t(length);
  }
  return true;
}
