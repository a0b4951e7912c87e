// Particle tracks in a running room: the active key's particle system runs where
// the track is, stepped by the sequence; it goes when its key ends, a later key
// gets a system of its own, and none outlives the element.
#include <gtest/gtest.h>

#include "builtins/builtin_test_support.h"
#include "run/run_fixture.h"
#include "runtime/particle/particle_system.h"
#include "runtime/run/frame.h"
#include "runtime/sequence/eval_node.h"
#include "runtime/sequence/sequence_instance.h"

using namespace builtin_test;

namespace {

orvbuild::SeqKeyframe ParticleKey(float frame, float length, int32_t system) {
  orvbuild::SeqKeyframe k;
  k.frame = frame;
  k.length = length;
  orvbuild::SeqKey key;
  key.a = system;
  k.keys.push_back(key);
  return k;
}

orvbuild::GameFileBuilder ParticleGame() {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  orvbuild::ParticleEmitterAsset& e = b.add_particle_emitter(0, "em_sparks");
  e.mode = 0;
  e.number = 3;
  e.width = e.height = 4;
  b.add_particle_system(0, "ps_sparks").emitters = {0};
  orvbuild::SeqSequence& q = b.add_sequence(0, "seq_fx");
  q.length = 20;
  q.speed = 1;
  q.speedType = 1;
  orvbuild::SeqTrack sparks;
  sparks.type = "ParticleTrack";
  sparks.keyframes = {ParticleKey(0, 5, 0), ParticleKey(10, 5, 0)};
  q.tracks.push_back(sparks);
  return b;
}

class SequenceParticles : public runtest::RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(ParticleGame());
    SetUpBuiltins();
    Call("layer_create", {Real(10), Str("Fx")});
    Held made = Call("layer_sequence_create", {Str("Fx"), Real(100), Real(50), Real(0)});
    id = int32_t(RValue_ToReal(&made.v));
  }
  int32_t Handle() const {
    auto* e = static_cast<CLayerSequenceElement*>(g_RunRoom->GetElementFromID(id));
    const CSequenceInstance* inst = e != nullptr ? SequenceInstances::Get(e->sequenceInstance) : nullptr;
    return inst != nullptr && !inst->roots.empty() ? inst->roots[0]->particleSystemID : -1;
  }
  int32_t id = -1;
};

TEST_F(SequenceParticles, AKeysSystemRunsWhereTheTrackIsWhileTheKeyIsActive) {
  Run_Step();  // head 1
  const int32_t first = Handle();
  ASSERT_GE(first, 0);
  ASSERT_TRUE(ParticleSystem_Exists(first));
  const ParticleSystemInstance* p = ParticleSystem_Get(first);
  EXPECT_FALSE(p->auto_update);
  EXPECT_FALSE(p->auto_draw);
  EXPECT_EQ(p->x, 100);  // the element's position
  EXPECT_EQ(p->y, 50);
  // The system draws with the track's whole world transform, its scale too.
  Call("layer_sequence_xscale", {Real(id), Real(2)});
  Run_Step();
  EXPECT_NEAR(p->matrix[0], 2, 1e-5);
  EXPECT_NEAR(p->matrix[5], 1, 1e-5);
  EXPECT_NEAR(p->matrix[12], 100, 1e-4);
  EXPECT_NEAR(p->matrix[13], 50, 1e-4);
  Run_Step();
  EXPECT_GT(ParticleSystem_ParticleCount(first), 0);
  EXPECT_EQ(Handle(), first);  // the same key keeps its system
  for (int i = 0; i < 4; ++i) Run_Step();  // head 7: between the keys
  EXPECT_EQ(Handle(), -1);
  EXPECT_FALSE(ParticleSystem_Exists(first));
  for (int i = 0; i < 5; ++i) Run_Step();  // head 12: the second key
  const int32_t second = Handle();
  ASSERT_GE(second, 0);
  EXPECT_TRUE(ParticleSystem_Exists(second));
  // The element's end takes the system with it.
  Call("layer_sequence_destroy", {Real(id)});
  Run_Step();
  EXPECT_FALSE(ParticleSystem_Exists(second));
}

TEST_F(SequenceParticles, ATracksSystemStepsByTheFramesRealTime) {
  Run_Step();
  const int32_t handle = Handle();
  ASSERT_GE(handle, 0);
  ParticleEmitter* e = ParticleSystem_Get(handle)->emitters[0];
  e->delay_unit = 0;  // seconds
  e->delay_remaining = 0.2f;
  const int64_t saved = g_RunDeltaTime;
  g_RunDeltaTime = 250000;  // a quarter of a second went by: more than the delay
  Run_Step();
  g_RunDeltaTime = saved;
  EXPECT_LE(e->delay_remaining, 0.0f);
}

}  // namespace
