// Stub until particle-system assets land.
#include "runtime/particle/particle_usage_stub.h"

namespace {
std::vector<const ParticleSystemAsset *> &Assets() {
  static std::vector<const ParticleSystemAsset *> assets;
  return assets;
}
} // namespace

const std::vector<const ParticleSystemAsset *> &ParticleSystem_Assets() {
  return Assets();
}
// Stores only the pointer, so the asset must outlive its entry; ParticleSystemStub_Reset drops the
// entries without deleting the assets.
void ParticleSystemStub_Add(const ParticleSystemAsset *asset) {
  Assets().push_back(asset);
}
void ParticleSystemStub_Reset() { Assets().clear(); }
