// The profiler: engine phases, builtin calls and code units open and close
// timed sections; it keeps a call tree with call counts and microseconds,
// excluding the time spent in its own bookkeeping, and writes a text report
// ("-profiledump <file> <seconds>") and the debugger's frame-data block.
// Main thread only. While idle every instrumented site costs one flag test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/platform/profile_hooks.h"
#include "runtime/platform/tagged_allocator.h"

class IBuffer;

struct ProfilerEntry {
  uint32_t id = 0;  // kind << 28 | index
  uint64_t calls = 0;
  uint64_t time = 0;  // microseconds, overhead excluded
  int32_t firstChild = -1;
  int32_t nextSibling = -1;
  int32_t frameTime = 0;
};

struct ProfilerStackItem {
  int32_t kind;
  int32_t index;
  int32_t entry;
  int64_t start;
};

constexpr int32_t kProfilerEngineSectionCount = 27;
// The name of an engine section, or null outside the table.
const char* Profiler_EngineSectionName(int32_t index);

// The memory tags of the profiler's call tree and stack, and of its report tables.
struct ProfilerTreeTag {
  static constexpr const char* kTag = "Files/Debug/Profiler.h";
};
struct ProfilerReportTag {
  static constexpr const char* kTag = "Files/Debug/Profiler.cpp";
};
template <class T>
using ProfilerArray = std::vector<T, TaggedAllocator<T, ProfilerTreeTag>>;

class Profiler {
 public:
  void Init(const char* path, int32_t interval);
  void BeginFrame();
  void EndFrame();
  void BeginStep();
  void EndStep();
  void Push(int32_t kind, int32_t index);
  void Pop();
  void SetPaused(bool paused);
  void SetEnabled(bool enabled);
  void WriteFrameData(IBuffer* buffer);
  void End();
  void Shutdown();
  // Writes the report file; false when it could not be opened.
  bool WriteReport();

  const ProfilerArray<ProfilerEntry>& Entries() const { return m_entries; }
  const std::string& ReportPath() const { return m_reportPath; }
  int32_t FrameCount() const { return m_frameCount; }
  bool Initialised() const { return m_initialised; }
  bool IsPaused() const { return m_paused; }

 private:
  int32_t FindOrAddChild(int32_t kind, int32_t index);
  void ResetTree();

  int64_t m_overhead = 0;
  ProfilerArray<ProfilerStackItem> m_stack;
  ProfilerArray<ProfilerEntry> m_entries;
  int32_t m_current = 0;
  bool m_initialised = false;
  bool m_enabled = false;
  bool m_paused = false;
  bool m_inFrame = false;
  bool m_reportEnabled = false;
  std::string m_reportPath;
  int64_t m_lastReport = 0;
  std::vector<std::string, TaggedAllocator<std::string, ProfilerReportTag>> m_codeNames;
  bool m_codeNamesBuilt = false;
  int32_t m_interval = 0;
  int32_t m_frameCount = 0;
  int64_t m_frameStart = 0;
  uint64_t m_totalFrameTime = 0;
  uint64_t m_totalFrameToFrame = 0;
  int64_t m_stepStart = 0;
  uint64_t m_totalStepTime = 0;
  int64_t m_lastStepTime = 0;
  int32_t m_builtinCount = 0;
  int32_t m_codeCount = 0;
};

extern Profiler g_Profiler;
extern int64_t g_ProfilerLastFrameOverhead;

// Frees the profiler (shutdown).
void Profiler_Free();
// One line of the report being written: formatted into 1022 bytes, a line
// feed added, written to the open report file (nowhere while none is open).
void Profiler_WriteLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
