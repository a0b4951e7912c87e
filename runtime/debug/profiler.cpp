/*
 * Builds a call tree from paired Push and Pop calls. Init must run first: it installs the hooks
 * and makes the root entry that FindOrAddChild starts from. BeginFrame decides whether
 * g_ProfilerActive is up for the frame, BeginStep and EndStep time the step, and EndFrame adds to
 * the totals and may write the report. Push, Pop, the step pair and EndFrame subtract m_overhead
 * from their clock readings, so bookkeeping time drops out.
 */
#include "runtime/debug/profiler.h"

#include "runtime/data/buffer.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/io/file_handles.h"
#include "runtime/platform/timing.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/function_registry.h"

Profiler g_Profiler;
int64_t g_ProfilerLastFrameOverhead = 0;

namespace {

constexpr const char* kEngineSections[kProfilerEngineSectionCount] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

void PushHook(int32_t kind, int32_t index) { g_Profiler.Push(kind, index); }
void PopHook() { g_Profiler.Pop(); }

void WriteS32(IBuffer* b, int32_t v) {
  RValue r;
  RValue_SetReal(&r, v);
  b->Write(BUFFER_S32, &r);
}
void WriteU32(IBuffer* b, uint32_t v) {
  RValue r;
  RValue_SetReal(&r, v);
  b->Write(BUFFER_U32, &r);
}
void WriteF32(IBuffer* b, double v) {
  RValue r;
  RValue_SetReal(&r, double(float(v)));
  b->Write(BUFFER_F32, &r);
}

}  // namespace

const char* Profiler_EngineSectionName(int32_t index) {
  return index >= 0 && index < kProfilerEngineSectionCount ? kEngineSections[index] : nullptr;
}

// Entry 0 is the root, to which m_current returns when the last section closes. Stack items hold
// entry indexes, so the stack is emptied together with the entries; otherwise a later Pop would
// index a tree that is gone.
void Profiler::ResetTree() {
  m_stack.clear();
  m_entries.clear();
  m_entries.reserve(128);
  m_entries.push_back(ProfilerEntry{});
  m_current = 0;
}

void Profiler::Init(const char* path, int32_t interval) {
  m_initialised = true;
  m_enabled = m_paused = m_inFrame = false;
  m_reportEnabled = path != nullptr;
  m_reportPath.clear();
  m_lastReport = 0;
  m_codeNames.clear();
  m_codeNamesBuilt = false;
  m_interval = interval;
  m_frameCount = 0;
  m_frameStart = 0;
  m_totalFrameTime = m_totalFrameToFrame = m_totalStepTime = 0;
  m_stepStart = m_lastStepTime = 0;
  m_overhead = 0;
  m_stack.reserve(10);
  m_builtinCount = Function_Count();
  m_codeCount = Code_ListedCount();
  g_ProfilerActive = false;
  g_ProfilerPushHook = PushHook;
  g_ProfilerPopHook = PopHook;
  ResetTree();
  if (path != nullptr) {
    m_enabled = true;
    const std::string name = path;
    m_reportPath = name.find('/') != std::string::npos ? name : File_SavePath(name.c_str());
  }
}

void Profiler::BeginFrame() {
  if (!m_enabled) {
    g_ProfilerActive = false;
    m_frameStart = 0;
    return;
  }
  g_ProfilerActive = !m_paused;
  if (m_paused) {
    // Zero means no previous frame start is known, so the first frame after a pause does not add
    // the whole paused stretch to m_totalFrameToFrame.
    m_frameStart = 0;
    return;
  }
  m_inFrame = true;
  g_ProfilerLastFrameOverhead = m_overhead;
  m_overhead = 0;
  m_stack.clear();
  m_current = 0;
  const int64_t now = Timing_GetMicroseconds();
  if (m_frameStart != 0) m_totalFrameToFrame += uint64_t(now - m_frameStart);
  m_frameStart = now;
}

// Searches the children of m_current and appends a missing one at the tail, so siblings keep the
// order of their first call. Links are indexes because push_back may move the storage.
int32_t Profiler::FindOrAddChild(int32_t kind, int32_t index) {
  // Kind 2 with index 5 gives 0x20000005. The mask keeps a negative index from spilling into the
  // kind bits.
  const uint32_t id = uint32_t(kind) << 28 | (uint32_t(index) & 0x0FFFFFFF);
  int32_t last = -1;
  for (int32_t e = m_entries[size_t(m_current)].firstChild; e >= 0; e = m_entries[size_t(e)].nextSibling) {
    if (m_entries[size_t(e)].id == id) return e;
    last = e;
  }
  ProfilerEntry entry;
  entry.id = id;
  const int32_t added = int32_t(m_entries.size());
  m_entries.push_back(entry);
  if (last < 0) {
    m_entries[size_t(m_current)].firstChild = added;
  } else {
    m_entries[size_t(last)].nextSibling = added;
  }
  return added;
}

// Charges its own lookup to m_overhead and stores a start on a clock that leaves overhead out.
// With no earlier overhead, a lookup from 1000 to 1004 gives start 1004 - 4 = 1000. If a nested
// Push adds 3 and Pop then reads 1057, it computes 1057 - 7 = 1050, an elapsed time of 50.
void Profiler::Push(int32_t kind, int32_t index) {
  const int64_t t0 = Timing_GetMicroseconds();
  const int32_t e = FindOrAddChild(kind, index);
  m_current = e;
  m_stack.push_back(ProfilerStackItem{kind, index, e, 0});
  const int64_t t1 = Timing_GetMicroseconds();
  m_overhead += t1 - t0;
  m_stack.back().start = t1 - m_overhead;
}

void Profiler::Pop() {
  if (m_stack.empty()) return;
  const int64_t now = Timing_GetMicroseconds() - m_overhead;
  const ProfilerStackItem item = m_stack.back();
  m_stack.pop_back();
  const int64_t elapsed = now - item.start;
  ProfilerEntry& entry = m_entries[size_t(item.entry)];
  entry.calls += 1;
  entry.time += uint32_t(elapsed);
  entry.frameTime += int32_t(elapsed);
  m_current = m_stack.empty() ? 0 : m_stack.back().entry;
}

void Profiler::BeginStep() {
  m_stepStart = Timing_GetMicroseconds() - m_overhead;
  m_lastStepTime = 0;
  Push(kProfileEngine, kProfDoAStep);
}

void Profiler::EndStep() {
  Pop();
  m_lastStepTime = Timing_GetMicroseconds() - m_overhead - m_stepStart;
  m_totalStepTime += uint64_t(m_lastStepTime);
}

// m_inFrame falls even while profiling is off, because WriteFrameData sends only a zero as long as
// it is set. A frame paused partway is not counted.
void Profiler::EndFrame() {
  m_inFrame = false;
  if (!g_ProfilerActive) return;
  m_frameCount += 1;
  const int64_t now = Timing_GetMicroseconds();
  m_totalFrameTime += uint64_t(now - m_frameStart - m_overhead);
  if (m_reportEnabled && m_interval > 0) {
    // The first counted frame only sets the starting point: with an interval of 5, the first
    // report comes once more than 5,000,000 microseconds have passed since then.
    if (m_lastReport == 0) m_lastReport = now;
    if (now - m_lastReport > int64_t(m_interval) * 1000000) {
      WriteReport();
      m_lastReport = now;
    }
  }
}

// Pausing acts at once, but resuming waits for the next BeginFrame to raise g_ProfilerActive, so
// timing restarts on a frame boundary.
void Profiler::SetPaused(bool paused) {
  m_paused = paused;
  if (paused) g_ProfilerActive = false;
}

void Profiler::SetEnabled(bool enabled) {
  // A game built without debugging never prepares the profiler: a debugger that
  // asks for it anyway gets nothing, not a tree without its root.
  m_enabled = enabled && m_initialised;
  if (!enabled) g_ProfilerActive = false;
}

void Profiler::WriteFrameData(IBuffer* buffer) {
  // During a frame sections may still be open, and the ResetTree below would discard them, so the
  // reader gets a frame count of 0 instead.
  if (m_inFrame || m_frameCount == 0) {
    WriteS32(buffer, 0);
    return;
  }
  WriteS32(buffer, m_frameCount);
  WriteF32(buffer, double(m_totalFrameTime) / 1000.0);
  WriteF32(buffer, double(m_totalStepTime) / 1000.0);
  WriteF32(buffer, double(m_totalFrameToFrame) / 1000.0);
  const int32_t n = int32_t(m_entries.size());
  WriteS32(buffer, n);
  if (n >= 2) {
    for (const ProfilerEntry& e : m_entries) {
      // Kind 2 with index 37 is sent as 200037.
      WriteU32(buffer, (e.id & 0x0FFFFFFF) + (e.id >> 28) * 100000);
      WriteU32(buffer, uint32_t(e.calls));
      WriteU32(buffer, uint32_t(e.time));
      WriteS32(buffer, e.firstChild);
      WriteS32(buffer, e.nextSibling);
    }
  }
  WriteU32(buffer, 0);
  m_frameCount = 0;
  m_totalStepTime = m_totalFrameTime = m_totalFrameToFrame = 0;
  ResetTree();
}

void Profiler::End() {
  if (m_initialised && m_reportEnabled && !m_reportPath.empty()) WriteReport();
}

// End writes nothing after this, so a final report has to be written before the shutdown.
void Profiler::Shutdown() {
  if (!m_initialised) return;
  m_initialised = false;
  g_ProfilerActive = false;
  m_stack.clear();
  m_entries.clear();
  m_codeNames.clear();
  m_codeNamesBuilt = false;
  m_reportPath.clear();
}

// The start-up's and shutdown's names for the report at game end and the free.
void Profiler_DumpReport() { g_Profiler.End(); }
void Profiler_Free() { g_Profiler.Shutdown(); }
