// Motion-planning builtins: linear and potential-field steps and recorded walks
// of the calling instance, and the motion-planning grids (create, mark cells,
// add instances, search a path, draw, copy to a ds_grid).
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

extern const BuiltinRow kMotionPlanningBuiltins[];
extern const size_t kMotionPlanningBuiltinCount;
