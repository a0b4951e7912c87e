// The instance-logic workload (N objects, per update: two number fields moved,
// two counters, two branches) three ways in the same run: objects whose
// variables live in the value model updated by compiled step code (a kwl_
// function using the helpers the game's code uses) and by the same step as
// interpreted bytecode, against the plain C++ "dynamic" form (tagged values in a
// slot vector, step through a function pointer). Figures: ns per object per
// update. All three must reach the same checksum. Built with Lua 5.4, the
// bytecode is also timed paired with the same step in Lua (thread CPU time, the
// best of alternating rounds), each run from fresh objects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/thread.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/script/vm_interpreter.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"
#include "runtime/value/value_operators.h"
#include "tools/builder/bytecode_assembler.h"
#include "logic_scene.h"
#include "lua_logic.h"

namespace {

// One round is kObjects * kUpdates = 10000 * 50 = 500000 steps, and that product is the divisor
// behind each ns figure.
constexpr long kObjects = 10000;
constexpr int kUpdates = 50;

using namespace logic_scene;

// Being volatile, the pointer is read again for each call, so the compiler cannot inline the
// compiled step into the timing loop. This side thus pays for an indirect call, as the plain side
// does through its type's step pointer.
void (*volatile g_compiledStep)(CInstance*, CInstance*) = kwl_Object_ent_Step_0;

// ---- The same step as bytecode -----------------------------------------------------

const char* const kStepBytecode = R"(
    push.v self.ent_timer
    push.i 1
    add.i.v
    pop.v.v self.ent_timer
    push.v self.ent_x
    push.v self.ent_hspeed
    add.v.v
    pop.v.v self.ent_x
    push.v self.ent_x
    push.d 1000
    set.d.v gt
    bf low
    push.d 1000
    pop.v.d self.ent_x
    b flip
low:
    push.v self.ent_x
    push.d 0
    set.d.v lt
    bf timer
    push.d 0
    pop.v.d self.ent_x
flip:
    push.v self.ent_hspeed
    neg.v
    pop.v.v self.ent_hspeed
timer:
    push.v self.ent_timer
    push.v self.ent_period
    set.v.v ge
    bf end
    push.d 0
    pop.v.d self.ent_timer
    push.v self.ent_count
    push.i 1
    add.i.v
    pop.v.v self.ent_count
end:
)";

// Turns the step text into a code unit the interpreter can run: assemble, resolve names, copy the
// bytes into runtime memory, wrap them. Variable names go through Variable_GetOrAddId, as in
// main's loop over g_Variables, so the bytecode and the objects agree on ids. The caller owns the
// returned unit. A failed assembly ends the program with status 2, so null is never returned for
// it.
CCode* AssembleStep() {
  orvbuild::Assembly a;
  std::string error;
  if (!orvbuild::AssembleBytecode(kStepBytecode, &a, &error)) {
    std::fprintf(stderr, "step bytecode: %s\n", error.c_str());
    std::exit(2);
  }
  // The step names only self variables, so the other two lookups have nothing to find and answer
  // -1 for whatever they are asked.
  orvbuild::ResolveBytecode(
      &a, [](const std::string& n) { return Variable_GetOrAddId(n.c_str()); },
      [](const std::string&) { return -1; }, [](const std::string&) { return -1; });
  // The block is four bytes longer than the code; the size given to VMBuffer below leaves them
  // out.
  auto* code = static_cast<uint8_t*>(MemoryManager::Alloc(a.code.size() + 4, __FILE__, __LINE__, true));
  std::memcpy(code, a.code.data(), a.code.size());
  // The mask keeps the low 13 bits of the assembler's args value.
  auto* buffer = new VMBuffer(code, int32_t(a.code.size()), a.locals, a.args & 0x1FFF);
  return Code_NewBytecodeUnit("gml_Object_ent_Step_0", buffer, 0);
}

// ---- Objects in the value model ----------------------------------------------------

std::vector<QkObjectBase*> MakeObjects() {
  // Each call builds a separate set at the same start values, because a measured run changes its
  // objects. The ids in g_Variables must be filled in first; until main does so they are all -1.
  std::vector<QkObjectBase*> objects;
  for (long i = 0; i < kObjects; ++i) {
    QkObjectBase* o = QkObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_Init(o);
    // The pointers are otherwise held only in a C++ vector, so each object is registered as a root
    // to stay alive through a collection.
    GC_AddRoot(o);
    // Object 999 starts with x 999, hspeed 1 + 5 * 0.5 = 3.5 and period 30 + 39 = 69. Its first
    // update reaches 1002.5, so x is set to 1000 and hspeed to -3.5; the second gives 996.5.
    o->AddRealMemberById(g_Variables[VAR_x].id, StartX(i), 7);
    o->AddRealMemberById(g_Variables[VAR_hspeed].id, StartSpeed(i), 7);
    o->AddRealMemberById(g_Variables[VAR_timer].id, 0, 7);
    o->AddRealMemberById(g_Variables[VAR_period].id, StartPeriod(i), 7);
    o->AddRealMemberById(g_Variables[VAR_count].id, 0, 7);
    objects.push_back(o);
  }
  return objects;
}

// Adds count and x over the set, the same two values main sums for the plain instances.
double Checksum(const std::vector<QkObjectBase*>& objects) {
  double sum = 0;
  for (QkObjectBase* o : objects) {
    RValue count, x;
    RValue_SetUndefined(&count);
    RValue_SetUndefined(&x);
    Variable_GetFromObject(o, g_Variables[VAR_count].id, kArrayIndexWhole, &count, false, false);
    Variable_GetFromObject(o, g_Variables[VAR_x].id, kArrayIndexWhole, &x, false, false);
    sum += RValue_ToReal(&count) + RValue_ToReal(&x);
  }
  return sum;
}

}  // namespace

int main() {
  MemoryManager::Init();
  Thread_MarkMainThread();
  BuiltinVariable_Init();
  Variable_CreateGlobalObject(64);
  Code_SetVariableTablesReady(true);
  // Must run before MakeObjects and AssembleStep, which both depend on these ids. The entry with a
  // null name ends the loop.
  for (VariableRef* v = g_Variables; v->name != nullptr; ++v) v->id = Variable_GetOrAddId(v->name);
  const long ops = kObjects * kUpdates;

  std::vector<QkObjectBase*> compiledObjects = MakeObjects();
  // Objects keep their state from one call of the lambda to the next, so the checksums can match
  // only if each side's lambda is called equally often.
  const double compiled = bench::ns_per_op(
      [&] {
        for (int u = 0; u < kUpdates; ++u) {
          for (QkObjectBase* o : compiledObjects) g_compiledStep(reinterpret_cast<CInstance*>(o), nullptr);
        }
      },
      ops);

  std::vector<QkObjectBase*> interpretedObjects = MakeObjects();
  CCode* step = AssembleStep();
  const double interpreted = bench::ns_per_op(
      [&] {
        for (int u = 0; u < kUpdates; ++u) {
          for (QkObjectBase* o : interpretedObjects) {
            // The same object is passed in both instance positions, while the compiled step above
            // gets null as its second; neither form of the step reads another instance.
            VM_Execute(step, reinterpret_cast<CInstance*>(o), reinterpret_cast<CInstance*>(o), nullptr, nullptr, 0,
                       nullptr);
          }
        }
      },
      ops);

  std::vector<std::unique_ptr<PlainInstance>> plain;
  for (long i = 0; i < kObjects; ++i) {
    plain.emplace_back(NewPlainInstance(&kPlainType, i));
  }
  const double dynamic = bench::ns_per_op(
      [&] {
        for (int u = 0; u < kUpdates; ++u) {
          for (auto& e : plain) e->type->step(*e);
        }
      },
      ops);
  double plainSum = 0;
  for (auto& e : plain) plainSum += Num(e->vars[COUNT]) + Num(e->vars[X]);

  std::printf("instance logic, %ld objects, ns per object per update\n", kObjects);
  bench::report("compiled step code", compiled, "plain C++ dynamic", dynamic);
  bench::report("interpreted bytecode", interpreted, "plain C++ dynamic", dynamic);
  bench::report("interpreted bytecode", interpreted, "compiled step code", compiled);
  const double compiledSum = Checksum(compiledObjects), interpretedSum = Checksum(interpretedObjects);
  std::printf("checksums: compiled %.1f, interpreted %.1f, plain %.1f\n", compiledSum, interpretedSum, plainSum);
  // Exact comparison of doubles works here: start positions are whole numbers, speeds are
  // multiples of 0.5 and the limits are 0 and 1000, so no sum is rounded.
  bool same = compiledSum == plainSum && interpretedSum == plainSum;
#ifdef ORV_HAVE_LUA
  // interpretedObjects have already moved on during the earlier measurement, whereas the Lua scene
  // begins at the start values, so the paired run needs a new set for the sums to be comparable.
  std::vector<QkObjectBase*> pairedObjects = MakeObjects();
  lua_logic::Scene lua(kObjects);
  const auto [bytecode, luaNs] = bench::paired_ns_per_op(
      [&] {
        for (int u = 0; u < kUpdates; ++u) {
          for (QkObjectBase* o : pairedObjects) {
            VM_Execute(step, reinterpret_cast<CInstance*>(o), reinterpret_cast<CInstance*>(o), nullptr, nullptr, 0,
                       nullptr);
          }
        }
      },
      [&] {
        for (int u = 0; u < kUpdates; ++u) lua.Update();
      },
      ops);
  bench::report("interpreted bytecode (paired, CPU)", bytecode, "Lua 5.4", luaNs);
  const double pairedSum = Checksum(pairedObjects), luaSum = lua.Checksum();
  std::printf("checksums: interpreted %.1f, Lua %.1f\n", pairedSum, luaSum);
  same = same && pairedSum == luaSum;
#else
  std::printf("Lua 5.4 baseline not built (liblua5.4-dev not found)\n");
#endif
  // The paired run uses the unit too, so it is released only after that.
  delete step;
  // Status 1 means that some checksum differed; the timings are printed either way.
  return same ? 0 : 1;
}
