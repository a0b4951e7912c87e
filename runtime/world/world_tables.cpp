#include "runtime/world/world_tables.h"

#include "runtime/run/tilemap_tileset_stub.h"
#include "runtime/world/path.h"
#include "runtime/world/timeline.h"

void World_ResetAssetTables() {
  TilesetStub_Reset();
  Path_FreeAll();
  TimeLine_InitTable();
}
