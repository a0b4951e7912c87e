// Writes the bodies of the PSEM and PSYS chunks (after their headers): an
// unused word, the count and a table of record offsets (0 for an empty slot),
// then the records; texts in the string table.
#pragma once

#include <vector>

#include "tools/builder/particle_desc.h"
#include "tools/builder/writer.h"

namespace orvbuild {

// Size of one emitter record.
constexpr size_t kParticleEmitterRecordBytes = 0xEC;

void WritePsemBody(Writer& w, StringPool& s, const std::vector<const ParticleEmitterAsset*>& slots);
void WritePsysBody(Writer& w, StringPool& s, const std::vector<const ParticleSystemAssetDesc*>& slots);

}  // namespace orvbuild
