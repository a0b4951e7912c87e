// The game's global settings from the game data file: the game header chunk
// (names, window size and flags, id counters, room order, game speed) and the
// options chunk (option bits, window colour, named constants). The window, the run
// loop and the builtins read the two records below.
#pragma once

#include <cstddef>
#include <cstdint>

struct GameHeader {
  bool loaded = false;             // a header chunk was read (pre-scan or GEN8_Load)
  uint8_t flagByte = 0;            // bit 0 set: build without debugging
  uint8_t formatVersion = 0;       // above 14: new code and reference forms
  const char* configName = "Default";  // os_get_config
  uint32_t instanceIdCounter = 0;  // highest instance id used by the rooms
  uint32_t secondIdCounter = 0;
  uint32_t gameId = 0;
  const char* projectName = nullptr;  // text in the game data block
  uint32_t windowWidth = 0;
  uint32_t windowHeight = 0;
  uint32_t windowFlags = 0;        // see the WINDOW_* bits of the layout
  const char* displayName = nullptr;  // block text, or the "options.ini" copy
  uint64_t optionFlagsWord = ~0ull;   // offset 112 (-1 below version 12), for the run loop
  uint32_t debuggerPort = 0;
  int32_t* roomOrder = nullptr;    // memory-manager array, null when empty
  int32_t roomCount = 0;
  float gameSpeed = 0.0f;          // frames per second (version 14 and up), 0 before
};
extern GameHeader g_GameHeader;

struct GameOptions {
  uint64_t bits = 0;               // option bits (see Options_Flag)
  uint32_t windowColour = 0xFFFFFF;  // engine colour; the window adds alpha 0xFF
  bool drawColourSet = false;
  uint32_t drawColour = 0;         // "@@DrawColour"
  bool sleepMarginSet = false;     // "@@SleepMargin" given (the run loop takes it)
  int sleepMargin = 0;
  int versionMajor = 0, versionMinor = 0, versionBuild = 0, versionRevision = 0;
  int32_t constantCount = 0;       // user constants: parallel arrays of text copies
  char** constantNames = nullptr;
  char** constantValues = nullptr;
};
extern GameOptions g_Options;

// Option bits the engine reads by number.
enum : int {
  kOptionFullScreenKept = 0,
  kOptionShowCursor = 4,
  kOptionShowErrors = 21,
  kOptionCollisionMode = 27,
  kOptionSavePathsAsGiven = 28,
  kOptionArraysCopyOnWrite = 29,
  kOptionLenientNumbers = 31,    // clear: a number must end the text it is parsed from
  kOptionMethodOtherKept = 32,   // clear: a bound method sees its caller's self as other
  kOptionAudioErrorsQuiet = 33,  // clear: audio library errors raise runtime errors
};
inline bool Options_Flag(int bit) { return bit >= 0 && bit < 64 && (g_Options.bits >> bit & 1) != 0; }

// The game's project name (save area, cache and temporary directory), or null.
const char* GameHeader_GetProjectName();
// The build carries debugging (flag bit 0 clear): debug_mode.
bool GameHeader_DebugMode();

// Pre-scan read of a header chunk ("GEN7", "GEN8", "GENL"): names, window size and
// flags, version-dependent fields, room order and speed. `chunk` lies inside the
// game data block [block, block + blockSize); nothing outside either is read.
void GameHeader_Read(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// Chunk-processing read: id counters, window size and flags again, the room order,
// and for version 14 and up the game speed (given to the game clock).
bool GEN8_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);

// Defaults before any chunk is read: show cursor and bit 9 on, bits 27 to 36
// kept, every other option bit off, window colour 0xFFFFFF, no constants; the
// error dialog is switched on again.
void Options_Reset();
// Applies the options chunk; false when its version is not 2.
bool OPTN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);

// Replaces the display name by a copy ("options.ini" DisplayName).
void GameHeader_SetDisplayName(const char* name);
// Frees the room order, the display-name copy and the constants (unload).
void GameHeader_Free();
