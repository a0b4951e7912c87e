// The effect builtins: creating effects, reading and setting their parameters
// and single-layer switch, and attaching them to room layers.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The Resource family's effect rows, before the tag builtins.
BuiltinGroup Effect_Builtins();
