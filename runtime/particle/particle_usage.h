// What other areas ask of the particle tables: types, systems and
// particle-system assets (lookups by name, counts and usage figures).
#pragma once

#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
