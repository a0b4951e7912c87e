// The "Memory" window: allocated and free memory with a graph over the last
// thousand draws, and the collector's state with a graph of the objects its
// last collection touched and collected; two buttons force a collection and
// switch the collector on or off. The histories grow only while the window is
// drawn.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "runtime/debug/overlay/debug_window.h"

struct GCStats;

// The process's memory: allocated (the C library's arena and mapped bytes
// less what the memory manager's pools hold free), free (the C library's free
// bytes and those pool bytes) and the largest allocated figure seen.
struct MemoryUsage {
  int64_t allocated = 0;
  int64_t free = 0;
  int64_t peak = 0;
};
MemoryUsage Memory_GetUsage();

class KwMemoryView : public KwDebugWindowBase {
 public:
  KwMemoryView();
  void Draw() override;

  ImVector<double> allocatedHistory;  // MB per draw
  ImVector<double> freeHistory;
  ImVector<int32_t> touchedHistory;   // objects per draw
  ImVector<int32_t> collectedHistory;
  int32_t frames = 0;  // draws so far

 private:
  void MemorySection(const MemoryUsage& usage);
  void CollectorSection(const GCStats& stats);
  template <typename T>
  void HistoryPlot(const char* title, const char* yLabel, const char* firstLabel, const ImVector<T>& first,
                   const char* secondLabel, const ImVector<T>& second) const;
};
