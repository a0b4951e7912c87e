/*
 * Records timed bars in a fixed array, with a stack of pointers to those still open: opening
 * stamps a start, and closing stamps the end of the latest one opened. Everything shares s_timing,
 * and opening a bar outside a frame starts the overlay's frame first.
 */
#include "runtime/debug/overlay/debug_timing.h"

#include "runtime/debug/overlay/debug_overlay.h"
#include "runtime/platform/timing.h"

float g_DebugTimingSpan = 66666.664f;

namespace {

struct TimingFrame {
  DebugTimingEntry entries[kDebugTimingMaxEntries];
  DebugTimingEntry* stack[kDebugTimingMaxEntries] = {};
  int32_t depth = 0;
  int32_t count = 0;
  int64_t frameStart = 0;
  bool begun = false;
};

TimingFrame s_timing;

void Push(uint32_t colour, const char* label) {
  // This bounds the stack too, since depth never exceeds count.
  if (s_timing.count >= kDebugTimingMaxEntries) return;
  DebugTimingEntry& entry = s_timing.entries[s_timing.count++];
  entry.start = Timing_GetMicroseconds();
  entry.end = 0;
  entry.colour = colour;
  // Only the pointer is kept, so the text must outlive the reading of the entries.
  entry.label = label != nullptr ? label : "";
  s_timing.stack[s_timing.depth++] = &entry;
}

void Pop() {
  if (s_timing.depth <= 0) return;
  s_timing.stack[--s_timing.depth]->end = Timing_GetMicroseconds();
}

}  // namespace

void DebugTiming_Begin(uint32_t colour, const char* label) {
  if (!s_timing.begun) DebugOverlay_BeginFrame();
  Push(colour, label);
}

void DebugTiming_End() { Pop(); }

void DebugTiming_ResetFrame(int64_t frameStart) {
  s_timing.depth = 0;
  s_timing.count = 0;
  s_timing.frameStart = frameStart;
  s_timing.begun = true;
  Push(0xff000080u, "Total");
}

void DebugTiming_Clear() {
  s_timing.depth = 0;
  s_timing.begun = false;
}

// If every inner bar was ended, Pop closes "Total"; otherwise it closes the innermost open bar and
// "Total" keeps end 0.
void DebugTiming_CloseFrame() {
  Pop();
  s_timing.depth = 0;
}

void DebugTiming_MarkEnded() { s_timing.begun = false; }

bool DebugTiming_FrameBegun() { return s_timing.begun; }
int64_t DebugTiming_FrameStart() { return s_timing.frameStart; }
int32_t DebugTiming_EntryCount() { return s_timing.count; }
const DebugTimingEntry* DebugTiming_Entries() { return s_timing.entries; }
int32_t DebugTiming_Depth() { return s_timing.depth; }
