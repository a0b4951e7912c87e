// One instance in a saved state: flags, object, drawing and motion fields, the
// bounding box, alarms, the path and timeline, and the instance's own variables
// by name. The id, layer, physics body, skeleton and sequence are not saved.
// Reading into a running instance keeps its on-layer flag and any variable the
// record lacks; damaged records are refused through the reader's error.
#pragma once

#include <cstdint>

#include "runtime/rollback/state/state_bytes.h"
#include "runtime/rollback/state/value_codec.h"

class CInstance;

namespace Rollback {

// Rollback-managed instance, and one destroyed but kept for rollback.
constexpr uint32_t kInstanceManaged = 0x200000;
constexpr uint32_t kInstanceDestroyedKept = 0x100000;

bool WriteInstanceRecord(StateWriter& out, ValueWriter& values, CInstance* instance);
// isNew: the instance was made for this record and takes the saved object
// (refused when the game has no such object); detached: it joins no object list.
bool ReadInstanceRecord(StateReader& in, ValueReader& values, CInstance* instance, bool isNew, bool detached = false);

}  // namespace Rollback
