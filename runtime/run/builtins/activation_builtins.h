// Activation builtins: deactivate and activate instances wholesale, by target or
// by region, one instance tree at a time. A changed flag takes effect in every
// search at once; the run loop moves the instances between the room's active
// and deactivated lists at the end of the step.
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

extern const BuiltinRow kActivationBuiltins[];
extern const size_t kActivationBuiltinCount;
