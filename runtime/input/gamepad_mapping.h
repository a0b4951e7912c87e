// Gamepad mappings: which device input (button, axis, half axis or hat direction)
// feeds each standard gamepad input, in the community controller-database line
// format "GUID,name,key:value,...". The process-wide list is searched from its head,
// so the mapping added last wins: the environment's over "gamecontrollerdb.txt"
// over the built-in rows.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kGamepadMappingEntries = 40;
constexpr int32_t kGamepadPlatformLinux = 6;

enum GamepadEntryType : int32_t { kEntryNone = 0, kEntryAxis = 1, kEntryButton = 2, kEntryHat = 3 };
enum GamepadEntryModifier : int32_t { kModPositiveHalf = 1, kModNegativeHalf = 2, kModInverted = 4 };

struct GamepadMappingEntry {
  int32_t type = kEntryNone;
  int32_t index = -1;
  int32_t hatMask = -1;
  int32_t modifiers = 0;
};

struct GamepadMapping {
  GamepadMapping* next = nullptr;
  char* guid = nullptr;
  char* name = nullptr;
  int32_t platform = kGamepadPlatformLinux;
  bool listed = false;  // belongs to the list; never deleted by a gamepad
  GamepadMappingEntry entries[kGamepadMappingEntries];
  ~GamepadMapping();
};

// The key name of a standard input (entry 0 "a" to 39 "misc6").
const char* GamepadMapping_KeyName(int entry);

// One mapping string; null (with a message) when it has fewer than two commas.
GamepadMapping* GamepadMapping_Parse(const char* text);
// Every line of a text: blank lines and lines starting with '#' are skipped, a
// line that fails is reported and skipped. Parsed records go to the list's head.
// Returns how many were added.
int GamepadMapping_ParseText(const char* text, size_t length);
// Adds a record at the head of the list (marking it listed).
void GamepadMapping_Add(GamepadMapping* mapping);
// The mapping string of a record (a new engine-memory text the caller frees).
char* GamepadMapping_ToString(const GamepadMapping* mapping);
// The first listed record for this platform whose GUID equals the 16 bytes
// written as hex, ignoring case.
GamepadMapping* GamepadMapping_FindByGUID(const uint8_t guid[16]);
GamepadMapping* GamepadMapping_ListHead();
// Deletes every listed record (shutdown; no pad may still point at one).
void GamepadMapping_FreeList();

// Flags the device buttons (axes) that the mapping uses, for indices below length.
void GamepadMapping_MarkUsedButtons(const GamepadMapping* mapping, uint8_t* flags, int length);
void GamepadMapping_MarkUsedAxes(const GamepadMapping* mapping, uint8_t* flags, int length);

// A standard input's value computed from a device's raw values: 0..1, or -1..1
// for the four stick axes (16 leftx, 19 lefty, 22 rightx, 25 righty).
float getMappedPadValueForMappingInput(const GamepadMapping* mapping, int entry, const float* axes, int axisCount,
                                       const float* buttons, int buttonCount, const int32_t* hats, int hatCount);

// The list at start-up: the built-in rows (the system SDL2 library's table when
// it loads, else our own; gamepad_library_rows.h), then "gamecontrollerdb.txt"
// (save area first, then the bundle), then SDL_GAMECONTROLLERCONFIG.
void GamepadMapping_BuildList();
