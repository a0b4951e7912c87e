// Instance records of saved states from untrusted bytes, read into one running
// instance: damage must be refused with an error, never crash or overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rollback/state/instance_record.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/value/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (BuiltinVariable_Init(), true);
  (void)ready;
  static CInstance* instance = nullptr;
  // Now and then the instance goes and the collector frees the structs its
  // records left behind, as it would in a game.
  static int runs = 0;
  if (instance != nullptr && ++runs % 512 == 0) {
    delete instance;
    instance = nullptr;
    GC_Collect(4);
    // Nothing roots the shared prototypes here: they went with the rest.
    Struct_ResetPrototypes();
    Instance_ResetPrototype();
    Function_ResetPrototype();
  }
  if (instance == nullptr) {
    instance = new CInstance(0, 0, 100001, -1, false);
    instance->AddRealMember("hp", 1, 0);
  }
  Rollback::StateReader in(data, size);
  Rollback::ValueReader values({100001, 100002});
  while (in.Remaining() > 0 && Rollback::ReadInstanceRecord(in, values, instance, false)) {
  }
  return 0;
}
