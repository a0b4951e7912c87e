// Reading the game data file into memory at start-up, with "options.ini" and the
// debug side file beside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/platform/gamedata/debug_side_file.h"

class IniFile;

// Reads the game data file named by the game path whole into memory (from the
// bundle, else the save area), applies "options.ini" and reads the debug side file.
// Ends the process with status 1 when no game path is set or the file cannot be read.
void RunnerLoadGame();
// Forgets the block, the link record, the side file and every table kept from them.
void UnloadGameData();

// The game data block of this pass (null before RunnerLoadGame) and its size.
uint8_t* GameData_Block();
size_t GameData_Size();
// The path the block was read from (kept copy of the game path), or null.
const char* GameData_Path();

// "options.ini" as read for this pass, or null when there was none.
IniFile* GameData_OptionsIni();
// Applies an options file: click-on-tap, then Options_ReadLinuxSection, then
// orientations, debug overlay and trace.
void Options_ApplyIni(IniFile* ini, const char* text);
// The start-up settings of an options file (text: the file's text, for its
// section names): "Linux" "DisplayName" replaces the display name (the window's
// title), and every section's "PreGraphicsInitFile" list loads its first library
// found and calls its "PreGraphicsInitialisation".
void Options_ReadLinuxSection(IniFile* ini, const char* text);

// The debug side file's entry for a code unit, or null when the index or its entry
// number is out of range (or there is no side file).
const uint8_t* LoadGameData_GetDebugInfo(int32_t codeIndex);
// Reads a side file block (takes ownership); false when its size does not match.
bool GameData_ReadDebugSideFile(uint8_t* block, size_t size);
