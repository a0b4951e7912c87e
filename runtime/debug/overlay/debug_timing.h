// Timing bars: the run loop and the device mark the phases of each frame with
// nested, coloured bars; the frame-time window charts the current frame's bars
// over one fifteenth of a second. Entry 0 of every frame is "Total", opened by
// the overlay's frame begin and closed by its frame end. At most 1024 bars a
// frame; further ones are not recorded. Labels are not copied (callers pass
// text that lives as long as the process). Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kDebugTimingMaxEntries = 1024;
// The chart's span: one fifteenth of a second.
constexpr double kDebugTimingSpan = 66666.664;

struct DebugTimingEntry {
  int64_t start = 0;  // microseconds (Timing_GetMicroseconds)
  int64_t end = 0;    // 0 while open
  uint32_t colour = 0;  // ImGui's 0xAABBGGRR
  const char* label = "";
};

// Opens a bar (beginning the overlay frame when none is begun).
void DebugTiming_Begin(uint32_t colour, const char* label);
// Closes the innermost open bar; nothing when none is open.
void DebugTiming_End();

// The overlay frame's side: a new frame empties the bars and opens "Total";
// its end closes the open bar and abandons the rest.
void DebugTiming_ResetFrame(int64_t frameStart);
void DebugTiming_EndFrame();
bool DebugTiming_FrameBegun();
int64_t DebugTiming_FrameStart();
int32_t DebugTiming_EntryCount();
const DebugTimingEntry* DebugTiming_Entries();
int32_t DebugTiming_Depth();

// A bar around a scope.
class DebugTimingScope {
 public:
  DebugTimingScope(uint32_t colour, const char* label) { DebugTiming_Begin(colour, label); }
  ~DebugTimingScope() { DebugTiming_End(); }
  DebugTimingScope(const DebugTimingScope&) = delete;
  DebugTimingScope& operator=(const DebugTimingScope&) = delete;
};
