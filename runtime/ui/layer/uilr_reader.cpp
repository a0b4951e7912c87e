/*
 * Reads the chunk's table of layer offsets, builds a UI layer from each usable record and appends
 * it to the registry. It remembers the chunk and game data pointers so that a reload or the
 * debugger's listing can go through the same bytes again.
 */
#include "runtime/ui/layer/uilr_reader.h"

#include <cstring>

#include "runtime/platform/console.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_source.h"

using namespace kw::uilayer;

namespace {

struct Kept {
  const uint8_t* chunk = nullptr;
  uint32_t length = 0;
  const uint8_t* block = nullptr;
  size_t blockSize = 0;
};
Kept g_kept;

}  // namespace

bool UILR_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  // Only the pointers are kept, so the data must outlive them until UILR_Forget. They are stored
  // before the checks, so even a rejected chunk counts as kept.
  g_kept = {chunk, length, block, blockSize};
  if (!chunk || length < 4) return true;
  uint32_t count;
  std::memcpy(&count, chunk, 4);
  // Dividing avoids the overflow that count * 4 could have; a length of 12 allows (12 - 4) / 4 = 2
  // layers.
  if (count > (length - 4) / 4) {
    g_Console->Output("UILR chunk: %u layers listed but the chunk holds %u bytes; none read\n", count, length);
    return true;
  }
  UilrSource src(block, blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset;
    std::memcpy(&offset, chunk + 4 + 4 * i, 4);
    if (offset == 0) continue;
    if (!src.Has(offset, 4)) {
      g_Console->Output("UILR chunk: layer record %u runs past the end of the game data\n", offset);
      continue;
    }
    if (src.U32(offset) != 0) continue;
    UilrBuild build{src};
    if (auto layer = UILayer::FromRecord(build, offset)) UILayer_Registry().push_back(std::move(layer));
    // Reset after each record, even one that gave no layer, so that every build starts from 10.
    UILayer_CreationOrder() = 10;
  }
  return true;
}

void UILR_Reload() {
  if (g_kept.chunk) UILR_Load(g_kept.chunk, g_kept.length, g_kept.block, g_kept.blockSize);
}

void UILR_Forget() { g_kept = {}; }

bool UILR_KeptChunk(const uint8_t** chunk, uint32_t* length, const uint8_t** block, size_t* blockSize) {
  if (!g_kept.chunk) return false;
  *chunk = g_kept.chunk;
  *length = g_kept.length;
  *block = g_kept.block;
  *blockSize = g_kept.blockSize;
  return true;
}
