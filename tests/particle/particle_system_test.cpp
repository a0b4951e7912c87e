// The particle-system registry and emitters: table and caller-given handles,
// slot reuse, draining emitters, clears and the delay draws.
#include "runtime/particle/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "runtime/platform/random.h"
#include "support/capture_console.h"

namespace {

// Drives the particle-system functions by handle and emitter id, then checks the results through
// the returned ids, the global emitter count, console text and the instance's own fields. Systems
// live in a registry shared by the whole process, so each test begins and ends by destroying them
// all; that is why the first handle added in a test is 0. Tests that need live particles plant
// them straight into an emitter, without running a step.
class ParticleSystems : public ::testing::Test {
 protected:
  void SetUp() override { ParticleSystem_DestroyAll(); }
  void TearDown() override { ParticleSystem_DestroyAll(); }

  // Gives emitter `id` of the system n live particles.
  static void GiveParticles(int32_t system, int32_t id, int n) {
    ParticleEmitter *e = ParticleSystem_Get(system)->emitters[size_t(id)];
    for (int i = 0; i < n; ++i) e->particles.push_back(new Particle{});
    // Reuse and the totals are checked against this count, so it is set along with the list. It is
    // assigned, not added to, so the two agree only for an emitter that held no particles.
    e->particle_count = n;
  }
};

TEST_F(ParticleSystems, TableAndSortedHandles) {
  const int32_t a = ParticleSystemRegistry_Add();
  const int32_t b = ParticleSystemRegistry_Add();
  // Inserted highest first, so the ascending order expected below cannot be mere insertion order.
  ParticleSystemRegistry_Insert(0x900000);
  ParticleSystemRegistry_Insert(0x800000);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(ParticleSystem_Get(0x800000)->handle, 0x800000);
  EXPECT_EQ(ParticleSystem_Get(0x900000)->handle, 0x900000);
  EXPECT_EQ(ParticleSystem_Get(0x7FFFFF),
            nullptr);  // a table handle, past the table
  EXPECT_EQ(ParticleSystem_Get(-1), nullptr);
  // Lies between the two inserted handles: the lookup must match exactly, not settle for a
  // neighbour.
  EXPECT_EQ(ParticleSystem_Get(0x850000), nullptr);
  std::vector<int32_t> order;
  for (ParticleSystemInstance *p : ParticleSystem_All()) order.push_back(p->handle);
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 0x800000, 0x900000}));

  ParticleSystem_Destroy(0);
  ParticleSystem_Destroy(0x800000);  // the cached one
  EXPECT_EQ(ParticleSystem_Get(0x800000), nullptr);
  EXPECT_EQ(ParticleSystem_Get(0x900000)->handle, 0x900000);
  int32_t highest = 0, slots = 0;
  // Systems 1 and 0x900000 are left. The highest value is 2, which is neither handle, and the
  // emptied table slot 0 still counts among the 3 slots.
  EXPECT_EQ(ParticleSystem_GetStats(&highest, &slots), 2);
  EXPECT_EQ(highest, 2);
  EXPECT_EQ(slots, 3);
  EXPECT_EQ(ParticleSystemRegistry_Add(), 0);
}

TEST_F(ParticleSystems, DrainingEmittersAreNotReusedUntilEmpty) {
  const int32_t s = ParticleSystemRegistry_Add();
  // The counter is global, so the test compares against its starting value.
  const int before = g_ParticleEmitterCount;
  const int32_t e0 = ParticleEmitter_Create(s);
  GiveParticles(s, e0, 3);
  ParticleEmitter_Destroy(s, e0);
  EXPECT_FALSE(ParticleEmitter_Exists(s, e0));
  EXPECT_EQ(g_ParticleEmitterCount, before);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 3);  // still draining
  // Slot 0 still holds three particles, so the new emitter takes slot 1.
  EXPECT_EQ(ParticleEmitter_Create(s), 1);
  ParticleSystem_Get(s)->emitters[0]->draining = false;  // its particles died
  ParticleSystem_Get(s)->emitters[0]->particle_count = 0;
  EXPECT_EQ(ParticleEmitter_Create(s), 0);
  EXPECT_EQ(g_ParticleEmitterCount, before + 2);
  // Destroying the system also takes its two live emitters off the global count.
  ParticleSystem_Destroy(s);
  EXPECT_EQ(g_ParticleEmitterCount, before);
  EXPECT_EQ(ParticleEmitter_Create(s), -1);
}

TEST_F(ParticleSystems, ClearsKeepWhatTheyShould) {
  const int32_t s = ParticleSystemRegistry_Add();
  const int32_t e = ParticleEmitter_Create(s);
  GiveParticles(s, e, 2);
  ParticleEmitter_Stream(s, e, 4, 7);
  // Drops the stream set above but leaves the emitter and its two particles.
  ParticleEmitter_Clear(s, e);
  EXPECT_TRUE(ParticleEmitter_Exists(s, e));
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 2);
  EXPECT_EQ(ParticleEmitter_Get(s, e)->number, 0);
  EXPECT_EQ(ParticleEmitter_Get(s, e)->mode, -1);

  ParticleSystemInstance *p = ParticleSystem_Get(s);
  p->element_id = 9;
  ParticleSystem_SetPosition(s, 5, 6);
  ParticleSystem_SetColour(s, 0x00FF00, 0.5f);
  ParticleSystem_ClearParticles(s);
  EXPECT_EQ(ParticleSystem_ParticleCount(s), 0);
  EXPECT_TRUE(ParticleEmitter_Exists(s, e));
  // Goes further than clearing particles: emitters, position and colour are reset in place, so p
  // stays usable, while the element id and handle survive.
  ParticleSystem_Clear(s);
  EXPECT_EQ(p->EmitterCount(), 0);
  EXPECT_EQ(p->x, 0);
  EXPECT_EQ(p->colour, 0xFFFFFF);
  EXPECT_EQ(p->element_id, 9);
  EXPECT_EQ(p->handle, s);
}

TEST_F(ParticleSystems, StreamSaysWhatIsMissing) {
  CaptureConsole console;
  const int32_t s = ParticleSystemRegistry_Add();
  // No system 44 exists, and the system is checked before the emitter.
  ParticleEmitter_Stream(44, 0, 1, 1);
  EXPECT_EQ(console.text, "part_emitter_stream :: particle system does not exist!");
  console.text.clear();
  ParticleEmitter_Stream(s, 0, 1, 1);
  EXPECT_EQ(console.text, "part_emitter_stream :: specified emitter does not exist");
}

TEST_F(ParticleSystems, DelayDraws) {
  // A fixed seed makes the draws repeatable, so seeing each value is not left to chance.
  Random_SetSeed(12345);
  const int32_t s = ParticleSystemRegistry_Add();
  const int32_t e = ParticleEmitter_Create(s);
  std::set<double> seen;
  for (int i = 0; i < 200; ++i) {
    ParticleEmitter_SetDelay(s, e, 8, 5, 1);  // either order
    seen.insert(ParticleEmitter_Get(s, e)->delay_remaining);
  }
  // The upper bound is excluded: 5 to 8 in whole units gives 5, 6 or 7, never 8.
  EXPECT_EQ(seen, (std::set<double>{5, 6, 7}));
  ParticleEmitter_SetInterval(s, e, 0.5f, 0.5f, 0);
  EXPECT_EQ(ParticleEmitter_Get(s, e)->interval_remaining, 0.5);
  for (int i = 0; i < 50; ++i) {
    // Unit 0 draws fractions. Both bounds are exact in binary, so the float to double comparison
    // needs no tolerance.
    ParticleEmitter_SetInterval(s, e, 0.25f, 0.75f, 0);
    const double r = ParticleEmitter_Get(s, e)->interval_remaining;
    EXPECT_GE(r, 0.25);
    EXPECT_LT(r, 0.75);
  }
}

// Ranges no number spans (from damaged data or a script) draw their low end
// and never convert an unrepresentable span to a count of frames.
TEST_F(ParticleSystems, DelayDrawsOfUnboundedRanges) {
  const int32_t s = ParticleSystemRegistry_Add();
  const int32_t e = ParticleEmitter_Create(s);
  // The last finite pair spans 6e38, beyond the largest float of about 3.4e38, so its width
  // overflows although both ends are valid.
  const struct {
    float min, max;
    int32_t unit;
  } rows[] = {{0, NAN, 1}, {NAN, 3, 1}, {0, INFINITY, 1}, {-INFINITY, 0, 1}, {-3e38f, 3e38f, 1}, {0, NAN, 0}};
  for (const auto &r : rows) {
    ParticleEmitter_SetDelay(s, e, r.min, r.max, r.unit);
    ParticleEmitter_SetInterval(s, e, r.min, r.max, r.unit);
    const double d = ParticleEmitter_Get(s, e)->delay_remaining;
    // std::min returns its first argument when either is NaN: {0, NAN} gives a floor of 0, but
    // {NAN, 3} gives NaN, which only a NaN delay can satisfy.
    EXPECT_TRUE(std::isnan(d) || d >= double(std::min(r.min, r.max))) << r.min << " " << r.max;
  }
}

}  // namespace
