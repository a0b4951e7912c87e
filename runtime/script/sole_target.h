// The one instance that both the checked read and the checked write of a target
// number reach, when there is exactly one: an instance id that is not missing,
// or an object whose list holds one instance, live, while the deferred sets
// (changed object, pending) are empty. Null for anything else (-1, -3, noone,
// several instances, none): the caller then takes the checked paths, which
// also report what is missing.
//
// The cache keeps the object's instance while no instance list and no deferred
// set changes (both count as edits), so code that reads the same target in a
// loop looks the object up once; the instance's liveness is read every time.
#pragma once

#include <cstdint>

#include "runtime/value/instance_lists.h"
#include "runtime/value/object_def.h"

struct SoleTargetCache {
  uint64_t edits = ~uint64_t(0);
  int32_t target = -4;
  CInstance* instance = nullptr;
};

// The answer for anything but a kept object target: the lookup, filling the cache.
CInstance* Variable_SoleTargetInstanceMiss(int32_t target, SoleTargetCache* cache);

// Inline, the kept answer for the same object target with no edit since: the
// liveness read alone (the loops of the game's code ask thousands of times a frame).
inline CInstance* Variable_SoleTargetInstance(int32_t target, SoleTargetCache* cache) {
  if (cache->target == target && cache->edits == g_InstanceListEdits && target >= 0 && target < 100000) {
    CInstance* instance = cache->instance;
    return instance != nullptr && Instance_IsLive(instance->i_flags) ? instance : nullptr;
  }
  return Variable_SoleTargetInstanceMiss(target, cache);
}
