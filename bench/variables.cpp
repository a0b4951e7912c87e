// The hottest path of compiled code: variable reads, writes and additions by id
// through the variable access and the value operators, against the same loop
// over plain C++ doubles, measured in the same run.
#include <climits>
#include <cstdio>

#include "harness.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/value_operators.h"

namespace {

constexpr long kOps = 1 << 20;

struct PlainStruct {
  double x;
  double speed;
};

}  // namespace

int main() {
  BuiltinVariable_Init();
  Variable_CreateGlobalObject(64);
  const int32_t counterId = Variable_GetOrAddId("counter");
  const int32_t xId = Variable_GetOrAddId("pos_x");
  const int32_t speedId = Variable_GetOrAddId("pos_speed");

  QkObjectBase* self = QkObjectBase_Alloc(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
  Struct_Init(self);
  for (int i = 0; i < 6; ++i) self->AddRealMemberById(Variable_GetOrAddId(("member_" + std::to_string(i)).c_str()), i, 7);
  self->AddRealMemberById(xId, 0, 7);
  self->AddRealMemberById(speedId, 0.5, 7);
  RValue zero;
  RValue_SetReal(&zero, 0);
  Variable_SetGlobal(counterId, INT_MIN, &zero);

  // global.counter += 1
  double ours = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          RValue v;
          RValue_SetUndefined(&v);
          Variable_GetGlobal(counterId, INT_MIN, &v, false, false);
          RValue_AddAssignInt(&v, 1);
          Variable_SetGlobal(counterId, INT_MIN, &v);
        }
      },
      kOps);
  volatile double plainCounter = 0;
  double base = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) plainCounter = plainCounter + 1;
      },
      kOps);
  bench::report("global read, += 1, write", ours, "double", base);

  // self.x += self.speed (two reads, one addition, one write)
  ours = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) {
          RValue x, speed;
          RValue_SetUndefined(&x);
          RValue_SetUndefined(&speed);
          Variable_GetFromObject(self, xId, INT_MIN, &x, false, false);
          Variable_GetFromObject(self, speedId, INT_MIN, &speed, false, false);
          RValue_AddAssign(&x, &speed);
          Variable_SetOnObject(self, xId, INT_MIN, &x);
        }
      },
      kOps);
  PlainStruct plain{0, 0.5};
  PlainStruct* volatile plainPtr = &plain;
  base = bench::ns_per_op(
      [&] {
        for (long i = 0; i < kOps; ++i) plainPtr->x = plainPtr->x + plainPtr->speed;
      },
      kOps);
  bench::report("member x += speed", ours, "struct of doubles", base);

  // Local arithmetic only: sum += i with the operators.
  ours = bench::ns_per_op(
      [&] {
        RValue sum;
        RValue_SetReal(&sum, 0);
        for (long i = 0; i < kOps; ++i) RValue_AddAssignReal(&sum, double(i));
        bench::keep(sum.real);
      },
      kOps);
  base = bench::ns_per_op(
      [&] {
        volatile double sum = 0;
        for (long i = 0; i < kOps; ++i) sum = sum + double(i);
      },
      kOps);
  bench::report("local sum += i", ours, "double", base);

  RValue check;
  Variable_GetGlobal(counterId, INT_MIN, &check, false, false);
  std::printf("(counter reached %.0f)\n", check.real);
  return 0;
}
