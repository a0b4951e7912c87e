// The part_system_, part_particles_ and part_emitter_ builtins: thin wrappers
// over the system, layer, asset, drawing, emitter and spawning operations.
#pragma once

#include "runtime/builtins/builtin_rows.h"

struct CLayer;
struct RValue;

// part_system_create .. part_emitter_relative, in registration order.
BuiltinGroup ParticleSystem_Builtins();
// The layer an argument names in the target room (a name or a layer reference);
// null after "<builtin> invalid argument <n> layer name (...) / ID (...) does not exist".
CLayer *ParticleBuiltin_LayerArg(const RValue *args, int i);
