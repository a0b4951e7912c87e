#include "runtime/particle/particle_lifecycle_stub.h"

#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"
#include "runtime/run/step.h"

// The shape textures are not built yet; types, systems and their update are.
void Particle_InitSystems() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
  g_RunParticleUpdateHook = ParticleSystem_UpdateAll;
}
void Particle_CreateTextures() {}
void Particle_Shutdown() {
  g_RunParticleUpdateHook = nullptr;
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}
