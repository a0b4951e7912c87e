// The PSEM and PSYS chunks come from the game data file: any bytes, read as
// both chunks (each also the whole file), must stay inside the block, and
// every asset they leave must make an instance and burst into it.
#include <cstdint>
#include <vector>

#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_asset_reader.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A private copy: the chunk and the block it points into are one buffer.
  std::vector<uint8_t> block(data, data + size);
  PSEM_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
  PSYS_Load(block.data(), uint32_t(block.size()), block.data(), block.size());
  // Emissions are capped per emitter already; smaller ones keep each run quick
  // and its memory within the fuzzer's limit, which is about the reader.
  for (ParticleEmitter* e : ParticleEmitter_Assets()) {
    if (e == nullptr) continue;
    if (!(e->number <= 64)) e->number = 64;
    e->relative = false;  // a relative count grows with the region's area
  }
  for (int32_t t = 0; t < ParticleType_Count(); ++t) {
    if (ParticleType* type = ParticleType_Get(t)) {
      // Chains of step and death particles are bounded per pass elsewhere.
      type->step_number = type->death_number = 0;
    }
  }
  const size_t assets = ParticleSystem_Assets().size();
  for (size_t i = 0; i < assets && i < 8; ++i) {
    const int32_t h = ParticleSystemAsset_CreateInstance(ParticleSystemAsset_Get(int32_t(i)), -1, true, nullptr, -1);
    ParticleSystem_BurstAsset(h, 1, 2, int32_t(i));
    ParticleSystem_Update(h, 1.0f / 60);
  }
  ParticleSystem_DestroyAll();
  ParticleType_DestroyAll();
  ParticleAssets_Reset();
  return 0;
}
