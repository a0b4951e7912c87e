// What other areas ask of the particle tables: types and systems are real
// (their headers are included here); the particle-system assets are a stub
// until they land, filled by tests.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"

// The particle-system assets: entries in table order, each with a name and the
// index scripts refer to it by; absent entries are null.
struct ParticleSystemAsset {
  const char *name;
  int32_t index;
};
const std::vector<const ParticleSystemAsset *> &ParticleSystem_Assets();
// Stub only: appends an entry (null for an absent one); Reset empties the
// table.
void ParticleSystemStub_Add(const ParticleSystemAsset *asset);
void ParticleSystemStub_Reset();
