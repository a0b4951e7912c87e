// The motion-planning grid table's usage, as the debug report reads it. Stub
// until motion planning lands: no grids.
#pragma once

#include <cstdint>

int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots);
