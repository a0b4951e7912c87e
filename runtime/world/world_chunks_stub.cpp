/*
 * Reads tileset records from a chunk into the tileset stub's table, slot by slot, after emptying
 * it. Offsets and sizes are checked against the block before a pointer into it is formed. A
 * damaged record marks the reader and the loop goes on; damage is reported once at the end and the
 * result is still true. The pointers aim into the block, which must outlive their use.
 */
#include "runtime/world/world_chunks_stub.h"

#include <cstring>

#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/run/tilemap_tileset_stub.h"

// Stub until tilesets land: only what tilemap drawing and animation read is kept.
bool BGND_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = TextureChunks_BlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "BGND"};
  TilesetStub_Reset();
  const uint32_t count = r.TableCount(0, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = r.U32(4 + 4ull * i);
    if (at == 0) continue;
    if (!r.RecordInBlock(at, 72)) {
      r.damaged = true;
      continue;
    }
    const uint8_t* rec = block + at;
    TilesetAnimation t;
    const uint32_t entry = chunk_le::U32(rec, 16);
    // The sum is taken in 64 bits, so an offset near the 32-bit limit cannot wrap and pass.
    if (entry != 0 && uint64_t(entry) + 22 <= blockSize) {
      t.entry = reinterpret_cast<const TPageEntry*>(block + entry);
      t.imageWidth = t.entry->frameWidth;
      t.imageHeight = t.entry->frameHeight;
    }
    if (chunk_le::U32(rec, 20) >= 2) {
      t.tileWidth = chunk_le::I32(rec, 24);
      t.tileHeight = chunk_le::I32(rec, 28);
      t.borderX = chunk_le::I32(rec, 40);
      t.borderY = chunk_le::I32(rec, 44);
      t.columns = chunk_le::U32(rec, 48);
      t.frameCount = chunk_le::I32(rec, 52);
      t.tileCount = chunk_le::I32(rec, 56);
      std::memcpy(&t.frameTimeUs, rec + 64, 8);
      // Negative counts become 0 before widening; 100 tiles of 4 frames need 400 entries, 1600
      // bytes after the 72-byte header.
      const uint64_t frames = uint64_t(t.tileCount > 0 ? t.tileCount : 0) * uint64_t(t.frameCount > 0 ? t.frameCount : 0);
      if (t.tileCount < 0 || t.frameCount < 0 || uint64_t(at) + 72 + frames * 4 > blockSize) {
        r.damaged = true;
        t.tileCount = 0;
      } else {
        t.tileFrames = reinterpret_cast<const uint32_t*>(rec + 72);
      }
    }
    TilesetStub_Set(int32_t(i), t);
  }
  ChunkReader_ReportDamage(r);
  return true;
}
