// Spawning and the update with a seeded random generator: counts, regions,
// the emitter clocks, motion, colour over life, and the bounds on how many
// particles one call or one pass can make.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/random.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "script/script_test_support.h"
#include "support/capture_console.h"

namespace {

// Works on one system holding one emitter and one type, made anew for each test with a fixed seed.
// A test sets up the type or emitter, spawns by burst, by stream or at a point, advances with the
// whole update or with just its life or motion pass, and then inspects the particles in the
// emitter. Raising is enabled first so that ErrorOf can catch the errors an update raises. The
// emitter is created from the system's handle, so the system has to come before it.
class ParticleSpawnUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    script_test::EnableRaising();
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Random_SetSeed(4242);
    system = ParticleSystemRegistry_Add();
    emitter = ParticleEmitter_Create(system);
    type = ParticleType_Create();
  }
  void TearDown() override {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
  }
  ParticleEmitter *E() { return ParticleEmitter_Get(system, emitter); }
  // The index is not checked and must be below the emitter's particle count. Count() totals the
  // whole system, but it serves as the limit here because particles created at a point land in
  // this same emitter.
  Particle *P(int32_t i) { return E()->particles[size_t(i)]; }
  int32_t Count() { return ParticleSystem_ParticleCount(system); }
  // Particles added by each of n updates.
  std::vector<int32_t> Added(int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) {
      // This is a net change: a particle dying in the same update would cancel out a new one.
      // Callers therefore give their type a life far longer than the steps they run.
      const int32_t before = Count();
      ParticleSystem_Update(system, 0.016666f);
      out.push_back(Count() - before);
    }
    return out;
  }

  int32_t system = -1, emitter = -1, type = -1;
};

TEST_F(ParticleSpawnUpdate, CountsOfAnEmission) {
  // A fraction decides whether one more particle is made, so 2.25 gives two or three. A negative
  // count gives one at most: -1 makes one each time, -4 only sometimes, and -0.5 none.
  const struct {
    float number;
    int32_t fewest, most;
  } rows[] = {{0, 0, 0},   {3, 3, 3},   {2.25f, 2, 3}, {-1, 1, 1}, {-4, 0, 1}, {-0.5f, 0, 0},
              // Counts no integer holds (from damaged data or a script) make none.
              {NAN, 0, 0}, {-INFINITY, 0, 0}, {-1e30f, 0, 0}};
  for (const auto &r : rows) {
    int32_t seenFewest = INT_MAX, seenMost = 0;
    // A single burst cannot show a range, so many are made and the extremes kept. Clearing before
    // each one makes Count() the size of that burst alone.
    for (int i = 0; i < 64; ++i) {
      ParticleSystem_ClearParticles(system);
      ParticleEmitter_Burst(system, emitter, type, r.number);
      seenFewest = std::min(seenFewest, Count());
      seenMost = std::max(seenMost, Count());
    }
    EXPECT_EQ(seenFewest, r.fewest) << r.number;
    EXPECT_EQ(seenMost, r.most) << r.number;
  }
}

TEST_F(ParticleSpawnUpdate, SameSeedSameParticles) {
  ParticleType_SetSpeed(type, 1, 5, 0, 0);
  ParticleType_SetLife(type, 10, 90);
  ParticleEmitter_SetRegion(system, emitter, 0, 100, 0, 50, 1, 1);
  auto run = [&] {
    ParticleSystem_ClearParticles(system);
    // Reseeding inside the lambda starts both runs at the same point of the random sequence. The
    // results are compared exactly, so a change in the number or order of draws between runs would
    // show.
    Random_SetSeed(99);
    ParticleEmitter_Burst(system, emitter, type, 20);
    std::vector<float> out;
    for (int32_t i = 0; i < Count(); ++i) {
      out.insert(out.end(), {P(i)->x, P(i)->y, P(i)->speed, float(P(i)->life), float(P(i)->seed)});
    }
    return out;
  };
  const std::vector<float> first = run();
  // 20 particles with five recorded values each.
  EXPECT_EQ(first.size(), 100u);
  EXPECT_EQ(run(), first);
}

TEST_F(ParticleSpawnUpdate, RegionShapesHoldTheirParticles) {
  const struct { int32_t shape, distribution; } rows[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {1, 2}, {2, 2}, {3, 2}};
  for (const auto &r : rows) {
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_SetRegion(system, emitter, 0, 100, 0, 50, r.shape, r.distribution);
    ParticleEmitter_Burst(system, emitter, type, 200);
    ASSERT_EQ(Count(), 200);
    for (int32_t i = 0; i < Count(); ++i) {
      // Scales the position to 0..1 on both axes, so one formula per shape fits the 100 by 50
      // region. The point (75, 25) becomes (0.75, 0.5): for the ellipse 0.0625 is within 0.25, and
      // for the diamond 0.25 is within 0.5. Shape 3 is the diagonal, where both values are equal.
      // The small margins allow for float rounding.
      const float gx = P(i)->x / 100, gy = P(i)->y / 50;
      EXPECT_TRUE(gx >= 0 && gx <= 1 && gy >= 0 && gy <= 1) << r.shape;
      if (r.shape == 1) {
        EXPECT_LE((gx - 0.5f) * (gx - 0.5f) + (gy - 0.5f) * (gy - 0.5f), 0.2501f);
      } else if (r.shape == 2) {
        EXPECT_LE(std::fabs(gx - 0.5f) + std::fabs(gy - 0.5f), 0.5001f);
      } else if (r.shape == 3) {
        EXPECT_NEAR(gx, gy, 1e-5f);
      }
    }
  }
}

TEST_F(ParticleSpawnUpdate, EmittersCannotBeAskedForUnboundedCounts) {
  ParticleEmitter *e = E();
  // Fills the list with null placeholders and sets the count two short of the limit, so the burst
  // of a billion has room for just two. No update may run in this state, as it would reach the
  // null entries.
  e->particles.resize(size_t(kMaxParticlesPerEmitter), nullptr);
  e->particle_count = kMaxParticlesPerEmitter - 2;  // slots below stand for live particles
  ParticleEmitter_Burst(system, emitter, type, 1e9f);
  EXPECT_EQ(e->particle_count, kMaxParticlesPerEmitter);
  ParticleSystem_CreateParticles(system, 0, 0, type, INT_MAX);
  EXPECT_EQ(e->particle_count, kMaxParticlesPerEmitter);
  e->particle_count = 0;  // the placeholders were never made
}

TEST_F(ParticleSpawnUpdate, EmitterClocks) {
  // No row runs more than eight steps, so nothing dies and the differences from Added are births
  // alone.
  ParticleType_SetLife(type, 1000, 1000);
  const struct {
    const char *name;
    int32_t mode;
    float intervalMin, intervalMax, delay;
    int32_t delayUnit;
    int steps;
    std::vector<int32_t> added;
  } rows[] = {
      {"stream every step", 0, 0, 0, 0, 1, 3, {3, 3, 3}},
      {"stream every fourth step", 0, 4, 4, 0, 1, 8, {0, 0, 0, 3, 0, 0, 0, 3}},
      {"burst after its delay", 1, 0, 0, 3, 1, 6, {0, 0, 3, 0, 0, 0}},
  };
  for (const auto &r : rows) {
    ParticleSystem_ClearParticles(system);
    ParticleEmitter_Stream(system, emitter, type, 3);
    // Set after the Stream call, which supplies the type and the count of 3, so that the row's
    // mode is the one in force. Equal minimum and maximum in the interval and delay below leave
    // nothing to chance.
    E()->mode = r.mode;
    ParticleEmitter_SetInterval(system, emitter, r.intervalMin, r.intervalMax, 1);
    ParticleEmitter_SetDelay(system, emitter, r.delay, r.delay, r.delayUnit);
    EXPECT_EQ(Added(r.steps), r.added) << r.name;
  }
}

TEST_F(ParticleSpawnUpdate, SecondsDelayFiresOnThe31stUpdate) {
  ParticleType_SetLife(type, 1000, 1000);
  ParticleEmitter_Stream(system, emitter, type, 1);
  E()->mode = 1;
  // Unit 0 counts seconds, where the table above used unit 1 for updates. Thirty updates of
  // 0.016666 add up to 0.49998, just short of 0.5, so the burst waits for the next one. Index 29
  // is the thirtieth update.
  ParticleEmitter_SetDelay(system, emitter, 0.5f, 0.5f, 0);
  const std::vector<int32_t> added = Added(31);
  EXPECT_EQ(added[29], 0);
  EXPECT_EQ(added[30], 1);
}

TEST_F(ParticleSpawnUpdate, GravityPullsAStillParticleDown) {
  ParticleType_SetGravity(type, 0.5f, 270);
  ParticleSystem_CreateParticles(system, 10, 10, type, 1);
  // Runs the motion pass alone. Gravity is added to the velocity before the move, so the particle
  // already travels 0.5 in this pass; y grows downwards, which takes it from 10 to 10.5.
  ParticleEmitter_UpdateMotion(system, emitter);
  EXPECT_NEAR(P(0)->direction, 270, 1e-3);
  EXPECT_NEAR(P(0)->speed, 0.5, 1e-5);
  EXPECT_NEAR(P(0)->x, 10, 1e-4);
  EXPECT_NEAR(P(0)->y, 10.5, 1e-4);
}

TEST_F(ParticleSpawnUpdate, DeathAndStepParticles) {
  const int32_t spark = ParticleType_Create();
  ParticleType_SetLife(spark, 1000, 1000);
  ParticleType_SetLife(type, 1, 1);
  ParticleType_SetDeath(type, 2, spark);
  ParticleType_SetStep(type, 5, spark);
  ParticleType_SetSpeed(type, 3, 3, 0, 0);
  ParticleSystem_CreateParticles(system, 7, 8, type, 1);
  ParticleSystem_Update(system, 0.016666f);
  // Two death particles only; with the five step particles there would be seven.
  ASSERT_EQ(Count(), 2);  // died in its first update: no step particles
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(P(i)->type, spark);
    EXPECT_FLOAT_EQ(P(i)->x, 7);  // born where it died, before moving
  }
}

TEST_F(ParticleSpawnUpdate, StepParticlesOfTheirOwnTypeAreRefused) {
  // Setting a type as its own step type is accepted, and so is creating the particle. The refusal
  // comes when the update reaches the step spawn.
  ParticleType_SetStep(type, 1, type);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  EXPECT_EQ(script_test::ErrorOf([&] { ParticleSystem_Update(system, 0.016666f); }),
            "Error: a particle cannot spawn another of the same type");
}

// The particles that died before the refusal are gone when a script catches
// it: they neither stay drawn nor die (and emit their death particles) again.
TEST_F(ParticleSpawnUpdate, ARefusedStepLeavesNoDeadParticles) {
  const int32_t spark = ParticleType_Create();
  const int32_t selfish = ParticleType_Create();
  ParticleType_SetLife(spark, 1000, 1000);
  ParticleType_SetLife(selfish, 1000, 1000);
  ParticleType_SetStep(selfish, 1, selfish);
  ParticleType_SetLife(type, 1, 1);
  ParticleType_SetDeath(type, 1, spark);
  // The short-lived particle is created first so that its death is handled before the second one
  // raises the error.
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleSystem_CreateParticles(system, 0, 0, selfish, 1);
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(script_test::ErrorOf([&] { ParticleEmitter_UpdateLife(system, emitter); }),
              "Error: a particle cannot spawn another of the same type");
    // The first pass swaps the dead particle for one spark, and the survivor moves up to index 0.
    // The second pass raises again but adds nothing; a dead particle left in the list would have
    // emitted another spark.
    ASSERT_EQ(Count(), 2) << pass;
    EXPECT_EQ(P(0)->type, selfish) << pass;
    EXPECT_EQ(P(1)->type, spark) << pass;
    EXPECT_TRUE(P(0)->alive && P(1)->alive) << pass;
  }
}

TEST_F(ParticleSpawnUpdate, TypesEmittingEachOtherEndThePass) {
  const int32_t other = ParticleType_Create();
  ParticleType_SetStep(type, 1, other);
  ParticleType_SetStep(other, 1, type);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  ParticleEmitter_UpdateLife(system, emitter);
  // Neither type spawns itself, so the same-type refusal does not stop the chain; the cap per pass
  // does. The extra one is the particle that existed before the pass.
  EXPECT_LE(Count(), kMaxParticlesAddedPerPass + 1);
  EXPECT_GT(Count(), 1);
}

TEST_F(ParticleSpawnUpdate, ColourAndAlphaOverLife) {
  ParticleType_SetLife(type, 10, 10);
  ParticleType_SetColour2(type, 0x000000, 0x0000FF);
  ParticleType_SetAlpha3(type, 0, 1, 0.5f);
  ParticleSystem_CreateParticles(system, 0, 0, type, 1);
  for (int i = 0; i < 5; ++i) ParticleSystem_Update(system, 0.016666f);
  EXPECT_EQ(P(0)->age, 5);
  // At age 5 of 10 the blend is half way: 255 / 2 = 127.5, rounded up to 0x80. Red is the low
  // byte.
  EXPECT_EQ(P(0)->colour, 0x000080);  // even blend of black and red
  EXPECT_FLOAT_EQ(P(0)->alpha, 1);
  for (int i = 0; i < 4; ++i) ParticleSystem_Update(system, 0.016666f);
  // The three alphas split the life into halves. Age 9 is four fifths through the second, so 1 -
  // 0.5 x 0.8 = 0.6.
  EXPECT_NEAR(P(0)->alpha, 0.6f, 1e-6);
}

TEST_F(ParticleSpawnUpdate, PointCreationMessagesAndColour) {
  CaptureConsole console;
  ParticleSystem_CreateParticles(system + 50, 0, 0, type, 1);
  EXPECT_EQ(console.text, "part_particles_create :: particle system does not exist!");
  console.text.clear();
  ParticleSystem_CreateParticles(system, 0, 0, type + 50, 1);
  EXPECT_EQ(console.text, "part_particles_create :: particle type does not exist!");
  ParticleSystem_CreateParticlesColour(system, 1, 2, type, 0x00FF00, 2);
  // Exactly two also shows that the failed calls above, which print a message and raise nothing,
  // spawned no particles.
  ASSERT_EQ(Count(), 2);
  EXPECT_EQ(P(1)->colour, 0x00FF00);
  EXPECT_EQ(P(1)->colour_mode, kPartColourOne);
}

// A skeleton sprite's frames are seconds of its first animation: stretched
// over a particle's life they end at its duration; unstretched they advance by
// one game frame's share of a second.
TEST_F(ParticleSpawnUpdate, SkeletonSpritesAnimateInSecondsOfTheirFirstAnimation) {
  const char *atlas = "p.png\nsize: 4, 4\nface\n  xy: 0, 0\n  size: 4, 4\n";
  const char *json = R"({"bones": [{"name": "root"}], "slots": [{"name": "body", "bone": "root", "attachment": "face"}],
    "skins": [{"name": "default", "attachments": {"body": {"face": {"width": 4, "height": 4}}}}],
    "animations": {"walk": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 2, "angle": 90}]}}}}})";
  Sprite_Init();
  CSprite skeletal;
  skeletal.kind = SPRITE_KIND_SKELETON;
  skeletal.frameCount = 1;
  skeletal.skeleton = new CSkeletonSprite();
  ASSERT_TRUE(skeletal.skeleton->LoadFromText(atlas, json, ""));
  Sprite_Put(0, &skeletal, "spr_skeleton", false);
  // One frame is now 1/40 of a second, the same 0.025 that is passed to each update below.
  g_GameTimer.SetFPS(40);
  ParticleType_SetLife(type, 10, 10);
  for (bool stretch : {true, false}) {
    SCOPED_TRACE(stretch);
    ParticleSystem_ClearParticles(system);
    ParticleType_SetSprite(type, 0, true, stretch, false);
    ParticleSystem_CreateParticles(system, 0, 0, type, 1);
    for (int i = 0; i < 5; ++i) ParticleSystem_Update(system, 0.025f);
    // Five steps of ten over two seconds; or five fortieths of a second.
    EXPECT_NEAR(P(0)->subimage, stretch ? 1.0f : 0.125f, 1e-5);
  }
  // The game speed and the sprite table are global and TearDown does not touch them, so they are
  // reset here.
  g_GameTimer.SetFPS(0);
  Sprite_Init();
}

}  // namespace
