// The game data file in memory: the FORM container, the pre-scan of the chunks that
// must be known before the window exists, and the chunk dispatcher that resets the
// asset tables and hands every chunk to its reader. The block stays in memory while
// the game runs: readers keep pointers into it and use its texts in place.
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

// Remembers the block and reads the header, code, string, variable and extension
// chunks. A size that differs from the FORM length + 8 raises "Error attempting to
// load wad file with unexpected size %d szFORM %d\n" and stops; returns false then.
bool LoadGameData_PreScan(uint8_t* block, size_t size);
// Prints "LoadGameData()\n" and processes the chunks of the remembered block.
bool LoadGameData();
// Resets the asset tables and dispatches every chunk; true when every chunk was
// known and the container was sound.
bool LoadGameData_ProcessChunks(uint8_t* block, size_t size);
// Forgets the block's tables (the block itself belongs to the file reader).
void GameData_ForgetTables();

// True when p lies inside the loaded game data block (such memory is never freed).
bool GameData_Contains(const void* p);
// The block remembered by the pre-scan.
uint8_t* GameData_RememberedBlock();
size_t GameData_RememberedSize();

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

// Readers of the code and reference chunks (chunk data, length, block, block size);
// they patch the block in place (bytecode operands, texture-page numbers).
bool CODE_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
bool VARI_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
// Writes VARI's variables into the code again with the ids they have now (the
// compiled link starts the variable ids afresh after VARI gave them).
void VARI_Rebind(uint8_t* block, size_t blockSize);
bool FUNC_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
bool TXTR_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);

// Called when a variable or function name of the code cannot be resolved: raises the
// message as a fatal error and ends the process with status 1. Replaceable in tests.
using GameDataFatalHandler = void (*)(const char* message);
extern GameDataFatalHandler g_GameDataFatal;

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
