// The legacy effects on the running room: the below and above systems and the
// internal types made on first use, what each kind spawns and where, the frame-rate
// factor, the layer and depth forms and clearing.
#include "runtime/particle/particle_effects.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "builtins/live_game_fixture.h"
#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/random.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/runner_data.h"

using namespace builtin_test;

namespace {

// Calls the effect builtins by name in a live room, then reads the spawned particles straight from
// the emitters of the below, above or per-layer system. Systems and types are global, so the
// fixture empties both before and after each test; effect calls then make them afresh, and the
// fixed seed makes the random draws repeat. The game speed and the measured frame rate are global
// too and some tests overwrite them, so SetUp saves them and TearDown puts them back before the
// live game itself is torn down.
class ParticleEffects : public LiveGame {
 protected:
  void SetUp() override {
    LiveGame::SetUp();
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    Random_SetSeed(11);
    m_speed = g_GameTimer.GetFPS();
    m_measured = g_RunFramesLastSecond;
  }
  void TearDown() override {
    g_GameTimer.SetFPS(m_speed);
    g_RunFramesLastSecond = m_measured;
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    LiveGame::TearDown();
  }
  // Gathers pointers into the emitters, not copies, so a list must be read before the next call
  // that clears or destroys the system. A handle without a system gives an empty list, just as an
  // idle system does; where the difference matters a test checks ParticleSystem_Exists as well.
  static std::vector<const Particle*> Live(int32_t handle) {
    std::vector<const Particle*> out;
    const ParticleSystemInstance* s = ParticleSystem_Get(handle);
    if (s == nullptr) return out;
    for (const ParticleEmitter* e : s->emitters) {
      if (e == nullptr) continue;
      for (int32_t i = 0; i < e->particle_count; ++i) out.push_back(e->particles[size_t(i)]);
    }
    return out;
  }
  static void Effect(const char* builtin, std::vector<RValue> args) { Call(builtin, std::move(args)); }
  double m_speed = 60;
  int32_t m_measured = 0;
};

TEST_F(ParticleEffects, TheFirstCallMakesBothSystemsAndTheTypes) {
  Effect("effect_create_above", {Real(12), Real(0), Real(0), Real(0), Real(0)});  // kind 12: nothing spawned
  const int32_t below = ParticleEffect_BelowSystem(), above = ParticleEffect_AboveSystem();
  ASSERT_TRUE(ParticleSystem_Exists(below));
  ASSERT_TRUE(ParticleSystem_Exists(above));
  EXPECT_EQ(ParticleSystem_Get(below)->depth, 50.0f);
  EXPECT_EQ(ParticleSystem_Get(above)->depth, -15000.0f);
  // All the internal types are made on the first call, even though kind 12 spawns nothing from
  // them.
  EXPECT_EQ(ParticleType_Count(), 35);
  EXPECT_TRUE(Live(above).empty());

  // A destroyed below system is made again under a new handle.
  ParticleSystem_Destroy(below);
  Effect("effect_create_below", {Real(6), Real(5), Real(5), Real(0), Real(0)});
  EXPECT_TRUE(ParticleSystem_Exists(ParticleEffect_BelowSystem()));
  EXPECT_EQ(Live(ParticleEffect_BelowSystem()).size(), 1u);
  EXPECT_EQ(ParticleType_Count(), 35);  // the types are made once
}

TEST_F(ParticleEffects, KindsSpawnTheirCountsInTheirColours) {
  g_GameTimer.SetFPS(30);  // f = 1 whatever the measured rate
  Effect("effect_create_below", {Real(0), Real(100), Real(100), Real(0), Real(0x00FF00)});
  const std::vector<const Particle*> explosion = Live(ParticleEffect_BelowSystem());
  ASSERT_EQ(explosion.size(), 21u);
  // The effect is asked for in green, so a black particle can only be one that ignores the colour
  // argument: 20 follow it and one does not.
  int green = 0, black = 0;
  for (const Particle* p : explosion) {
    green += p->colour == 0x00FF00;
    black += p->colour == 0;
  }
  EXPECT_EQ(green, 20);
  EXPECT_EQ(black, 1);

  struct Case {
    int32_t kind, size;
    size_t count;
  };
  const Case cases[] = {
      {3, 0, 75}, {3, 1, 150}, {3, 3, 150}, {3, -1, 150}, {3, 2, 250},  // unknown sizes are medium
      {4, 0, 6},  {5, 2, 16},  {1, 1, 1},   {12, 0, 0},   {-1, 0, 0},
  };
  for (const Case& c : cases) {
    // Every row spawns into the same above system, so without clearing the counts would add up:
    // the second row would see 75 + 150 = 225 instead of 150.
    Effect("effect_clear", {});
    Effect("effect_create_above", {Real(c.kind), Real(0), Real(0), Real(c.size), Real(0)});
    EXPECT_EQ(Live(ParticleEffect_AboveSystem()).size(), c.count) << "kind " << c.kind << " size " << c.size;
  }
}

TEST_F(ParticleEffects, TheFrameRateFactorScalesSpeedsAndLives) {
  // Speeds are multiplied by the factor f and lives divided by it. At f = 0.5 the speed is 2 x 0.5
  // = 1 and the lives 10 / 0.5 = 20 to 15 / 0.5 = 30. At f = 0.75 they are 1.5, 13 (from 13.33)
  // and 20.
  struct Case {
    double speed;
    int32_t measured;
    float speedMin;  // small explosion, first type: 2 x f
    int32_t lifeMin, lifeMax;
  };
  const Case cases[] = {
      {60, 60, 1.0f, 20, 30},  // f = 0.5
      {60, 40, 1.5f, 13, 20},  // ratio 1.5: f = 30 / 40
      {30, 90, 2.0f, 10, 15},  // game speed 30: f = 1
  };
  for (const Case& c : cases) {
    g_GameTimer.SetFPS(c.speed);
    g_RunFramesLastSecond = c.measured;
    // The types outlive each round, so the effect call has to come after the new rates are set: it
    // brings the ranges of the existing types up to date.
    Effect("effect_create_below", {Real(0), Real(0), Real(0), Real(0), Real(0)});
    const ParticleType* first = ParticleType_Get(0);  // kind 0, small, first type
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->speed_min, c.speedMin) << c.speed << "/" << c.measured;
    EXPECT_EQ(first->life_min, c.lifeMin) << c.speed << "/" << c.measured;
    EXPECT_EQ(first->life_max, c.lifeMax) << c.speed << "/" << c.measured;
  }
}

TEST_F(ParticleEffects, RainFallsOverTheWholeRoom) {
  g_GameTimer.SetFPS(30);
  // The position of -500, -500 must have no influence: the drops spread over 0 to 1.2 room widths
  // and start 10 to 30 above the top edge. Game speed 30 keeps f at 1, so the life is simply a
  // fifth of the room height, rounded.
  Effect("effect_create_above", {Real(10), Real(-500), Real(-500), Real(2), Real(0)});
  const std::vector<const Particle*> drops = Live(ParticleEffect_AboveSystem());
  ASSERT_EQ(drops.size(), 9u);
  const float width = float(g_RunRoom->width);
  for (const Particle* p : drops) {
    EXPECT_GE(p->x, 0.0f);
    EXPECT_LT(p->x, width * 1.2f);
    EXPECT_GE(p->y, -30.0f);
    EXPECT_LT(p->y, -10.0f);
    EXPECT_EQ(p->life, int32_t(std::nearbyint(g_RunRoom->height * 0.2)));
  }
}

TEST_F(ParticleEffects, LayerAndDepthFormsKeepASystemPerLayer) {
  // The depth and layer forms take their target first, which moves kind, position, size and colour
  // one place to the right.
  Effect("effect_create_depth", {Real(777), Real(6), Real(0), Real(0), Real(0), Real(0)});
  CLayer* layer = g_RunRoom->GetLayerAtDepth(777, true);
  ASSERT_NE(layer, nullptr);
  const int32_t system = layer->effectSystem;
  EXPECT_TRUE(ParticleSystem_Exists(system));
  Effect("effect_create_depth", {Real(777), Real(6), Real(0), Real(0), Real(0), Real(0)});
  EXPECT_EQ(g_RunRoom->GetLayerAtDepth(777, true), layer);
  EXPECT_EQ(layer->effectSystem, system);
  // One particle from each call: the second call found the layer and system of the first instead
  // of making another pair.
  EXPECT_EQ(Live(system).size(), 2u);

  // effect_clear leaves the per-layer systems alone.
  Effect("effect_create_above", {Real(6), Real(0), Real(0), Real(0), Real(0)});
  Effect("effect_clear", {});
  EXPECT_TRUE(Live(ParticleEffect_AboveSystem()).empty());
  EXPECT_EQ(Live(system).size(), 2u);

  Held named = Call("layer_create", {Real(5), Str("sparks")});
  Effect("effect_create_layer", {Str("sparks"), Real(7), Real(1), Real(2), Real(0), Real(0)});
  EXPECT_EQ(Live(g_RunRoom->GetLayerFromName("sparks")->effectSystem).size(), 1u);
  EXPECT_EQ(ErrorOf("effect_create_layer", {Str("missing"), Real(7), Real(1), Real(2), Real(0), Real(0)}),
            "effect_create_layer invalid argument 1 layer name (missing) does not exist");
}

// Handles are reused from the lowest free slot: once an effect system is gone,
// a script's new system may take its handle, and must get none of the effects.
TEST_F(ParticleEffects, ASystemGivenAGoneEffectSystemsHandleGetsNoEffects) {
  Held named = Call("layer_create", {Real(5), Str("sparks")});
  const struct Case {
    const char* what;
    std::function<int32_t()> effectSystem;
    std::function<void()> spawn;
  } cases[] = {
      {"the below system", [] { return ParticleEffect_BelowSystem(); },
       [] { Effect("effect_create_below", {Real(7), Real(1), Real(2), Real(0), Real(0)}); }},
      {"the above system", [] { return ParticleEffect_AboveSystem(); },
       [] { Effect("effect_create_above", {Real(7), Real(1), Real(2), Real(0), Real(0)}); }},
      {"a layer's system", [] { return g_RunRoom->GetLayerFromName("sparks")->effectSystem; },
       [] { Effect("effect_create_layer", {Str("sparks"), Real(7), Real(1), Real(2), Real(0), Real(0)}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also removes the script's system left by the previous row, so each row starts with no handle
    // in use.
    ParticleSystem_DestroyAll();
    c.spawn();
    const int32_t gone = c.effectSystem();
    ASSERT_TRUE(ParticleSystem_Exists(gone));
    Call("part_system_destroy", {Real(gone)});
    Held mine = Call("part_system_create", {});
    // The rest of the row proves nothing unless the handle really was reused, hence an assertion
    // that stops the test.
    ASSERT_EQ(RValue_ToInt32(mine.get()), gone) << "the script's system takes the freed handle";
    c.spawn();
    // Checking that the old handle exists would not be enough for the effect code, because it does
    // exist again, as the script's system. The effect must land in a newly made system with
    // another handle.
    EXPECT_NE(c.effectSystem(), gone);
    EXPECT_EQ(Live(c.effectSystem()).size(), 1u);
    EXPECT_TRUE(Live(gone).empty()) << "the script's system got the effect";
  }
}

}  // namespace
