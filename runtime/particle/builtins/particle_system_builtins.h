// The part_system_, part_particles_ and part_emitter_ builtins: thin wrappers
// over the system, layer, asset, drawing, emitter and spawning operations.
#pragma once

#include "runtime/builtins/builtin_rows.h"

struct CLayer;
struct RValue;

// part_system_drawit .. part_system_update, between the legacy effects and the
// type rows' "colour" twins.
BuiltinGroup ParticleSystem_FirstBuiltins();
// part_system_destroy .. part_emitter_relative, after the "colour" twins.
BuiltinGroup ParticleSystem_Builtins();
// The layer an argument names in the target room (a name or a layer reference);
// null after "<builtin> invalid argument <n> layer name (...) / ID (...) does not exist".
CLayer *ParticleBuiltin_LayerArg(const RValue *args, int i);
