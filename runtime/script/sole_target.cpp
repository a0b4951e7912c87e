#include "runtime/script/sole_target.h"

namespace {

bool IsLive(const CInstance* instance) { return instance != nullptr && Instance_IsLive(instance->i_flags); }

}  // namespace

CInstance* Variable_SoleTargetInstanceMiss(int32_t target, SoleTargetCache* cache) {
  if (target >= 100000) {
    // By id the checked paths reach any instance not destroyed (deactivated too).
    CInstance* instance = Instance_FindById(target);
    const uint32_t gone = INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT;
    return instance != nullptr && (instance->i_flags & gone) == 0 ? instance : nullptr;
  }
  if (target < 0) return nullptr;
  // The instance stays in the object's list, and so in memory, until an edit.
  if (cache->edits != g_InstanceListEdits || cache->target != target) {
    const CObjectDef* object = Object_Get(target);
    const bool deferredEmpty = Run_GetChangedObjectInstance(0) == nullptr && Run_GetPendingInstance(0) == nullptr;
    cache->edits = g_InstanceListEdits;
    cache->target = target;
    cache->instance = object != nullptr && object->m_allInstances.count == 1 && deferredEmpty
                          ? object->m_allInstances.head->instance
                          : nullptr;
  }
  return IsLive(cache->instance) ? cache->instance : nullptr;
}
