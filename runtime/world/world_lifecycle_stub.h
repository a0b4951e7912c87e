// Tilesets, motion-planning grids and backgrounds at start-up and shutdown.
// Stub until they land.
#pragma once

void Tileset_InitTextures();
void MPGrid_FreeAll();
void Background_FreeAll();
