// Collector benchmark: 5,000 small structs (object kind 0 with two members) made
// and dropped in each of 1,000 frames while 100,000 objects stay reachable, one
// per-tick collection per frame, freeing on the GC thread or on the main thread,
// frames back to back or with idle time. Prints the collection pause per frame
// (median, 99th percentile and worst; the target is under 1 ms), the time of a
// full collection of the 100,000 live objects, and the allocation throughput
// against plain new/delete of a same-sized object in the same run. A last run
// makes only 200 structs per frame: with so little owed to allocation, each
// pause should stay within the configured per-call budget (100 us by default).
// The pause is also given in the main thread's CPU time (and its mean, the
// collector's main-thread cost per frame): on a loaded shared
// machine the wall time of a pause includes time slices lost to other
// processes. Every 50th frame drops a reference to an old object, as a game
// does, so the next cycles cover the older generations and mark the whole live
// set (the 100,000-element array included) over several frames. Arguments:
// the live object count (100000), then "unpaced" to switch the collector's
// pause limit off, "main" to run only the main-thread-frees modes (profiling). Memory growth is the most objects registered beyond the
// live set at any frame's collection (garbage not reclaimed yet), beside the
// collector's own bound on it (past which a call ends its cycle whatever the time).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "harness.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/platform/timing.h"
#include "runtime/script/array_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"

namespace {

int kLive = 100000;  // the first argument sets it (10000, 300000, ...)
constexpr int kFrames = 1000;
constexpr int kPerFrame = 5000;  // 5,000,000 in all
constexpr int kOldEvery = 50;    // frames between dropped references to old objects

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// The baseline object: as big as a script object, two numbers written into it.
struct Plain {
  unsigned char body[sizeof(QkObjectBase)];
  double x;
  double y;
};

QkObjectBase* MakeWorld() {
  GC_BeginLoading();
  QkObjectBase* global = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  GCRootContainer_Create(global);
  g_GCAllocGeneration = 0;
  global->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
  g_GCGenerations[4].remembered->Insert(global);
  return global;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::atoi(argv[1]) > 0) kLive = std::atoi(argv[1]);
  // "unpaced" as the second argument: the allocation quota is paid whatever the
  // time it takes (the collector without its pause limit, for comparison).
  bool unpaced = false;
  bool mainOnlyModes = false;
  for (int i = 2; i < argc; ++i) {
    unpaced = unpaced || std::string_view(argv[i]) == "unpaced";
    mainOnlyModes = mainOnlyModes || std::string_view(argv[i]) == "main";
  }
  if (unpaced) g_GCSettings.pauseLimit = -1;
  Timing_Init();
  MemoryManager::Init();
  Thread_MarkMainThread();
  MakeWorld();
  const int32_t idX = Variable_GetOrAddId("x");
  const int32_t idY = Variable_GetOrAddId("y");

  // 100,000 live structs held by one rooted array.
  ArrayRef* live = ArrayRef_Create();
  GCRootContainer_Add(live->owner);
  live->items = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * kLive, __FILE__, __LINE__, true));
  live->capacity = kLive;
  GC_PushOwner(live->owner);
  for (int i = 0; i < kLive; ++i) {
    QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    o->AddRealMemberById(idX, i, 7);
    o->AddRealMemberById(idY, -i, 7);
    RValue v;
    v.obj = o;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    RValue_CopyNew(&live->items[i], &v);
    live->length = i + 1;
  }
  GC_PopOwners(1);
  // Let the live set settle into the older generations.
  for (int i = 0; i < 4; ++i) GC_Collect(4);

  struct Result {
    double median, p99, worst, cpuP99, cpuWorst, cpuMean, allocNs, totalNs;
    int completed;
    int oldFrames;  // frames that ended with an old-generation cycle still marking
    int peakExtra;  // most objects registered beyond the live set at a frame's collection
    double peakMiB;  // most bytes in use above the run's start, MiB
    int worstState;  // the collector's state when the worst CPU pause began
    int64_t bound;   // the collector's garbage bound at the end (objects in the table)
  };
  // One run of the frames; the GC thread frees when `thread` is set, else the
  // sweep frees on the main thread. idleMicros: the frame's wait at its end (a
  // paced game waits for its next frame; the GC thread works meanwhile). Idle
  // time is not counted in the per-object cost.
  auto runFrames = [&](bool thread, int64_t idleMicros, int perFrame = kPerFrame) {
    double slept = 0;
    g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = thread;
    GCStats before;
    GC_GetStats(&before);
    std::vector<double> pauses, cpuPauses;
    pauses.reserve(kFrames);
    cpuPauses.reserve(kFrames);
    double allocMicros = 0;
    int oldFrames = 0;
    int peakExtra = 0;
    int worstState = 0;
    double worstCpu = -1;
    const int64_t bytesBefore = MemoryManager::GetBytesInUse();
    int64_t peakBytes = 0;
    const auto begin = Clock::now();
    for (int frame = 0; frame < kFrames; ++frame) {
      GC_NurseryReset();
      if (frame % kOldEvery == kOldEvery - 1) GC_NoteDroppedRef(live->owner);
      const auto a0 = Clock::now();
      for (int i = 0; i < perFrame; ++i) {
        QkObjectBase* o = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        o->AddRealMemberById(idX, i, 7);
        o->AddRealMemberById(idY, frame, 7);
        bench::keep(o);
      }
      const auto a1 = Clock::now();
      allocMicros += Micros(a0, a1);
      peakExtra = std::max(peakExtra, GCObjectTable_Count() - kLive);
      peakBytes = std::max(peakBytes, MemoryManager::GetBytesInUse() - bytesBefore);
      const double c0 = bench::thread_cpu_ns();
      const int stateBefore = GC_State();
      GC_Collect(-1);
      cpuPauses.push_back((bench::thread_cpu_ns() - c0) / 1000.0);
      if (cpuPauses.back() > worstCpu) {
        worstCpu = cpuPauses.back();
        worstState = stateBefore * 10 + (g_GCCycleOldestGeneration < 5 ? g_GCCycleOldestGeneration : 9);
      }
      pauses.push_back(Micros(a1, Clock::now()));
      if (GC_State() == GC_STATE_MARKING && g_GCCycleOldestGeneration >= 3) ++oldFrames;
      if (idleMicros > 0) {
        const auto s0 = Clock::now();
        Timing_Sleep(idleMicros, false);
        slept += Micros(s0, Clock::now());
      }
    }
    // Whatever the last frames left is reclaimed before the clock stops.
    GC_WaitThread();
    GC_Collect(0);
    GC_WaitThread();
    GC_FlushDecRefList();
    const double totalMicros = Micros(begin, Clock::now()) - slept;
    GCStats after;
    GC_GetStats(&after);
    std::sort(pauses.begin(), pauses.end());
    double cpuSum = 0;
    for (const double c : cpuPauses) cpuSum += c;
    std::sort(cpuPauses.begin(), cpuPauses.end());
    const double objects = double(kFrames) * perFrame;
    return Result{pauses[pauses.size() / 2], pauses[pauses.size() * 99 / 100], pauses.back(),
                  cpuPauses[cpuPauses.size() * 99 / 100], cpuPauses.back(), cpuSum / double(cpuPauses.size()),
                  allocMicros * 1000.0 / objects, totalMicros * 1000.0 / objects, after.gcFrame - before.gcFrame,
                  oldFrames, peakExtra, double(peakBytes) / (1024.0 * 1024.0), worstState, GC_HeapBound()};
  };

  // A full collection of the live set (nothing to free: every object survives).
  std::vector<double> fulls;
  for (int i = 0; i < 5; ++i) {
    const auto f0 = Clock::now();
    GC_Collect(4);
    fulls.push_back(Micros(f0, Clock::now()));
  }
  std::sort(fulls.begin(), fulls.end());

  GC_StartThread();
  const Result paced = mainOnlyModes ? Result{} : runFrames(true, 2000);
  const Result withThread = mainOnlyModes ? Result{} : runFrames(true, 0);
  const Result mainPaced = runFrames(false, 2000);
  const Result mainOnly = runFrames(false, 0);
  const Result light = mainOnlyModes ? Result{} : runFrames(true, 2000, 200);
  GC_StopThread();

  // Baseline: plain new/delete of a same-sized object, same count, same two writes.
  const double baseline = bench::ns_per_op(
      [] {
        for (int i = 0; i < kPerFrame * 20; ++i) {
          Plain* p = new Plain;
          p->x = i;
          p->y = -i;
          bench::keep(p);
          delete p;
        }
      },
      kPerFrame * 20, 5);

  std::printf("gc: %d frames, %d structs (2 members) made and dropped per frame, %d live objects, pause limit %s\n",
              kFrames, kPerFrame, kLive, unpaced ? "off" : "on");
  std::printf("full collection of %d live objects: median %.1f us, worst %.1f us\n", kLive, fulls[fulls.size() / 2],
              fulls.back());
  for (const auto& [name, r] : {std::pair<const char*, Result>{"GC thread, 2 ms idle per frame", paced},
                                std::pair<const char*, Result>{"GC thread, frames back to back", withThread},
                                std::pair<const char*, Result>{"main thread frees, 2 ms idle per frame", mainPaced},
                                std::pair<const char*, Result>{"main thread frees, back to back", mainOnly}}) {
    std::printf("%s: collection pause per frame median %.1f us, 99th percentile %.1f us, worst %.1f us "
                "(target < 1000 us); main-thread CPU time of the pause: 99th percentile %.1f us, worst %.1f us, mean %.1f us; "
                "%d collections completed; %d frames ended inside an old-generation cycle; memory growth: at most %d "
                "objects registered beyond the live set (%.1f frames' allocations; the collector's bound %lld beyond it), "
                "%.1f MiB above the start; the worst pause began in state %d (generation after it %d, 9 none)\n",
                name, r.median, r.p99, r.worst, r.cpuP99, r.cpuWorst, r.cpuMean, r.completed, r.oldFrames, r.peakExtra,
                double(r.peakExtra) / kPerFrame, static_cast<long long>(r.bound <= 0 ? -1 : r.bound - kLive), r.peakMiB,
                r.worstState / 10, r.worstState % 10);
    char label[128];
    std::snprintf(label, sizeof label, "alloc + 2 members (%s)", name);
    bench::report(label, r.allocNs, "new/delete", baseline);
    std::snprintf(label, sizeof label, "alloc + members + reclaim (%s)", name);
    bench::report(label, r.totalNs, "new/delete", baseline);
  }
  std::printf("200 structs per frame (GC thread, 2 ms idle): pause median %.1f us, 99th percentile %.1f us, worst "
              "%.1f us; main-thread CPU time 99th percentile %.1f us, worst %.1f us (budget %lld us); %d collections "
              "completed\n",
              light.median, light.p99, light.worst, light.cpuP99, light.cpuWorst,
              static_cast<long long>(g_GCSettings.timeBudget), light.completed);
  std::printf("throughput (busy time): %.2f M structs/s with reclaim (GC thread, paced), %.2f M (main thread "
              "frees), %.2f M new/delete per s\n",
              1000.0 / paced.totalNs, 1000.0 / mainOnly.totalNs, 1000.0 / baseline);
  return 0;
}
