/*
 * Empties the background, path and time-line tables through each one's own function.
 */
#include "runtime/world/world_tables.h"

#include "runtime/world/background.h"
#include "runtime/world/path.h"
#include "runtime/world/timeline.h"

void World_ResetAssetTables() {
  Background_ResetTable();
  Path_FreeAll();
  TimeLine_InitTable();
}
