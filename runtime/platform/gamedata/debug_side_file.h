// The debug side file read beside the game data file (".qkdebug"): what the
// debugger link sends of it. The file is kept by the game-data loader (boot);
// the declarations live here for the areas below it.
#pragma once

#include <cstddef>
#include <cstdint>

// The whole side file as read, or null (no file, or one that did not match).
const uint8_t* GameData_DebugSideFile(size_t* size);
// Side-file tables: instance names (INST data) and script names (SCPT after its
// first word); null when absent.
const uint8_t* GameData_DebugInstanceNames(uint32_t* length);
const uint8_t* GameData_DebugScriptNames(uint32_t* length);
// The side file's DBGI entry of a code unit (null when the index or its entry
// number is out of range).
const uint8_t* LoadGameData_GetDebugInfo(int32_t codeIndex);
// A code unit's line table: 8-byte entries {byte offset into its code, source
// line}, *words 32-bit words long; null when the side file has none for it or
// the entry does not lie inside the file.
const uint8_t* GameData_DebugLineTable(int32_t codeIndex, uint32_t* words);
