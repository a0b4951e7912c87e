// The part_system_, part_particles_ and part_emitter_ builtins: thin wrappers
// over the system, layer, asset, drawing, emitter and spawning operations. The
// rows of the legacy effects hold their places without a body.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// effect_create_below .. part_system_update, between the type rows and their
// "colour" twins.
BuiltinGroup ParticleSystem_FirstBuiltins();
// part_system_destroy .. part_emitter_relative, after the "colour" twins.
BuiltinGroup ParticleSystem_Builtins();
