// Debug overlay settings written by the command line, "options.ini" and the
// debug builtins, the profile dump and the debugger's timeline.
#pragma once

#include <cstdint>

// Bit 30 of OverlayFlags shows the overlay; the other bits open its built-in
// windows (kOverlayWindow*). OverlayCollapsedFlags holds the same window bits
// for the windows shown collapsed (its bit 30 means nothing).
constexpr uint32_t kOverlayShown = 0x40000000u;
enum OverlayWindowBit : uint32_t {
  kOverlayWindowFPS = 0x2,
  kOverlayWindowLog = 0x4,
  kOverlayWindowAudio = 0x10,
  kOverlayWindowTextureGroups = 0x80,
  kOverlayWindowDebugView = 0x100,
  kOverlayWindowMemory = 0x200,
  kOverlayWindowTexture = 0x400,
  kOverlayWindowFlexPanel = 0x1000,
};

extern uint32_t OverlayFlags;           // 0 at start
extern uint32_t OverlayCollapsedFlags;  // 0 at start
extern float OverlayScale;              // 1.0 at start; display size divided by it
extern float OverlayAlpha;              // 0.8 at start; background alpha of the windows
extern int32_t OverlayGamepadNav;       // 1 at start: a gamepad drives the overlay
extern int32_t OverlayGamepadIndex;     // -1 at start: the first connected one

// Bytes of the game data block (its size + 128), recorded when the file is read.
extern int64_t g_DebugOverlayGameDataBytes;
// Debug references handed out (the bound of "dbgref" handles).
int32_t DbgRef_Count();
// Writes the profile dump when "-profiledump" asked for one.
void Profiler_DumpReport();
// Records a debugger timeline event.
void Debug_AddEvent(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
