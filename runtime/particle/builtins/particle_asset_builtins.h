// Particle-system assets from and to script structs: particle_add builds an
// asset (its emitter assets and types owned by it) from a plain struct,
// particle_delete frees one, particle_exists tests one, and particle_get_info
// and part_system_get_info describe an asset or a live system as a struct.
#pragma once

#include "runtime/builtins/builtin_rows.h"

class CInstance;
struct RValue;

// particle_add .. particle_get_info, at the end of the particle family.
BuiltinGroup ParticleAsset_Builtins();
// The row of part_system_get_info among the system builtins.
void F_PartSystemGetInfo(RValue &result, CInstance *self, CInstance *other, int argc, RValue *args);
