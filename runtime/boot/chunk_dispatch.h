// The game data file's pre-scan and chunk dispatch: both walk the FORM container
// and hand each chunk to the reader the area table names for its tag.
#pragma once

#include <cstddef>
#include <cstdint>

// Remembers the block and reads the chunks the window and the builtins need first
// (header, code table, strings, variables, extensions). A size that differs from
// the FORM length + 8 raises "Error attempting to load wad file with unexpected
// size %d szFORM %d\n" and stops; returns false then, and for a damaged container.
bool LoadGameData_PreScan(uint8_t* block, size_t size);
// Prints "LoadGameData()\n" and processes the chunks of the remembered block.
bool LoadGameData();
// Empties the asset tables, names the variables, makes the global object and hands
// every chunk to its reader; true when every chunk was known and the container sound.
bool LoadGameData_ProcessChunks(uint8_t* block, size_t size);
