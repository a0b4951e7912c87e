// Instance records of saved states from untrusted bytes, read into one running
// instance: damage must be refused with an error, never crash or overrun.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rollback/state/rollback_deserialize.h"
#include "runtime/script/code_error.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/value/instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (BuiltinVariable_Init(), true);
  (void)ready;
  // Every input meets the same fresh instance, and the instance and the structs
  // its records made go before the next input, as the collector would free them
  // in a game: what an input finds, it finds again on its own.
  auto* instance = new CInstance(0, 0, 100001, -1, false);
  instance->AddRealMember("hp", 1, 0);
  // What the reader raises is only noted, as in a game that swallows errors.
  g_CodeErrorSwallow = true;
  Rollback::StateReader in(data, size);
  Rollback::RollbackDeserializer reader({100001, 100002});
  while (in.Remaining() > 0 && reader.ReadInstance(in, instance, false)) {
  }
  reader.ResolvePendingInstances();
  reader.RaiseErrors(in);
  delete instance;
  GC_Collect(4);
  // Nothing roots the shared prototypes here: they went with the rest.
  Struct_ResetPrototypes();
  Instance_ResetPrototype();
  Function_ResetPrototype();
  SequenceScript_ResetClasses();
  return 0;
}
