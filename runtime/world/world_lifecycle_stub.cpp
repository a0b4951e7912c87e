#include "runtime/world/world_lifecycle_stub.h"

// Stubs: tilesets, grids and backgrounds are not built yet.
void Tileset_InitTextures() {}
void MPGrid_FreeAll() {}
void Background_FreeAll() {}
