// The "animations" section of a skeleton file: per animation its bone, slot,
// event and draw-order timelines, checked against the bones, slots and events
// already read.
#pragma once

#include <json-c/json.h>

#include "runtime/skeleton/kit/skel_data.h"
#include "runtime/skeleton/kit/skel_json_values.h"

namespace skel {

bool ReadAnimations(JsonReadContext& cx, json_object* root, SkeletonData* data);

}  // namespace skel
