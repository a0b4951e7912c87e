// Paths, tilesets, time lines, grids and backgrounds at start-up and shutdown.
// Stub until the game world lands.
#pragma once

void Path_ClearTable();
void Tileset_InitTextures();
// False when the actions of a time line cannot be prepared.
bool TimeLine_Prepare();
void MPGrid_FreeAll();
void Background_FreeAll();
void TimeLine_FreeAll();
