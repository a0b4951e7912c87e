#include "runtime/world/mp_grid_stub.h"

#include "runtime/platform/console.h"

// Stub: motion-planning grids are not built yet.
void MPGrid_FromDsGrid(int32_t, int32_t, RValue*) { g_Console->Output("ds_grid_to_mp_grid is not built yet\n"); }
