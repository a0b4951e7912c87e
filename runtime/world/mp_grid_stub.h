// Motion-planning grids as ds_grid_to_mp_grid reaches them. Stub until motion
// planning lands.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

// Fills the motion-planning grid's cells from a ds_grid (function may be null).
void MPGrid_FromDsGrid(int32_t mpGrid, int32_t dsGrid, RValue* function);
