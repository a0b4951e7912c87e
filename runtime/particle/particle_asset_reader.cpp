/*
 * Reads the PSEM and PSYS chunks into the emitter and system asset lists.
 * ChunkCursor_ReadRecordTable walks each record table, calling one function to parse a record and
 * another to store the result. Since systems refer to emitters by list position, a record's slot
 * in the table must equal its offset from where the list stood when the load began; gaps are
 * filled with empty entries to keep it so. Each emitter record also creates a particle type, which
 * the stored emitter then points to.
 */
#include "runtime/particle/particle_asset_reader.h"

#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/sequence/chunk_cursor.h"

namespace {

// 236 bytes, or 59 four-byte fields: the name and the 58 that ReadEmitter takes after it, counting
// the skipped one. A field added there must be added here too.
constexpr uint64_t kEmitterRecordBytes = 0xEC;
// 24 bytes cover the six fixed fields up to the emitter count; the emitter indices that follow are
// not included.
constexpr uint64_t kSystemRecordBytes = 0x18;

// A PSEM record read into a new emitter and type record; false (nothing
// kept) when the record does not fit.
struct EmitterRecord {
  ParticleEmitter emitter;
  ParticleType type;
};

// Flags are stored as 32-bit words, and any nonzero value counts as true. The output is written
// only when the read succeeds, as in the helpers below.
bool B(ChunkCursor &c, bool *out) {
  uint32_t v = 0;
  if (!c.U32(&v)) return false;
  *out = v != 0;
  return true;
}
bool B8(ChunkCursor &c, uint8_t *out) {
  uint32_t v = 0;
  if (!c.U32(&v)) return false;
  *out = v != 0 ? 1 : 0;
  return true;
}
bool D(ChunkCursor &c, double *out) {
  float f = 0;
  if (!c.F32(&f)) return false;
  *out = f;
  return true;
}
bool Trunc(ChunkCursor &c, int32_t *out) {
  float f = 0;
  if (!c.F32(&f)) return false;
  // Out-of-range floats would be undefined to convert.
  *out = f > -2147483648.0f && f < 2147483648.0f ? int32_t(f) : 0;
  return true;
}
// One word supplies both values. The colour keeps all 32 bits, and the top byte also becomes the
// alpha: 0x80 there gives 128 / 255, about 0.5.
bool Colour(ChunkCursor &c, int32_t *colour, float *alpha) {
  uint32_t v = 0;
  if (!c.U32(&v)) return false;
  *colour = int32_t(v);
  *alpha = float(v >> 24) / 255.0f;
  return true;
}
bool F4(ChunkCursor &c, float *a, float *b, float *d, float *e) {
  return c.F32(a) && c.F32(b) && c.F32(d) && c.F32(e);
}

// Returns a new record that the caller must delete, or null if a read fails.
EmitterRecord *ReadEmitter(ChunkCursor &c) {
  auto *r = new EmitterRecord{};
  ParticleEmitter &e = r->emitter;
  ParticleType &t = r->type;
  const char *name = nullptr;
  float cx = 0, cy = 0, w = 0, h = 0;
  // The order of the reads is the layout of the record, so swapping two of them would put values
  // in the wrong fields. The chain stops at the first read that fails.
  const bool ok =
      c.Text(&name) && B(c, &e.enabled) && c.I32(&e.mode) && c.F32(&e.number) && B(c, &e.relative) &&
      D(c, &e.delay_min) && D(c, &e.delay_max) && c.I32(&e.delay_unit) && D(c, &e.interval_min) &&
      D(c, &e.interval_max) && c.I32(&e.interval_unit) && c.I32(&e.distribution) && c.I32(&e.shape) &&
      c.F32(&cx) && c.F32(&cy) && c.F32(&w) && c.F32(&h) && c.Skip(4) && c.I32(&t.sprite) && c.I32(&t.shape) &&
      Trunc(c, &t.subimage) && B8(c, &t.animate) && B8(c, &t.stretch) && B8(c, &t.random_subimage) &&
      Colour(c, &t.colour_params[0], &t.alpha_start) && Colour(c, &t.colour_params[1], &t.alpha_middle) &&
      Colour(c, &t.colour_params[2], &t.alpha_end) && B8(c, &t.additive) && Trunc(c, &t.life_min) &&
      Trunc(c, &t.life_max) && c.F32(&t.scale_x) && c.F32(&t.scale_y) &&
      F4(c, &t.size_min_x, &t.size_max_x, &t.size_min_y, &t.size_max_y) &&
      F4(c, &t.size_incr_x, &t.size_incr_y, &t.size_wiggle_x, &t.size_wiggle_y) &&
      F4(c, &t.speed_min, &t.speed_max, &t.speed_incr, &t.speed_wiggle) && c.F32(&t.gravity_amount) &&
      c.F32(&t.gravity_direction) && F4(c, &t.dir_min, &t.dir_max, &t.dir_incr, &t.dir_wiggle) &&
      F4(c, &t.ang_min, &t.ang_max, &t.ang_incr, &t.ang_wiggle) && B8(c, &t.ang_relative) &&
      c.I32(&t.death_type) && c.I32(&t.death_number) && c.I32(&t.step_type) && c.I32(&t.step_number);
  if (!ok) {
    delete r;
    return nullptr;
  }
  if (name != nullptr) e.name = name;
  // The record holds a centre and a size, while the emitter holds edges: centre 100 with width 40
  // gives xmin 80 and xmax 120.
  e.xmin = cx - w * 0.5f;
  e.xmax = cx + w * 0.5f;
  e.ymin = cy - h * 0.5f;
  e.ymax = cy + h * 0.5f;
  return r;
}

ParticleSystemAsset *ReadSystem(ChunkCursor &c) {
  auto *a = new ParticleSystemAsset;
  const char *name = nullptr;
  bool global = false;
  int32_t count = 0;
  if (!c.Text(&name) || !c.I32(&a->origin_x) || !c.I32(&a->origin_y) || !c.I32(&a->draw_order) || !B(c, &global) ||
      !c.Count(&count, 4)) {
    delete a;
    return nullptr;
  }
  // A null name is passed on, which leaves the asset without a name rather than with an empty one.
  a->SetName(name);
  a->global_space = global;
  // Sized to the count first, so the loop can read each index straight into its place.
  a->emitters.resize(size_t(count));
  for (int32_t &index : a->emitters) c.I32(&index);
  return a;
}

}  // namespace

bool PSEM_Load(const uint8_t *chunk, uint32_t length, const uint8_t *block, size_t blockSize) {
  // The list may already hold entries, so slots are counted from here. With first 10 and 11
  // entries present, a record in slot 3 adds two empty entries and lands at 13. This relies on
  // slots arriving in ascending order.
  size_t first = ParticleEmitter_Assets().size();
  int32_t count = 0;
  ChunkCursor_ReadRecordTable(
      chunk, length, block, blockSize, "PSEM", [&count](int32_t n) { count = n; },
      [](ChunkCursor &r) -> EmitterRecord * {
        if (!r.Has(kEmitterRecordBytes)) {
          r.Fail();
          return nullptr;
        }
        return ReadEmitter(r);
      },
      [first](EmitterRecord *record, int32_t slot) {
        // Absent and damaged records before this one keep their positions.
        while (ParticleEmitter_Assets().size() < first + size_t(slot)) ParticleEmitterAsset_Append(nullptr);
        // The type is created only once a record has been read, so absent and damaged records use
        // up no type index.
        const int32_t index = ParticleType_Create();
        ParticleType *type = ParticleType_Get(index);
        if (type == nullptr) {
          delete record;
          return false;
        }
        // The record's fields over the creation defaults; three colours.
        const int32_t spare[3] = {type->colour_params[3], type->colour_params[4], type->colour_params[5]};
        *type = record->type;
        // Set after the copy above, which would otherwise replace it with the record's value.
        type->colour_mode = kPartColourThree;
        // A record holds three colours, so entries 3 to 5 get back the creation values saved
        // before the copy.
        for (int i = 0; i < 3; ++i) type->colour_params[3 + i] = spare[i];
        auto *emitter = new ParticleEmitter;
        ParticleEmitter &e = record->emitter;
        emitter->name = e.name;
        emitter->enabled = e.enabled;
        emitter->mode = e.mode;
        emitter->number = e.number;
        emitter->relative = e.relative;
        emitter->delay_min = e.delay_min;
        emitter->delay_max = e.delay_max;
        emitter->delay_unit = e.delay_unit;
        emitter->interval_min = e.interval_min;
        emitter->interval_max = e.interval_max;
        emitter->interval_unit = e.interval_unit;
        emitter->xmin = e.xmin;
        emitter->xmax = e.xmax;
        emitter->ymin = e.ymin;
        emitter->ymax = e.ymax;
        emitter->distribution = e.distribution;
        emitter->shape = e.shape;
        // The link is the index of the type just created; it is not read from the record.
        emitter->particle_type = index;
        ParticleEmitterAsset_Append(emitter);
        delete record;
        return true;
      });
  // Absent records at the end keep their positions too.
  while (ParticleEmitter_Assets().size() < first + size_t(count)) ParticleEmitterAsset_Append(nullptr);
  // Damaged records show up as empty entries, not in the result, which is true on every path.
  return true;
}

bool PSYS_Load(const uint8_t *chunk, uint32_t length, const uint8_t *block, size_t blockSize) {
  // Same slot rule as in PSEM_Load, so a system's asset index is first plus its slot in the table.
  size_t first = ParticleSystem_Assets().size();
  int32_t count = 0;
  ChunkCursor_ReadRecordTable(
      chunk, length, block, blockSize, "PSYS", [&count](int32_t n) { count = n; },
      [](ChunkCursor &r) -> ParticleSystemAsset * {
        if (!r.Has(kSystemRecordBytes)) {
          r.Fail();
          return nullptr;
        }
        return ReadSystem(r);
      },
      [first](ParticleSystemAsset *asset, int32_t slot) {
        while (ParticleSystem_Assets().size() < first + size_t(slot)) ParticleSystemAsset_AppendEmpty();
        // The padding above must come first, because Append takes the asset's index from the
        // list's length.
        ParticleSystemAsset_Append(asset);
        return true;
      });
  while (ParticleSystem_Assets().size() < first + size_t(count)) ParticleSystemAsset_AppendEmpty();
  return true;
}
