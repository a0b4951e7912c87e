// Reading the game data file into memory at start-up.
#pragma once

#include <cstddef>

// Reads the game data file named by the game path whole into memory. Ends the
// process with status 1 when no game path is set or the file cannot be read.
void RunnerLoadGame();
// Frees the game data block of this pass.
void UnloadGameData();

// The game data block of this pass (null before RunnerLoadGame) and its size.
const char* GameData_Block();
size_t GameData_Size();
