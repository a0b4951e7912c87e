#include "runtime/world/world_lifecycle_stub.h"

// Stub: motion-planning grids are not built yet.
void MPGrid_FreeAll() {}
