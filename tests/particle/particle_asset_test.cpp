// Particle-system assets: the builder's PSEM and PSYS chunks read back field by
// field, instances made from them (emitter order, bursts at once or after
// their delay), bursting an asset into a system, freeing an asset, and the
// damaged-chunk table (no crash, the whole records kept, one report).
#include "runtime/particle/particle_asset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "runtime/particle/particle_asset_reader.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/random.h"
#include "support/capture_console.h"
#include "tools/builder/builder.h"

namespace {

using Patch = std::function<void(std::vector<uint8_t> &file, uint32_t psem, uint32_t psys)>;

// Builds a small game file in memory, reads its two particle chunks, and checks the asset tables,
// instances, bursts and console reports that follow. Game supplies the shared data; a test changes
// the builder before Load, or passes Load a patch that damages the finished bytes. The asset, type
// and system tables are global, so they are emptied before and after each test. Load has to run
// before a test asks for a chunk asset, and instances are then made from the tables, not from the
// file.
class ParticleAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    ParticleAssets_Reset();
    // A fixed seed makes random picks, such as a delay between 1 and 3, repeat from run to run.
    Random_SetSeed(11);
  }
  void TearDown() override {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    ParticleAssets_Reset();
  }

  // Emitter assets 0 and 3 (1 and 2 absent), system asset 1 (0 absent) with
  // emitters [3, 0].
  static orvbuild::GameFileBuilder Game() {
    orvbuild::GameFileBuilder b;
    b.header().project = "ParticleAssets";
    // All writes through this reference come before the second add_particle_emitter, so nothing
    // depends on it staying valid after that call.
    orvbuild::ParticleEmitterAsset &spark = b.add_particle_emitter(0, "em_spark");
    spark.mode = 0;
    spark.number = 2.5f;
    spark.relative = true;
    spark.delay_min = 1;
    spark.delay_max = 3;
    spark.delay_unit = 0;
    spark.interval_min = 4;
    spark.interval_max = 6;
    spark.distribution = 1;
    spark.region_shape = 2;
    spark.x = 100;
    spark.y = 50;
    spark.width = 40;
    spark.height = 20;
    spark.sprite = -1;
    spark.shape = 4;
    // The fractions here and in the life range show that loading truncates: 2.7 is expected back
    // as frame 2, and 10.9 as life 10.
    spark.frame = 2.7f;
    spark.animate = true;
    spark.random_frame = true;
    spark.colours[0] = 0x80FF0000u;
    spark.colours[1] = 0xFF00FF00u;
    spark.colours[2] = 0x000000FFu;
    spark.additive = true;
    spark.life_min = 10.9f;
    spark.life_max = 40.2f;
    spark.scale_x = 2;
    spark.scale_y = 3;
    spark.speed[0] = 1;
    spark.speed[1] = 2;
    spark.gravity_amount = 0.5f;
    spark.gravity_direction = 90;
    spark.direction[3] = 7;
    spark.orientation[2] = 5;
    spark.orientation_relative = true;
    spark.death_number = -3;
    spark.step_number = 4;
    orvbuild::ParticleEmitterAsset &burst = b.add_particle_emitter(3, "em_burst");
    burst.mode = 1;
    burst.number = 5;
    burst.width = burst.height = 10;
    orvbuild::ParticleSystemAssetDesc &fire = b.add_particle_system(1, "ps_fire");
    fire.origin_x = 5;
    fire.origin_y = -6;
    fire.draw_order = 1;
    fire.global_space = true;
    // Descending on purpose: the list order differs from the index order, so a test can tell a
    // reversed list from a sorted one only by the names and counts it checks.
    fire.emitters = {3, 0};
    return b;
  }

  // Builds, lets the caller damage the file (file offsets of the two chunk
  // bodies), and reads both chunks.
  static void Load(const orvbuild::GameFileBuilder &b, const Patch &patch = nullptr) {
    // This buffer lives only until Load returns, so whatever the tests read later must not point
    // into it.
    std::vector<uint8_t> file = b.build();
    // Zero stands for "not found"; a real body offset is at least 8, because the chunk header
    // comes before it.
    uint32_t at[2] = {0, 0}, length[2] = {0, 0};
    for (const orvbuild::ChunkInfo &c : orvbuild::ListChunks(file)) {
      const int k = c.tag == gamedata::TAG_PSEM ? 0 : c.tag == gamedata::TAG_PSYS ? 1 : -1;
      if (k < 0) continue;
      // Skips the 8 bytes of tag and length, so that the patches count their offsets from the
      // body.
      at[k] = c.offset + 8;
      length[k] = c.length;
    }
    // A failed ASSERT leaves Load only; the calling test goes on with empty tables.
    ASSERT_NE(at[0], 0u);
    ASSERT_NE(at[1], 0u);
    // Runs after the offsets and lengths are taken, so a patch damages the contents while the
    // loaders still get the true chunk length.
    if (patch) patch(file, at[0], at[1]);
    PSEM_Load(file.data() + at[0], length[0], file.data(), file.size());
    PSYS_Load(file.data() + at[1], length[1], file.data(), file.size());
  }

  // Copies instead of casting, so the offset need not be aligned. There is no bounds check: the
  // four bytes at it must lie inside the file.
  static uint32_t U32(const std::vector<uint8_t> &file, uint32_t at) {
    uint32_t v = 0;
    std::memcpy(&v, file.data() + at, 4);
    return v;
  }
  // Overwrites in place and never resizes, so the offsets already found stay right. The same
  // bounds rule holds as for U32.
  static void Put(std::vector<uint8_t> &file, uint32_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); }
};

TEST_F(ParticleAssets, ChunksReadBackEveryField) {
  Load(Game());
  // The table reaches the highest index, 3, plus one; the absent 1 and 2 are empty entries that
  // read as null.
  ASSERT_EQ(ParticleEmitter_Assets().size(), 4u);
  EXPECT_EQ(ParticleEmitterAsset_Get(1), nullptr);
  EXPECT_EQ(ParticleEmitterAsset_Get(2), nullptr);
  const ParticleEmitter *e = ParticleEmitterAsset_Get(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "em_spark");
  EXPECT_TRUE(e->enabled);
  EXPECT_EQ(e->mode, 0);
  EXPECT_FLOAT_EQ(e->number, 2.5f);
  EXPECT_TRUE(e->relative);
  EXPECT_DOUBLE_EQ(e->delay_min, 1);
  EXPECT_DOUBLE_EQ(e->delay_max, 3);
  EXPECT_EQ(e->delay_unit, 0);
  EXPECT_DOUBLE_EQ(e->interval_min, 4);
  EXPECT_DOUBLE_EQ(e->interval_max, 6);
  EXPECT_EQ(e->distribution, 1);
  EXPECT_EQ(e->shape, 2);
  // The region from its centre and size.
  EXPECT_FLOAT_EQ(e->xmin, 80);
  EXPECT_FLOAT_EQ(e->xmax, 120);
  EXPECT_FLOAT_EQ(e->ymin, 40);
  EXPECT_FLOAT_EQ(e->ymax, 60);
  // The asset is only a template: it holds no particles of its own, instances do.
  EXPECT_FALSE(e->in_use);
  EXPECT_EQ(e->particle_count, 0);

  // The look of the particles is kept apart from the emitter, in a particle type that the emitter
  // refers to by index.
  const ParticleType *t = ParticleType_Get(e->particle_type);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sprite, -1);
  EXPECT_EQ(t->shape, 4);
  EXPECT_EQ(t->subimage, 2);
  EXPECT_TRUE(t->animate);
  EXPECT_FALSE(t->stretch);
  EXPECT_TRUE(t->random_subimage);
  EXPECT_EQ(t->colour_mode, kPartColourThree);
  // The whole colour word, and its alpha byte as the alpha.
  EXPECT_EQ(uint32_t(t->colour_params[0]), 0x80FF0000u);
  EXPECT_EQ(uint32_t(t->colour_params[1]), 0xFF00FF00u);
  EXPECT_EQ(uint32_t(t->colour_params[2]), 0x000000FFu);
  // The top byte of each colour word divided by 255: 0x80 gives 128/255, 0xFF gives 1 and 0x00
  // gives 0.
  EXPECT_FLOAT_EQ(t->alpha_start, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(t->alpha_middle, 1.0f);
  EXPECT_FLOAT_EQ(t->alpha_end, 0.0f);
  EXPECT_TRUE(t->additive);
  EXPECT_EQ(t->life_min, 10);
  // 40.2 is cut to 40, as 10.9 is to 10; rounding would have given 11 for the minimum.
  EXPECT_EQ(t->life_max, 40);
  EXPECT_FLOAT_EQ(t->scale_x, 2);
  EXPECT_FLOAT_EQ(t->scale_y, 3);
  EXPECT_FLOAT_EQ(t->speed_max, 2);
  EXPECT_FLOAT_EQ(t->gravity_amount, 0.5f);
  EXPECT_FLOAT_EQ(t->gravity_direction, 90);
  // From direction[3], the last of the four values; ang_incr below comes from orientation[2].
  EXPECT_FLOAT_EQ(t->dir_wiggle, 7);
  EXPECT_FLOAT_EQ(t->ang_incr, 5);
  EXPECT_TRUE(t->ang_relative);
  EXPECT_EQ(t->death_number, -3);
  EXPECT_EQ(t->step_number, 4);

  ASSERT_EQ(ParticleSystem_Assets().size(), 2u);
  EXPECT_FALSE(ParticleSystemAsset_Exists(0));
  const ParticleSystemAsset *a = ParticleSystemAsset_Get(1);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->Name(), "ps_fire");
  EXPECT_EQ(a->index, 1);
  EXPECT_EQ(a->origin_x, 5);
  EXPECT_EQ(a->origin_y, -6);
  EXPECT_EQ(a->draw_order, 1);
  EXPECT_TRUE(a->global_space);
  // The asset keeps the list in file order; the reversal happens when an instance is made.
  EXPECT_EQ(a->emitters, (std::vector<int32_t>{3, 0}));
  // Assets from the chunk own nothing, since their emitters stand in a shared table; freeing such
  // an asset must leave them there.
  EXPECT_TRUE(a->owned_emitters.empty());
  EXPECT_TRUE(a->owned_types.empty());
}

TEST_F(ParticleAssets, AnInstanceMakesTheLastEmitterFirstAndBurstsAtOnce) {
  Load(Game());
  const int32_t h = ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(1), -1, true, nullptr, -1);
  const ParticleSystemInstance *p = ParticleSystem_Get(h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->asset_index, 1);
  EXPECT_FLOAT_EQ(p->origin_x, 5);
  EXPECT_FLOAT_EQ(p->origin_y, -6);
  // The asset's draw_order of 1 becomes old_to_new false.
  EXPECT_FALSE(p->old_to_new);
  EXPECT_TRUE(p->global_space);
  ASSERT_EQ(p->EmitterCount(), 2);
  // Emitter 0 from asset 0 (the list's last), emitter 1 from asset 3.
  EXPECT_EQ(p->emitters[0]->name, "em_spark");
  EXPECT_EQ(p->emitters[1]->name, "em_burst");
  // The stream emitter waits for its delay; the burst one, without a delay,
  // has emitted its five already.
  EXPECT_EQ(p->emitters[0]->particle_count, 0);
  // The delay is picked between 1 and 3, so at least 1 holds whatever the random number was.
  EXPECT_GE(p->emitters[0]->delay_remaining, 1.0);
  EXPECT_EQ(p->emitters[1]->particle_count, 5);
  // The instance shares the asset's particle type instead of making a copy.
  EXPECT_EQ(p->emitters[1]->particle_type, ParticleEmitterAsset_Get(3)->particle_type);
}

TEST_F(ParticleAssets, ABurstWithADelayWaits) {
  orvbuild::GameFileBuilder b = Game();
  // The builder's list is in order of adding, not by asset index: entry 1 is em_burst, asset 3.
  // Equal limits leave no random choice.
  b.m_particle_emitters[1].delay_min = b.m_particle_emitters[1].delay_max = 2;
  Load(b);
  const int32_t h = ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(1), -1, true, nullptr, -1);
  EXPECT_EQ(ParticleSystem_Get(h)->emitters[1]->particle_count, 0);
}

TEST_F(ParticleAssets, BurstUsesTheEnabledEmittersFirstAndSaysWhatIsMissing) {
  orvbuild::GameFileBuilder b = Game();
  // With both emitters bursting, the counts 3 and 5 show which asset fed which target. The delay
  // of 1 to 3 stays set, yet the particles are expected right after the call.
  b.m_particle_emitters[0].mode = 1;
  b.m_particle_emitters[0].number = 3;
  Load(b);
  const int32_t h = ParticleSystemRegistry_Add();
  // Four for an asset of two: one gets disabled in front and one is left over behind, so both
  // skipping and stopping are visible.
  for (int i = 0; i < 4; ++i) ParticleEmitter_Create(h);
  ParticleEmitter_Enable(h, 0, false);
  ParticleSystem_BurstAsset(h, 1000, 2000, 1);
  const ParticleSystemInstance *p = ParticleSystem_Get(h);
  // Targets are the enabled emitters 1 and 2; none is made.
  ASSERT_EQ(p->EmitterCount(), 4);
  EXPECT_EQ(p->emitters[0]->particle_count, 0);
  EXPECT_EQ(p->emitters[1]->particle_count, 3);  // asset 0, the list's last
  EXPECT_EQ(p->emitters[2]->particle_count, 5);  // asset 3
  EXPECT_EQ(p->emitters[3]->particle_count, 0);
  // Moved by (x, y): asset 0's region is 80..120 x 40..60.
  for (int32_t i = 0; i < p->emitters[1]->particle_count; ++i) {
    const Particle *q = p->emitters[1]->particles[size_t(i)];
    EXPECT_GE(q->x, 1080);
    EXPECT_LE(q->x, 1120);
    EXPECT_GE(q->y, 2040);
    EXPECT_LE(q->y, 2060);
  }
  // A system with fewer enabled emitters gets new ones.
  const int32_t lone = ParticleSystemRegistry_Add();
  ParticleSystem_BurstAsset(lone, 0, 0, 1);
  EXPECT_EQ(ParticleSystem_Get(lone)->EmitterCount(), 2);

  CaptureConsole console;
  // Three ways to miss an asset: an empty entry, an index below the table and one beyond it. The
  // fourth call has a good asset but no system, which gives the other message.
  ParticleSystem_BurstAsset(h, 0, 0, 0);
  ParticleSystem_BurstAsset(h, 0, 0, -1);
  ParticleSystem_BurstAsset(h, 0, 0, 99);
  ParticleSystem_BurstAsset(12345, 0, 0, 1);
  ASSERT_EQ(console.calls.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(console.calls[size_t(i)], "part_particles_burst :: particle system asset does not exist!");
  }
  EXPECT_EQ(console.calls[3], "part_particles_burst :: particle system does not exist!");
}

TEST_F(ParticleAssets, FreeingAnAssetFreesWhatItOwnsAndKeepsItsInstances) {
  Load(Game());
  // Both objects are handed to the tables below and are not deleted here.
  auto *own = new ParticleEmitter;
  own->mode = 0;
  own->number = 1;
  own->particle_type = ParticleType_Create();
  auto *asset = new ParticleSystemAsset;
  const int32_t index = ParticleSystemAsset_Append(asset);
  const int32_t slot = ParticleEmitterAsset_Place(own);
  EXPECT_EQ(slot, 1);  // the first empty emitter entry
  // One emitter the asset owns and one from the chunk, so the free has something to remove and
  // something to spare.
  asset->emitters = {slot, 0};
  asset->owned_emitters = {slot};
  asset->owned_types = {own->particle_type};
  const int32_t h = ParticleSystemAsset_CreateInstance(asset, -1, true, nullptr, -1);
  // Copied before the free, because own must not be read once the asset's emitters are gone.
  const int32_t ownType = own->particle_type;
  ParticleSystemAsset_Free(index);
  EXPECT_FALSE(ParticleSystemAsset_Exists(index));
  EXPECT_EQ(ParticleSystem_Assets().size(), size_t(index) + 1);  // the entry stays, empty
  EXPECT_EQ(ParticleEmitterAsset_Get(slot), nullptr);
  EXPECT_FALSE(ParticleType_Exists(ownType));
  // Chunk emitters are not owned and stay.
  EXPECT_NE(ParticleEmitterAsset_Get(0), nullptr);
  EXPECT_TRUE(ParticleType_Exists(ParticleEmitterAsset_Get(0)->particle_type));
  EXPECT_EQ(ParticleSystem_Get(h)->EmitterCount(), 2);
  // The instance still names the emptied entry, so a valid asset_index does not mean that the
  // asset exists.
  EXPECT_EQ(ParticleSystem_Get(h)->asset_index, index);
}

// Each damage leaves the load running: records before it are whole, the chunk
// is reported once, nothing reads outside the file.
TEST_F(ParticleAssets, DamagedChunksAreReportedAndSkipped) {
  struct Case {
    const char *what;
    Patch patch;
    // Table sizes, empty entries included: a bad record only empties its entry, so 4 and 2 remain,
    // while a bad count leaves a table of 0.
    size_t emitters, systems;  // entries kept
    bool emitterZero;          // emitter asset 0 survives
    bool systemOne;            // system asset 1 survives
    const char *chunk;         // the chunk reported
  };
  // Positive as a signed number, so a test for negatives alone lets it through; times 4 it is
  // 0x1FFFFFFC0, which no longer fits in 32 bits.
  constexpr uint32_t kHuge = 0x7FFFFFF0u;
  // The patches rely on this layout: the count at body + 4, then 4-byte file offsets of the
  // records from body + 8. So m + 8 + 12 is emitter asset 3 and s + 12 is system asset 1. A record
  // starts with its name's offset, and a system record has its emitter count at 0x14.
  const Case cases[] = {
      {"PSEM count beyond the chunk", [](std::vector<uint8_t> &f, uint32_t m, uint32_t) { Put(f, m + 4, kHuge); },
       0, 2, false, true, "PSEM"},
      {"PSEM record offset outside the chunk",
       [](std::vector<uint8_t> &f, uint32_t m, uint32_t) { Put(f, m + 8, uint32_t(f.size()) + 64); }, 4, 2, false,
       true, "PSEM"},
      {"PSEM record offset into the last bytes",
       [](std::vector<uint8_t> &f, uint32_t m, uint32_t) { Put(f, m + 8 + 12, U32(f, m + 8 + 12) + 200); }, 4, 2,
       true, true, "PSEM"},
      {"PSEM name outside the file",
       [](std::vector<uint8_t> &f, uint32_t m, uint32_t) { Put(f, U32(f, m + 8), 0xFFFFFF00u); }, 4, 2, false, true,
       "PSEM"},
      {"PSYS count beyond the chunk", [](std::vector<uint8_t> &f, uint32_t, uint32_t s) { Put(f, s + 4, kHuge); },
       4, 0, true, false, "PSYS"},
      {"PSYS emitter count beyond the chunk",
       [](std::vector<uint8_t> &f, uint32_t, uint32_t s) { Put(f, U32(f, s + 12) + 0x14, kHuge); }, 4, 2, true,
       false, "PSYS"},
      {"PSYS negative emitter count",
       [](std::vector<uint8_t> &f, uint32_t, uint32_t s) { Put(f, U32(f, s + 12) + 0x14, 0xFFFFFFFFu); }, 4, 2,
       true, false, "PSYS"},
      {"PSYS record offset before the chunk",
       [](std::vector<uint8_t> &f, uint32_t, uint32_t s) { Put(f, s + 12, 16); }, 4, 2, true, false, "PSYS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole test, not for each row, so the tables are emptied here.
    ParticleType_DestroyAll();
    ParticleAssets_Reset();
    // A new capture for each row, so the single report expected below belongs to this row's load.
    CaptureConsole console;
    Load(Game(), c.patch);
    EXPECT_EQ(ParticleEmitter_Assets().size(), c.emitters);
    EXPECT_EQ(ParticleSystem_Assets().size(), c.systems);
    EXPECT_EQ(ParticleEmitterAsset_Get(0) != nullptr, c.emitterZero);
    EXPECT_EQ(ParticleSystemAsset_Exists(1), c.systemOne);
    ASSERT_EQ(console.calls.size(), 1u);
    EXPECT_NE(console.text.find(std::string("chunk ") + c.chunk), std::string::npos) << console.text;
    // An asset that lists a missing emitter still makes an instance.
    const int32_t h = ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(1), -1, true, nullptr, -1);
    // Also expected in the rows where system asset 1 was lost.
    EXPECT_NE(ParticleSystem_Get(h), nullptr);
  }
}

TEST_F(ParticleAssets, MissingEmitterIndicesMakeNoEmitter) {
  orvbuild::GameFileBuilder b = Game();
  // Below the table, an empty entry, beyond the table, and the only one that exists.
  b.m_particle_systems[0].emitters = {-5, 2, 99, 0};
  Load(b);
  const int32_t h = ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(1), -1, true, nullptr, -1);
  ASSERT_EQ(ParticleSystem_Get(h)->EmitterCount(), 1);
  EXPECT_EQ(ParticleSystem_Get(h)->emitters[0]->name, "em_spark");
  ParticleSystem_BurstAsset(h, 0, 0, 1);
  // A burst needs a target for each list entry, found or not: the list has four and the system one
  // emitter, so three are added.
  EXPECT_EQ(ParticleSystem_Get(h)->EmitterCount(), 4);
}

}  // namespace
