// effect_create_below, _above, _layer, _depth and effect_clear.
#pragma once

#include "runtime/builtins/builtin_rows.h"

BuiltinGroup ParticleEffect_Builtins();
