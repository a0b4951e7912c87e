/*
 * Turns the chunk's table into one texture id per page, then patches the texture-page items inside
 * the loaded block. The ids are built first because the second pass looks each item's page number
 * up in them. That pass overwrites the number in place, so running it again on the same block
 * would take ids for page numbers.
 */
#include "runtime/gfx/txtr_chunk.h"

#include <cstring>

#include "runtime/gfx/gfx_chunks_stub.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"

namespace {
uint32_t ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

bool TXTR_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "TXTR"};
  const uint8_t* table = nullptr;
  int32_t count = r.CountedTable(0, &table);
  // The old array goes and the count drops to 0 before the new allocation, so a failed one leaves
  // a matching null and 0.
  MemoryManager::Free(g_GameData.texturePageIds);
  g_GameData.texturePageIds = nullptr;
  g_GameData.texturePageCount = 0;
  if (count > 0) {
    g_GameData.texturePageIds = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    if (g_GameData.texturePageIds == nullptr) return false;
    g_GameData.texturePageCount = count;
  }
  for (int32_t i = 0; i < count; ++i) {
    uint32_t entry = ReadU32(table + 4 * i);
    // A damaged entry still fills its slot, with -1, so later pages keep their index.
    if (!r.RecordInBlock(entry, 28)) {
      r.damaged = true;
      g_GameData.texturePageIds[i] = -1;
      continue;
    }
    uint32_t flags = ReadU32(block + entry);
    uint32_t dataLength = ReadU32(block + entry + 8);
    uint32_t dataOffset = ReadU32(block + entry + 24);
    const uint8_t* data = nullptr;
    if (dataOffset != 0) {
      // Summed in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits and
      // pass.
      if (uint64_t(dataOffset) + dataLength <= blockSize) {
        data = block + dataOffset;
      } else {
        r.damaged = true;
        dataLength = 0;
      }
    }
    g_GameData.texturePageIds[i] = GR_Texture_CreateFromTXTR(data, dataLength, 0, (flags & 1) != 0);
  }
  // Page numbers of the texture-page items become texture ids.
  if (g_GameData.tpag != nullptr) {
    ChunkReader tpag{block, blockSize, g_GameData.tpag, g_GameData.tpagLength, "TPAG"};
    const uint8_t* items = nullptr;
    int32_t itemCount = tpag.CountedTable(0, &items);
    for (int32_t i = 0; i < itemCount; ++i) {
      uint32_t item = ReadU32(items + 4 * i);
      // 22 bytes reach just past the 16-bit page number at offset 20.
      if (!tpag.RecordInBlock(item, 22)) continue;
      int16_t page;
      std::memcpy(&page, block + item + 20, 2);
      if (page < 0 || page >= count) {
        g_Console->Output("what!!!!\n");
        continue;
      }
      uint16_t id = static_cast<uint16_t>(g_GameData.texturePageIds[page]);
      std::memcpy(block + item + 20, &id, 2);
    }
    ChunkReader_ReportDamage(tpag);
  }
  TextureGroup_LinkPages();
  ChunkReader_ReportDamage(r);
  return true;
}
