// Calls of compiled code through the runtime: Code_CallBuiltin (the most frequent
// call of compiled code) against calling the builtin's function directly, and
// Code_Execute of an event unit against calling the event function directly.
#include <cstdio>

#include "harness.h"
#include "runtime/platform/game_file.h"
#include "runtime/script/code_call.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/script/function_registry.h"

namespace {

// Registers a small builtin and a one-row table of compiled code, then times each one reached
// through the runtime and through its bare function pointer. Both pointers are taken from the
// runtime's own records, the function registry and the code object's row. The event part installs
// the module, then the link, and only then creates the code object whose row it reads.
double g_sink = 0;

void Add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Reads real without looking at the kind, so both arguments must be reals; a count other than 2
  // yields 0.
  RValue_SetReal(&result, argc == 2 ? args[0].real + args[1].real : 0);
}

void kwl_Object_bench_Step_0(CInstance*, CInstance*) { g_sink += 1; }

ScriptTableRow g_Table[] = {KwlRow("kwl_Object_bench_Step_0", kwl_Object_bench_Step_0, nullptr)};
const CompiledCodeModule kModule = {nullptr, 0, 0, 0, 1, nullptr, nullptr, g_Table, nullptr};

}  // namespace

int main() {
  constexpr long kOps = 2'000'000;
  Function_Add("bench_add", Add, 2, false);
  // The lookup by name needs the registration above to have happened already.
  FunctionRef add{"bench_add", Function_FindBuiltin("bench_add")};

  RValue a, b, result;
  RValue_SetReal(&a, 1);
  RValue_SetReal(&b, 2);
  RValue_SetUndefined(&result);
  double through = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) Kwl_CallBuiltin(nullptr, nullptr, &result, add, &a, &b);
        bench::keep(result.real);
      },
      kOps);
  BuiltinFn direct = Function_GetEntry(add.id)->function;
  double baseline = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          // The array is rebuilt for each call, so the baseline includes copying two arguments
          // into the form a builtin takes.
          RValue args[2] = {a, b};
          bench::keep(args);
          direct(result, nullptr, nullptr, 2, args);
        }
        bench::keep(result.real);
      },
      kOps);
  bench::report("Code_CallBuiltin, 2 arguments", through, "direct builtin call", baseline);

  CompiledCode_SetModule(&kModule);
  CompiledCodeLink link;
  CompiledCode_InitLink(&link);
  GameData_SetLink(&link);
  CCode code(0, 0);
  CompiledEventFn event = ScriptRow_EventFn(code.m_row);
  bench::keep(event);
  double execute = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) Code_Execute(nullptr, nullptr, &code, nullptr, 0);
      },
      kOps);
  double call = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          bench::keep(event);
          event(nullptr, nullptr);
        }
      },
      kOps);
  bench::report("Code_Execute, event unit", execute, "direct event call", call);
  // The event function adds 1 per call in either loop, and printing the sum keeps those additions
  // observable.
  std::printf("(sink %.0f)\n", g_sink);
  return 0;
}
