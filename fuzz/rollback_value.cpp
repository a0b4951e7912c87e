// Saved-state values from untrusted bytes: the reader must refuse damage with an
// error, never read out of bounds, recurse without limit or allocate unboundedly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/rollback/state/value_codec.h"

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
  return 0;
}
