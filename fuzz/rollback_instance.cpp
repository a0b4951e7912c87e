// Instance records of saved states from untrusted bytes, read into one running
// instance: damage must be refused with an error, never crash or overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rollback/state/instance_record.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CInstance* instance = [] {
    BuiltinVariable_Init();
    auto* made = new CInstance(0, 0, 100001, -1, false);
    made->AddRealMember("hp", 1, 0);
    return made;
  }();
  Rollback::StateReader in(data, size);
  Rollback::ValueReader values({100001, 100002});
  while (in.Remaining() > 0 && Rollback::ReadInstanceRecord(in, values, instance, false)) {
  }
  return 0;
}
