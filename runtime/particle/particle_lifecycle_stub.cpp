#include "runtime/particle/particle_lifecycle_stub.h"

// Stubs: particles and time sources are not built yet.
void Particle_InitSystems() {}
void Particle_CreateTextures() {}
void Particle_Shutdown() {}
