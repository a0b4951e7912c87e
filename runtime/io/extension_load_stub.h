// Native-extension loading steps of the game-data pre-scan and of "options.ini".
// Stubs until native extensions land.
#pragma once

#include <cstdint>

// Reads the extension descriptions of the EXTN chunk.
bool Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block);
// Opens the native extension libraries.
void Extension_LoadNativeLibraries();
// Opens the first of the "|"-separated libraries that exists in the save area or the
// bundle and calls the named function with the argument; false when none exists.
bool Extension_PreGraphicsInit(const char* files, const char* function, const char* argument);
