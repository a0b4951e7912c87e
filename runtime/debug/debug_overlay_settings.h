// Debug overlay settings written by the command line and the debug builtins,
// the profile dump and the debugger's timeline.
#pragma once

#include <cstdint>

// [0] the overlay flags, [1] the collapsed-window flags; 0x40000002 opens the overlay.
extern uint32_t g_DebugOverlayFlags[2];
extern float g_DebugOverlayScale;          // 1.0 at start
extern float g_DebugOverlayAlpha;          // 0.8 at start
extern uint8_t g_DebugOverlayGamepadInput; // 1 at start
extern int32_t g_DebugOverlayGamepadIndex; // -1 at start: any gamepad
// Debug-view references handed out (the bound of "dbgref" handles).
extern int32_t g_DbgRefCount;
// Writes the profile dump when "-profiledump" asked for one.
void Profiler_DumpReport();
// Records a debugger timeline event.
void Debug_AddEvent(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
