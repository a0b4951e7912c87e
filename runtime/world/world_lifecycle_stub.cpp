#include "runtime/world/world_lifecycle_stub.h"

// Stubs: the game world is not built yet.
void Path_ClearTable() {}
void Tileset_InitTextures() {}
bool TimeLine_Prepare() { return true; }
void MPGrid_FreeAll() {}
void Background_FreeAll() {}
void TimeLine_FreeAll() {}
