// The default data file's particle-system assets: read at start-up from its
// particle chunks, each system instantiates its one emitter, and a burst
// makes the particles the table asks for.
#include "scene.h"

#include <cstring>

#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"

namespace {

using gametest::SceneTest;

TEST_F(SceneTest, TheRingSparkleBurstsItsStars) {
  const ParticleSystemAsset* sparkle = nullptr;
  for (const ParticleSystemAsset* a : ParticleSystem_Assets()) {
    if (a != nullptr && a->Name() != nullptr && std::strcmp(a->Name(), "ps_ring_sparkle") == 0) sparkle = a;
  }
  ASSERT_NE(sparkle, nullptr) << "the data file carries ps_ring_sparkle";
  ASSERT_EQ(sparkle->emitters.size(), 1u);
  const ParticleEmitter* emitter = ParticleEmitterAsset_Get(sparkle->emitters[0]);
  ASSERT_NE(emitter, nullptr);
  EXPECT_EQ(emitter->name, "pem_ps_ring_sparkle");

  // A burst emitter without delay emits its twelve as the system is made.
  const int32_t h = ParticleSystemAsset_CreateInstance(sparkle, -1, false, nullptr, -1);
  const ParticleSystemInstance* p = ParticleSystem_Get(h);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->EmitterCount(), 1);
  EXPECT_EQ(p->emitters[0]->particle_count, 12);
  ParticleSystem_Destroy(h);
}

}  // namespace
