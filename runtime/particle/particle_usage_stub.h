// What other areas ask of the particle and time-source tables. Stub until
// particles and time sources land: tests fill the particle-system assets; the
// other tables are empty.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/particle/particle_type.h"

// Particle-system instances: slot counts and usage (types: particle_type.h).
int32_t ParticleSystem_Count();
int32_t ParticleSystem_GetUsage(int32_t* highest, int32_t* slots);
extern int32_t g_ParticleEmitterCount;

// The particle-system assets: entries in table order, each with a name and the
// index scripts refer to it by; absent entries are null.
struct ParticleSystemAsset {
  const char* name;
  int32_t index;
};
const std::vector<const ParticleSystemAsset*>& ParticleSystem_Assets();
// Stub only: appends an entry (null for an absent one); Reset empties the table.
void ParticleSystemStub_Add(const ParticleSystemAsset* asset);
void ParticleSystemStub_Reset();
