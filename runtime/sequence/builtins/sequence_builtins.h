// The sequence builtins: animation curves and sequences got, made and destroyed
// by script, curve channels evaluated, the building blocks of sequences made by
// type number. (The sequence-element rows of the layer family are declared with
// the layer builtins.)
#pragma once

#include "runtime/builtins/builtin_rows.h"

// The Resource family's curve and sequence rows.
BuiltinGroup Sequence_Builtins();