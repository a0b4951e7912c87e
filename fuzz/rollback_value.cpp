// Saved-state values from untrusted bytes: the reader must refuse damage with an
// error, never read out of bounds, recurse without limit or allocate unboundedly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rollback/state/value_codec.h"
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
  Rollback::StateReader in(data, size);
  Rollback::ValueReader reader(ids);
  while (in.Remaining() > 0) {
    RValue value;
    bool ok = reader.Read(in, &value);
    RValue_Free(&value);
    if (!ok) break;
  }
  // The structs a value made are the collector's to free, as in a game; freed
  // with the input that made them, so that what an input finds, it finds again
  // on its own.
  GC_Collect(4);
  // Nothing roots the shared prototypes here: they went with the rest.
  Struct_ResetPrototypes();
  Instance_ResetPrototype();
  Function_ResetPrototype();
  return 0;
}
