// The instance section of a saved state: the count and one record per managed
// instance of the running room, and applying such a section back to the room.
// Applying keeps the identity of every instance that still exists (its id, its
// lists, what other code holds of it): saved records are matched to live
// instances by id, instances made after the saved frame go for good, ones
// destroyed since come back, and missing ones are made anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/rollback/state/state_bytes.h"

class CInstance;

namespace Rollback {

// Rollback-managed, neither destroyed-but-kept nor marked deleted.
bool IsManagedInstance(const CInstance* instance);
// The managed instances of the running room's active list, in list order.
std::vector<CInstance*> ManagedInstances();

// Writes s32 count and the records; ids becomes the record order. False with
// error (the writer's message) when a value cannot be written.
bool WriteInstanceSection(StateWriter& out, std::vector<int32_t>* ids, std::string* error);

// Applies the section at the reader's position to the running room. ids is the
// state's id list, or null for a state from elsewhere (records then all make
// new instances). rollbackFrame: the saved frame; kept-destroyed instances
// destroyed after it go for good. On a damaged section the reader holds the
// error; records read before it stay applied.
bool ApplyInstanceSection(StateReader& in, const std::vector<int32_t>* ids, int64_t rollbackFrame);

// Reads the section into new free-standing instances (not in the room), in
// record order; the caller deletes them. Instances held by id stay unresolved.
bool ReadInstancesDetached(StateReader& in, std::vector<CInstance*>* out);

}  // namespace Rollback
