#include "runtime/world/world_tables.h"

#include "runtime/world/path.h"
#include "runtime/world/timeline.h"
#include "runtime/world/world_chunks_stub.h"

void World_ResetAssetTables() {
  Background_ResetTable();
  Path_FreeAll();
  TimeLine_InitTable();
}
