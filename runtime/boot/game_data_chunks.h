// Chunk readers of the game data row of the area table: the game header (read
// twice, and applied to the areas that take settings from it), the options, the
// kept tables (strings, global-initialisation and game-end code, features,
// texture-page items) and the native-extension list of the pre-scan.
#pragma once

#include "runtime/boot/area_table.h"

bool GameData_PreScanHeader(const GameChunk& chunk);
bool GameData_KeepStrings(const GameChunk& chunk);
bool GameData_LoadHeader(const GameChunk& chunk);
bool GameData_LoadOptions(const GameChunk& chunk);
bool GameData_KeepGlobalInit(const GameChunk& chunk);
bool GameData_KeepGameEnd(const GameChunk& chunk);
bool GameData_KeepFeatures(const GameChunk& chunk);
bool GameData_KeepTexturePages(const GameChunk& chunk);
bool GameData_ReadNineSlices(const GameChunk& chunk);
bool GameData_ReadExtensions(const GameChunk& chunk);

// Before the chunks of a load: the options back to their defaults.
void GameData_BeginLoad();
