// The SPRT chunk: one record per sprite slot, read in place from the game data.
// Frame entries and stored masks are used where they lie; a record that runs
// out of the data is reported and its slot left empty.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/vector_shape.h"

namespace {

constexpr int32_t kVersionedMarker = -1;
constexpr uint64_t kHeadSize = 60;  // name to marker, every record has them

// A record's fields, bounds-checked against the block; a read past it marks
// the record bad. Records may be named by many offsets, so what a record makes
// (its frame table, nine-slice settings, vector artwork) is paid for from the
// chunk's budget: a file naming the same record again and again runs out
// instead of multiplying it.
struct RecordReader {
  const uint8_t* block;
  size_t blockSize;
  uint64_t base;
  ChunkBudget* budget;
  mutable bool bad = false;

  bool Has(uint64_t at, uint64_t bytes) const {
    if (base + at + bytes <= blockSize) return true;
    bad = true;
    return false;
  }
  bool Spend(uint64_t bytes) const {
    if (budget->Spend(bytes)) return true;
    bad = true;
    return false;
  }
  int32_t I32(uint64_t at) const { return Has(at, 4) ? chunk_le::I32(block, size_t(base + at)) : 0; }
  uint32_t U32(uint64_t at) const { return uint32_t(I32(at)); }
  float F32(uint64_t at) const { return Has(at, 4) ? chunk_le::F32(block, size_t(base + at)) : 0.0f; }
};

// The frame entry table at `at`: `count` absolute offsets (0 gives a null entry).
bool ReadEntries(const RecordReader& r, uint64_t at, int32_t count, CSprite* s) {
  if (count < 0 || !r.Has(at, uint64_t(count) * 4) || !r.Spend(uint64_t(count) * 4)) return false;
  s->frameEntries.assign(size_t(count), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t offset = r.U32(at + 4ull * uint64_t(i));
    if (offset == 0) continue;
    if (uint64_t(offset) + sizeof(TPageEntry) > r.blockSize) return false;
    s->frameEntries[size_t(i)] = reinterpret_cast<TPageEntry*>(const_cast<uint8_t*>(r.block) + offset);
  }
  return true;
}

// Frame entries from `at`, then the mask count and the stored masks.
bool ReadBitmapPayload(const RecordReader& r, uint64_t at, int32_t frames, CSprite* s) {
  if (!ReadEntries(r, at, frames, s)) return false;
  s->frameCount = frames;
  at += 4ull * uint64_t(frames);
  const int32_t masks = r.I32(at);
  if (r.bad) return false;
  if (masks > 0) {
    const uint64_t bytes = uint64_t(s->MaskRowBytes()) * s->MaskRows() * uint64_t(masks);
    if (!r.Has(at + 4, bytes) || !r.Spend(bytes)) return false;
    s->storedMasks = r.block + r.base + at + 4;
    s->storedMaskCount = masks;
    s->separateMasks = masks == frames;
  }
  s->ComputeBoundingRadius();
  return true;
}

// The nine-slice record at an absolute offset: insets, enabled flag, tile modes.
bool ReadNineSlice(const RecordReader& head, uint32_t offset, CSprite* s) {
  const RecordReader r{head.block, head.blockSize, offset, head.budget};
  if (!r.Has(0, 40) || !r.Spend(40)) return false;
  // Stored at once: the struct is held by nobody until the sprite has it.
  auto* n = new CNineSliceData;
  s->SetNineSlice(n);
  n->SetInsets(r.I32(0), r.I32(4), r.I32(8), r.I32(12));
  n->enabled = r.U32(16) != 0;
  for (int32_t i = 0; i < 5; ++i) n->SetTileMode(i, r.I32(20 + 4 * uint64_t(i)));
  return true;
}

// The vector version, the page entries the artwork uses, then the vector data,
// which runs at most to the end of the block.
bool ReadVectorPayload(const RecordReader& r, uint64_t at, CSprite* s) {
  const int32_t version = r.I32(at);
  at += 4;
  if (version >= (s->kind == SPRITE_KIND_SWF ? 8 : 1)) {
    const int32_t entries = r.I32(at);
    if (r.bad || !ReadEntries(r, at + 4, std::max(entries, 0), s)) return false;
    at += 4 + 4ull * uint64_t(std::max(entries, 0));
  }
  if (r.bad || !r.Has(at, 0)) return false;
  const uint8_t* data = r.block + r.base + at;
  const size_t length = r.blockSize - size_t(r.base + at);
  std::string error;
  size_t used = 0;
  const bool ok = s->kind == SPRITE_KIND_SWF
                      ? s->LoadVectorSWF(data, length, s->originX, s->originY, &error, &used)
                      : s->LoadVectorSVG(data, length, s->originX, s->originY, version, &error, &used);
  if (!ok) g_Console->Output("SPRT: vector data refused: %s\n", error.c_str());
  // Paid once read: how far the artwork runs is known only then.
  return r.Spend(used) && ok;
}

// A skeleton that did not read: its report becomes the loader's last error and
// goes to the debug console between two rules of '!' above and below.
void ReportBrokenSkeleton(const char* sprite) {
  const char* cause = SkeletonSprite_LastError();
  std::string text(std::strlen(sprite) + std::strlen(cause) + 32, '\0');
  text.resize(size_t(std::snprintf(text.data(), text.size(), "Spine Error Detected: %s - %s\n", sprite, cause)));
  SkeletonSprite_SetLastError(text.c_str());
  const std::string rule(77, '!');
  g_DebugConsole->Output("%s\n%s\n%s%s\n%s\n", rule.c_str(), rule.c_str(), text.c_str(), rule.c_str(), rule.c_str());
}

// The atlas pages' entries, then the skeleton texts and page records. A
// skeleton that does not read leaves the sprite without one (it draws nothing);
// only a record running past its block is damaged.
bool ReadSkeletonPayload(const RecordReader& r, uint64_t at, CSprite* s) {
  const int32_t entries = r.I32(at);
  if (r.bad || !ReadEntries(r, at + 4, entries, s)) return false;
  at += 4 + 4ull * uint64_t(entries);
  const uint32_t format = r.U32(at), json = r.U32(at + 8), atlas = r.U32(at + 12);
  uint32_t pages = 1;
  at += 16;
  if (format >= 2) {
    pages = r.U32(at);
    at += 4;
  } else {
    at += 12;  // the single page's size: its texture is the first entry's
  }
  if (r.bad || format > 3 || json > INT32_MAX || atlas > INT32_MAX || pages > INT32_MAX / 12) return false;
  const uint64_t records = format >= 2 ? 12ull * pages : 0;
  const uint64_t bytes = uint64_t(json) + atlas + records;
  if (!r.Has(at, bytes) || !r.Spend(bytes)) return false;
  std::string block(reinterpret_cast<const char*>(r.block + r.base + at), size_t(json) + atlas);
  if (format < 2) {
    // The older form's page record: width and height as stored before the texts.
    const int32_t page[3] = {r.I32(at - 12), r.I32(at - 8), 0};
    block.append(reinterpret_cast<const char*>(page), sizeof page);
  } else {
    block.append(reinterpret_cast<const char*>(r.block + r.base + at + json + atlas), size_t(records));
  }
  s->skeleton = SkeletonSprite_FromEmbedded(s, reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                                            int32_t(json), int32_t(atlas), int32_t(pages));
  // A skeleton sprite counts no images: its frames are its animations'.
  s->frameCount = INT32_MAX;
  if (s->skeleton == nullptr) ReportBrokenSkeleton(s->name != nullptr ? s->name : "");
  return true;
}

// The attached sequence (after a word the record does not use); the sprite
// takes its origin.
bool ReadSequence(const RecordReader& r, uint32_t offset, CSprite* s) {
  if (g_SpriteSequenceHooks.read == nullptr) return true;
  s->sequence = uint64_t(offset) + 4 <= r.blockSize ? g_SpriteSequenceHooks.read(r.block, r.blockSize, offset + 4)
                                                    : nullptr;
  if (s->sequence == nullptr) return false;
  if (g_SpriteSequenceHooks.origin != nullptr) {
    float x = 0, y = 0;
    g_SpriteSequenceHooks.origin(s->sequence, &x, &y);
    s->originX = chunk_le::TruncF32(x);
    s->originY = chunk_le::TruncF32(y);
  }
  return true;
}

}  // namespace

SpriteSequenceHooks g_SpriteSequenceHooks;

bool CSprite::LoadFromData(uint32_t record, const SpriteRecordContext& context) {
  const RecordReader r{context.block, context.blockSize, record, context.budget};
  CSprite* s = this;
  s->Clear();
  s->name = context.name;  // the table's copy replaces it once the record is in
  if (!r.Spend(kHeadSize)) return false;
  s->width = r.I32(4);
  s->height = r.I32(8);
  s->bboxLeft = float(r.I32(12));
  s->bboxRight = float(r.I32(16));
  s->bboxBottom = float(r.I32(20));
  s->bboxTop = float(r.I32(24));
  s->transparent = r.U32(28) != 0;
  s->smooth = r.U32(32) != 0;
  s->preload = r.U32(36) != 0;
  s->bboxMode = r.I32(40);
  s->collisionKind = r.I32(44);
  s->originX = r.I32(48);
  s->originY = r.I32(52);
  s->fromGameData = s->onDataPages = true;
  const int32_t marker = r.I32(56);
  if (r.bad || s->width < 0 || s->height < 0 || s->bboxRight < s->bboxLeft || s->bboxBottom < s->bboxTop) {
    return false;
  }
  if (marker != kVersionedMarker) {
    s->kind = SPRITE_KIND_BITMAP;
    const bool ok = marker != 0 ? ReadBitmapPayload(r, 60, marker, s) : ReadBitmapPayload(r, 64, r.I32(60), s);
    return ok && !r.bad;
  }
  const int32_t version = std::max(r.I32(60), 1);
  s->kind = r.I32(64);
  s->playbackSpeed = r.F32(68);
  s->playbackSpeedType = r.I32(72);
  const uint64_t payload = version == 1 ? 76 : version == 2 ? 80 : 84;
  const uint32_t sequence = version >= 2 ? r.U32(76) : 0;
  const uint32_t nineSlice = version >= 3 ? r.U32(80) : 0;
  s->frameCount = 0;
  // The payload is read with the head's origin; an attached sequence's replaces
  // it after.
  bool ok = true;
  if (s->kind == SPRITE_KIND_BITMAP) ok = ReadBitmapPayload(r, payload + 4, r.I32(payload), s);
  if (s->kind == SPRITE_KIND_SKELETON) ok = ReadSkeletonPayload(r, payload, s);
  if (s->kind == SPRITE_KIND_SWF || s->kind == SPRITE_KIND_SVG) ok = ReadVectorPayload(r, payload, s);
  if (!ok || r.bad) return false;
  if (sequence != 0) {
    const int32_t headX = s->originX, headY = s->originY;
    if (!ReadSequence(r, sequence, s)) return false;
    // The radius culls the sprite where it is drawn: about the origin it draws with.
    if (s->originX != headX || s->originY != headY) {
      if (s->kind == SPRITE_KIND_BITMAP) s->ComputeBoundingRadius();
      if (s->vector != nullptr) s->ComputeVectorBoundingRadius();
    }
  }
  if (nineSlice != 0 && !ReadNineSlice(r, nineSlice, s)) return false;
  return !r.bad;
}

bool SPRT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "SPRT"};
  Sprite_Init();
  const uint32_t count = r.TableCount(0, 4);
  Sprite_SetLoadedCount(int32_t(count));
  ChunkBudget budget(length);
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = r.U32(4 + 4ull * i);
    if (at == 0) continue;
    if (budget.bytes == 0) {
      r.damaged = true;
      break;
    }
    const RecordReader rec{block, blockSize, at, &budget};
    CSprite* s = new CSprite();
    const char* name = names.Text(block, blockSize, rec.U32(0));
    if (name == nullptr || !s->LoadFromData(at, SpriteRecordContext{block, blockSize, &budget, name})) {
      g_Console->Output("SPRT: sprite record %u is damaged and was skipped\n", unsigned(i));
      delete s;
      r.damaged = true;
      continue;
    }
    Sprite_Put(int32_t(i), s, name, true);
  }
  ChunkReader_ReportDamage(r);
  return true;
}
