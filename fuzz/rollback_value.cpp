// Saved-state values from untrusted bytes: the reader must refuse damage with an
// error, never read out of bounds, recurse without limit or allocate unboundedly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rollback/state/rollback_deserialize.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte chooses an id list of up to 7 entries, as a state carries one.
  std::vector<int32_t> ids;
  if (size > 0) {
    for (int32_t i = 0; i < (data[0] & 7); i++) ids.push_back(100000 + i);
    data++;
    size--;
  }
  // What the reader raises is only noted, as in a game that swallows errors.
  g_CodeErrorSwallow = true;
  Rollback::StateReader in(data, size);
  Rollback::RollbackDeserializer reader(ids);
  while (in.Remaining() > 0) {
    RValue value;
    bool ok = reader.ReadValue(in, nullptr, &value);
    RValue_Free(&value);
    if (!ok) break;
  }
  reader.RaiseErrors(in);
  // The structs a value made are the collector's to free, as in a game; freed
  // with the input that made them, so that what an input finds, it finds again
  // on its own.
  GC_Collect(4);
  // Nothing roots the shared prototypes here: they went with the rest.
  Struct_ResetPrototypes();
  Instance_ResetPrototype();
  Function_ResetPrototype();
  SequenceScript_ResetClasses();
  return 0;
}
