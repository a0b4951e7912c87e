// The TAGS chunk comes from the game data file: any bytes, read as a chunk that
// is also the whole file, must stay inside the block and free what they made.
#include <cstdint>
#include <vector>

#include "runtime/platform/memory_manager.h"
#include "runtime/world/tag_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A private copy: the chunk and the block it points into are one buffer.
  std::vector<uint8_t> block(data, data + size);
  TAGS_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
  const char* tags[2] = {"enemy", "boss"};
  int32_t count = 0;
  MemoryManager::Free(TagManager_GetAssetIds(tags, 2, -1, &count));
  TagManager_Reset();
  return 0;
}
