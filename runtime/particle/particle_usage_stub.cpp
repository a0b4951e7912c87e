// Stub until particles and time sources land.
#include "runtime/particle/particle_usage_stub.h"

int32_t g_ParticleEmitterCount = 0;

namespace {
std::vector<const ParticleSystemAsset*>& Assets() {
  static std::vector<const ParticleSystemAsset*> assets;
  return assets;
}
int32_t Empty(int32_t* highest, int32_t* slots) {
  *highest = -1;
  *slots = 0;
  return 0;
}
}  // namespace

int32_t ParticleSystem_Count() { return 0; }
int32_t ParticleSystem_GetUsage(int32_t* highest, int32_t* slots) { return Empty(highest, slots); }

const std::vector<const ParticleSystemAsset*>& ParticleSystem_Assets() { return Assets(); }
void ParticleSystemStub_Add(const ParticleSystemAsset* asset) { Assets().push_back(asset); }
void ParticleSystemStub_Reset() { Assets().clear(); }
