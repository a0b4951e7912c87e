#include "runtime/particle/particle_lifecycle_stub.h"

#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"

// The shape textures are not built yet; types and systems are.
void Particle_InitSystems() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}
void Particle_CreateTextures() {}
void Particle_Shutdown() {
  ParticleType_DestroyAll();
  ParticleSystem_DestroyAll();
}
