/*
 * Builds curves with their channels and points from serialized records. The table chunk and
 * embedded records share AnimCurve_ReadChannels and differ in how the curve is named and listed.
 * New channels and points are attached to their parent before their fields are read, so after a
 * failed read the caller only has to discard the curve.
 */
#include "runtime/sequence/anim_curve_reader.h"

#include "runtime/platform/console.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/anim_curve_manager.h"
#include "runtime/sequence/chunk_cursor.h"

namespace {

constexpr uint64_t kChannelHeaderBytes = 16;
// Six four-byte floats, in the order ReadChannel takes them.
constexpr uint64_t kPointBytes = 24;

bool ReadChannel(ChunkCursor& c, CAnimCurveChannel* channel) {
  const char* name = nullptr;
  int32_t points = 0;
  if (!c.Text(&name) || !c.I32(&channel->type) || !c.I32(&channel->iterations) || !c.Count(&points, kPointBytes))
    return false;
  channel->hasName = name != nullptr;
  if (name != nullptr) channel->name = name;
  channel->points.reserve(size_t(points));
  channel->SetDirty();
  for (int32_t i = 0; i < points; ++i) {
    auto* p = new CCurvePoint();
    // Attached before reading, so that if a float is missing the channel's destructor releases
    // this point too.
    channel->AddPoint(p);
    if (!c.F32(&p->posx) || !c.F32(&p->value) || !c.F32(&p->inX) || !c.F32(&p->inY) || !c.F32(&p->outX) ||
        !c.F32(&p->outY))
      return false;
    p->SetDirty();
  }
  return true;
}

}  // namespace

// On false the curve keeps the channels read so far, including a partial one, so callers drop it
// whole.
bool AnimCurve_ReadChannels(ChunkCursor& c, CAnimCurve* curve) {
  int32_t channels = 0;
  if (!c.Count(&channels, kChannelHeaderBytes)) return false;
  curve->channels.reserve(size_t(channels));
  curve->SetDirty();
  for (int32_t i = 0; i < channels; ++i) {
    auto* channel = new CAnimCurveChannel();
    curve->AddChannel(channel);
    if (!ReadChannel(c, channel)) return false;
  }
  return true;
}

CAnimCurve* AnimCurve_ReadEmbedded(ChunkCursor& c, bool registered) {
  if (!c.Skip(4)) return nullptr;
  CAnimCurve* curve = registered ? AnimCurveManager::CreateCurve() : new CAnimCurve();
  if (curve == nullptr) return nullptr;
  if (!AnimCurve_ReadChannels(c, curve)) {
    // A registered curve already fills a table slot, so it must leave through DestroyCurve, which
    // empties the slot and lowers the used count.
    if (registered)
      AnimCurveManager::DestroyCurve(curve);
    else
      delete curve;
    return nullptr;
  }
  return curve;
}

bool ACRV_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkCursor_ReadRecordTable(
      chunk, length, block, blockSize, "ACRV", [](int32_t count) { AnimCurveManager::Reserve(count); },
      [](ChunkCursor& r) -> CAnimCurve* {
        const char* name = nullptr;
        auto* curve = new CAnimCurve();
        // Here a name precedes the skipped word; an embedded record starts at that word and its
        // curve stays unnamed.
        if (!r.Text(&name) || !r.Skip(4) || !AnimCurve_ReadChannels(r, curve)) {
          delete curve;
          return nullptr;
        }
        curve->hasName = name != nullptr;
        if (name != nullptr) curve->name = name;
        curve->fromGameData = true;
        return curve;
      },
      // The table is filled from this chunk before sequences add their own curves.
      [](CAnimCurve* curve, int32_t slot) {
        // PlaceCurve takes nothing when it refuses, so the curve still belongs to this callback
        // and is deleted here.
        if (AnimCurveManager::PlaceCurve(curve, slot)) return true;
        delete curve;
        return false;
      });
  return true;
}
