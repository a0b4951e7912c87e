// The instance section of a saved state (s32 count, then one record per
// managed instance of the running room) applied back to the room. Applying
// keeps the identity of every instance that still exists (its id, its lists,
// what other code holds of it): saved records are matched to live instances by
// id, instances made after the saved frame go for good, ones destroyed since
// come back, and missing ones are made anew.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/rollback/state/state_bytes.h"

class CInstance;

namespace Rollback {

// Rollback-managed, neither destroyed-but-kept nor marked deleted.
bool IsManagedInstance(const CInstance* instance);
// The managed instances of the running room's active list, in list order.
std::vector<CInstance*> ManagedInstances();

// Applies the section at the reader's position to the running room. ids is the
// state's id list, or null for a state from elsewhere (records then all make
// new instances). The run loop's rollback frame is the saved frame: kept
// destroyed instances destroyed after it go for good. The reader's errors are
// raised at the end; on damage the records read before it stay applied and the
// result is false.
bool Rollback_DeserializeInstances(StateReader& in, const std::vector<int32_t>* ids);

// Reads the section into new free-standing instances (not in the room; in
// their object's list unless saved deactivated), in record order; the caller
// deletes them, also when reading raised an error. Instances held by id that
// no instance has stay empty.
bool Rollback_ReadInstancesDetached(StateReader& in, std::vector<CInstance*>* out);

}  // namespace Rollback
