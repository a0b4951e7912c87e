// The hottest path of compiled code: variable reads, writes and additions by id
// through the helpers compiled code calls (Kwl_GetSelfVar, Kwl_SetSelfVar and the
// global ones) and the value operators, on a struct member, an instance member
// and a global, against the same read-modify-write of a plain C++ struct field
// in the same run. The plain side reloads its pointer every iteration (an opaque
// pointer, as the runtime's object is to compiled code) so that its field goes
// through memory like the runtime's slot does.
#include <cstdio>
#include <string>
#include <tuple>

#include "harness.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_call.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr long kOps = 1 << 20;

struct PlainStruct {
  double x;
  double speed;
};

// The pointer as the optimiser must see it: unknown each time it is used.
template <class T>
T* Opaque(T* p) {
  asm volatile("" : "+r"(p));
  return p;
}

}  // namespace

int main() {
  BuiltinVariable_Init();
  Variable_CreateGlobalObject(64);
  VariableRef counter{"counter", Variable_GetOrAddId("counter")};
  VariableRef x{"pos_x", Variable_GetOrAddId("pos_x")};
  VariableRef speed{"pos_speed", Variable_GetOrAddId("pos_speed")};

  QkObjectBase* structure = QkObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(structure);
  auto* instance = new CInstance(0, 0, 100001, -1, false);
  for (QkObjectBase* o : {structure, reinterpret_cast<QkObjectBase*>(instance)}) {
    for (int i = 0; i < 6; ++i) o->AddRealMemberById(Variable_GetOrAddId(("member_" + std::to_string(i)).c_str()), i, 7);
    o->AddRealMemberById(x.id, 0, 7);
    o->AddRealMemberById(speed.id, 0.5, 7);
  }
  KwlValue zero(0.0);
  Kwl_SetGlobalVar(counter, &zero);

  PlainStruct plain{0, 0.5};
  auto plainAdd = [&] {
    for (long i = 0; i < kOps; ++i) {
      PlainStruct* p = Opaque(&plain);
      p->x = p->x + p->speed;
    }
  };
  // self.x += self.speed (two reads, one addition, one write), as compiled code does it.
  auto memberAdd = [&](CInstance* self) {
    return [&, self] {
      for (long i = 0; i < kOps; ++i) {
        KwlValue vx, vs;
        Kwl_GetSelfVar(self, x, &vx);
        Kwl_GetSelfVar(self, speed, &vs);
        RValue_AddAssign(&vx, &vs);
        Kwl_SetSelfVar(self, x, &vx);
      }
    };
  };
  auto [ours, base] = bench::paired_ns_per_op(memberAdd(reinterpret_cast<CInstance*>(structure)), plainAdd, kOps);
  bench::report("struct member x += speed", ours, "struct field", base);
  std::tie(ours, base) = bench::paired_ns_per_op(memberAdd(instance), plainAdd, kOps);
  bench::report("instance member x += speed", ours, "struct field", base);
  // The same as compiled code writes it with the in-place update: no copies.
  auto memberAddInPlace = [&](CInstance* self) {
    return [&, self] {
      for (long i = 0; i < kOps; ++i) {
        KwlValue scratch;
        Kwl_AddSelfVar(self, x, Kwl_PeekSelfVar(self, speed, &scratch));
      }
    };
  };
  std::tie(ours, base) =
      bench::paired_ns_per_op(memberAddInPlace(reinterpret_cast<CInstance*>(structure)), plainAdd, kOps);
  bench::report("struct member x += speed in place", ours, "struct field", base);
  std::tie(ours, base) = bench::paired_ns_per_op(memberAddInPlace(instance), plainAdd, kOps);
  bench::report("instance member x += speed in place", ours, "struct field", base);

  // global.counter += 1
  std::tie(ours, base) = bench::paired_ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          KwlValue v;
          Kwl_GetGlobalVar(counter, &v);
          RValue_AddAssignInt(&v, 1);
          Kwl_SetGlobalVar(counter, &v);
        }
      },
      [&] {
        for (long i = 0; i < kOps; ++i) {
          PlainStruct* p = Opaque(&plain);
          p->x = p->x + 1;
        }
      },
      kOps);
  bench::report("global += 1", ours, "struct field += 1", base);

  // Local arithmetic only: sum += i with the operators.
  std::tie(ours, base) = bench::paired_ns_per_op(
      [&] {
        RValue sum;
        RValue_SetReal(&sum, 0);
        for (long i = 0; i < kOps; ++i) RValue_AddAssignReal(&sum, double(i));
        bench::keep(sum.real);
      },
      [&] {
        double sum = 0;
        for (long i = 0; i < kOps; ++i) {
          sum = sum + double(i);
          bench::keep(sum);
        }
      },
      kOps);
  bench::report("local sum += i", ours, "double", base);

  KwlValue check;
  Kwl_GetGlobalVar(counter, &check);
  std::printf("(least of 9 alternating rounds, thread CPU time; counter reached %.0f, plain x %.1f)\n", check.real, plain.x);
  return 0;
}
