// The part_type_ builtins: thin wrappers over the particle-type operations.
// Every argument is read (and its error raised) before the operation runs.
#pragma once

#include "runtime/builtins/builtin_rows.h"

// part_type_create .. part_type_blend, in registration order (the "color" and
// "colour" spellings of the colour setters one family after the other).
BuiltinGroup ParticleType_Builtins();
