#include "runtime/particle/particle_lifecycle_stub.h"

#include "runtime/particle/particle_type.h"

// Systems are not built yet; types are.
void Particle_InitSystems() { ParticleType_DestroyAll(); }
void Particle_CreateTextures() {}
void Particle_Shutdown() { ParticleType_DestroyAll(); }
