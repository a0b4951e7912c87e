// The overlay's side of the timing bars: the entries of the current frame in
// opening order and the stack of open ones. Entry 0 of every frame is "Total",
// opened by the overlay's frame begin and closed by its frame end; the
// frame-time window charts the rest over one fifteenth of a second.
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/platform/debug_frame_figures.h"

constexpr int32_t kDebugTimingMaxEntries = 1024;

struct DebugTimingEntry {
  int64_t start = 0;  // microseconds (Timing_GetMicroseconds)
  int64_t end = 0;    // 0 while open
  uint32_t colour = 0;  // ImGui's 0xAABBGGRR
  const char* label = "";
};

// The chart's span in microseconds (set by DebugDraw_Init: one fifteenth of a second).
extern float g_DebugTimingSpan;

// A new frame: no entries, nothing open, begun, "Total" opened at frameStart.
void DebugTiming_ResetFrame(int64_t frameStart);
// Empties the stack and clears the begun mark (the device's start-up).
void DebugTiming_Clear();
// Closes the open top bar and abandons the rest; the frame is no longer begun
// once the overlay has finished its end of frame (DebugTiming_MarkEnded).
void DebugTiming_CloseFrame();
void DebugTiming_MarkEnded();
bool DebugTiming_FrameBegun();
int64_t DebugTiming_FrameStart();
int32_t DebugTiming_EntryCount();
const DebugTimingEntry* DebugTiming_Entries();
int32_t DebugTiming_Depth();
