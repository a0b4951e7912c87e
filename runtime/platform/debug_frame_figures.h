// What the debug overlay counts each frame and its timing bars, declared here
// because the device, the run loop and the builtin variables below the overlay
// feed and read them (the bodies are the overlay's). Main thread only.
#pragma once

#include <cstdint>

// Reset at every overlay frame begin: texture binds and submitted batches.
extern int32_t TextureSwapCount;
extern int32_t VertexBatchCount;
// Not reset: the rate of the work of the last ended frame (1,000,000 / its
// "Total" bar in microseconds) and the frames ended so far.
extern float OverlayFrameRate;
extern int32_t OverlayFrameCount;

// Timing bars: the run loop and the device mark the phases of each frame with
// nested, coloured bars (colour in ImGui's 0xAABBGGRR). A bar opened when no
// overlay frame is begun begins one. At most 1024 bars a frame; further ones
// are not recorded. Labels are not copied (callers pass text that lives as long
// as the process).
void DebugTiming_Begin(uint32_t colour, const char* label);
// Closes the innermost open bar; nothing when none is open.
void DebugTiming_End();

// A bar around a scope.
class DebugTimingScope {
 public:
  DebugTimingScope(uint32_t colour, const char* label) { DebugTiming_Begin(colour, label); }
  ~DebugTimingScope() { DebugTiming_End(); }
  DebugTimingScope(const DebugTimingScope&) = delete;
  DebugTimingScope& operator=(const DebugTimingScope&) = delete;
};
