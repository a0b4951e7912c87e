// The instance-logic scene in a running room: N instances of one object whose
// Step event is compiled step code (per update: timer += 1, x += hspeed, two
// branches, a period counter, all variables in the value model), run by the
// room's step-event walk, against the plain C++ "dynamic" form of the same update
// (heap objects, tagged values in a slot vector, step through a function
// pointer, checked arithmetic) in the same run. A second table measures the
// dispatch alone: a Step event whose code only counts, against the same count
// called through a function pointer on heap objects. A third runs the logic
// after churn (every other instance destroyed, as many made again, on both
// sides), where the memory of the new ones is no longer in creation order. Both
// sides reach the same checksum. Figures: ns per instance per update.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "compiled_runner.h"
#include "harness.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/frame.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/step.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/value_operators.h"
#include "tests/support/loaded_game.h"
#include "tools/builder/builder.h"
#include "logic_scene.h"

namespace {

using namespace logic_scene;

long g_plainCounted = 0;
void PlainCount(PlainInstance&) { ++g_plainCounted; }
const PlainType kPlainCountType{PlainCount};

long g_counted = 0;
void kwl_Object_counter_Step_0(CInstance*, CInstance*) { ++g_counted; }

ScriptTableRow g_Table[] = {
    KwlRow("kwl_Object_ent_Step_0", kwl_Object_ent_Step_0, nullptr),
    KwlRow("kwl_Object_counter_Step_0", kwl_Object_counter_Step_0, nullptr),
};
const CompiledCodeModule kModule = {nullptr, 0, 0, 0, 2, nullptr, nullptr, g_Table, nullptr};

// ---- The two sides ----------------------------------------------------------------

// A loaded one-room game whose room holds n instances of the object (0: the
// logic, 1: the counting step); Update() is one room-wide Step event walk.
// Churned: every other instance is then destroyed and as many made again, so
// the new ones reuse the memory (instances, list nodes, variable slots) the
// destroyed ones left, as in a game that keeps making and destroying them.
struct RuntimeScene {
  LoadedGame game;
  std::vector<CInstance*> instances;
  int objectIndex;

  CInstance* Make(long i) {
    CInstance* inst = Instance_CreateDepth(objectIndex, 0, nullptr, nullptr, 0, 0);
    if (objectIndex == 0) {
      KwlValue x(StartX(i)), speed(StartSpeed(i)), zero(0.0), period(StartPeriod(i));
      Kwl_SetSelfVar(inst, g_Variables[VAR_x], &x);
      Kwl_SetSelfVar(inst, g_Variables[VAR_hspeed], &speed);
      Kwl_SetSelfVar(inst, g_Variables[VAR_timer], &zero);
      Kwl_SetSelfVar(inst, g_Variables[VAR_period], &period);
      Kwl_SetSelfVar(inst, g_Variables[VAR_count], &zero);
    }
    return inst;
  }

  RuntimeScene(int objectIndex, long n, bool churned) : objectIndex(objectIndex) {
    orvbuild::GameFileBuilder b;
    b.header().project = "InstanceLogicBench";
    b.add_code("kwl_Object_ent_Step_0");
    b.add_code("kwl_Object_counter_Step_0");
    b.add_object(0, "ent").on(gamedata::EV_STEP, 0, 0);
    b.add_object(1, "counter").on(gamedata::EV_STEP, 0, 1);
    b.add_room(0, "arena", 1024, 1024);
    Boot_StartAreas();
    game.Load(b.build());
    game.Start();
    for (VariableRef* v = g_Variables; v->name != nullptr; ++v) v->id = Variable_GetOrAddId(v->name);
    instances.reserve(size_t(n));
    for (long i = 0; i < n; ++i) instances.push_back(Make(i));
    if (!churned) return;
    std::vector<CInstance*> kept;
    for (long i = 0; i < n; ++i) {
      if (i % 2 == 0) kept.push_back(instances[size_t(i)]); else Instance_Destroy(instances[size_t(i)]);
    }
    g_RunRoom->RemoveDestroyedInstances(false);
    // The destroyed ones are the collector's to free, as the frames of a game
    // would: the new ones then fill their places.
    GC_RequestCollection();
    GC_Collect(-1);
    for (long i = n; i < n + n / 2; ++i) kept.push_back(Make(i));
    instances.swap(kept);
  }
  ~RuntimeScene() {
    game.EndPass();
    g_FirstRoomStarted = false;
    g_NewRoom = ROOM_PENDING_NONE;
  }
  void Update() { Run_StepEvents(0); }
  double Checksum() {
    double sum = 0;
    for (CInstance* inst : instances) {
      KwlValue count, x;
      Kwl_GetSelfVar(inst, g_Variables[VAR_count], &count);
      Kwl_GetSelfVar(inst, g_Variables[VAR_x], &x);
      sum += count.real + x.real;
    }
    return sum;
  }
};

struct PlainScene {
  std::vector<std::unique_ptr<PlainInstance>> plain;

  // The same instances in the same order as RuntimeScene's.
  PlainScene(const PlainType* type, long n, bool churned) {
    for (long i = 0; i < n; ++i) {
      plain.emplace_back(NewPlainInstance(type, i));
    }
    if (!churned) return;
    std::vector<std::unique_ptr<PlainInstance>> kept;
    for (long i = 0; i < n; ++i) {
      if (i % 2 == 0) kept.push_back(std::move(plain[size_t(i)])); else plain[size_t(i)].reset();
    }
    for (long i = n; i < n + n / 2; ++i) kept.emplace_back(NewPlainInstance(type, i));
    plain.swap(kept);
  }
  void Update() {
    for (auto& e : plain) e->type->step(*e);
  }
  double Checksum() {
    double sum = 0;
    for (auto& e : plain) sum += Num(e->vars[COUNT]) + Num(e->vars[X]);
    return sum;
  }
};

// Both sides run the same number of updates; ns per instance per update of each.
std::pair<double, double> Measure(RuntimeScene& runtime, PlainScene& plain, long n) {
  const int updates = int(std::max(1L, 1000000 / n));
  return bench::paired_ns_per_op(
      [&] {
        for (int u = 0; u < updates; ++u) runtime.Update();
      },
      [&] {
        for (int u = 0; u < updates; ++u) plain.Update();
      },
      n * updates);
}

}  // namespace

// Arguments (optional, for profiling one case): the table (0 logic, 1 dispatch,
// 2 churned) and the instance count (1000, 10000 or 100000).
int main(int argc, char** argv) {
  const int onlyTable = argc > 1 ? std::atoi(argv[1]) : -1;
  const long onlyCount = argc > 2 ? std::atol(argv[2]) : -1;
  g_CommandLine.headless = true;
  bench::PrepareCompiledRunner(&kModule);
  bool same = true;
  std::vector<std::string> lines;
  // Logic, dispatch, then logic after churn (the table's last three).
  for (int table = 0; table < 3; ++table) {
    const int objectIndex = table == 1 ? 1 : 0;
    const bool churned = table == 2;
    if (onlyTable >= 0 && table != onlyTable) continue;
    for (long n : {1000L, 10000L, 100000L}) {
      if (onlyCount > 0 && n != onlyCount) continue;
      g_counted = g_plainCounted = 0;
      RuntimeScene runtime(objectIndex, n, churned);
      PlainScene plain(objectIndex == 0 ? &kPlainType : &kPlainCountType, n, churned);
      const long count = long(runtime.instances.size());
      const auto [ours, base] = Measure(runtime, plain, count);
      char label[64];
      std::snprintf(label, sizeof label, "%s, %ld instances",
                    churned ? "churned step events" : objectIndex == 0 ? "step events" : "dispatch", count);
      char line[256];
      std::snprintf(line, sizeof line, "%-40s %10.2f ns/op   %-24s %10.2f ns/op   ratio %6.2fx", label, ours,
                    objectIndex == 0 ? "plain C++ dynamic" : "call through pointer", base, ours / base);
      lines.push_back(line);
      // Both sides ran the same updates from the same start.
      const double a = objectIndex == 0 ? runtime.Checksum() : double(g_counted);
      const double b = objectIndex == 0 ? plain.Checksum() : double(g_plainCounted);
      if (a != b) {
        lines.push_back("  results differ: runtime " + std::to_string(a) + ", plain " + std::to_string(b));
        same = false;
      }
    }
  }
  std::printf("\ninstance logic as compiled Step events in a running room (first three), the dispatch\n"
              "alone (a Step event whose code only counts), and the logic again after every other instance\n"
              "was destroyed and as many made again (last three), ns per instance per update, least of 9 rounds\n");
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return same ? 0 : 1;
}
