/*
 * Walks the candidates of a target as a small state machine kept wholly in the iterator. Init
 * picks the source and the starting phase, Current settles on a candidate and Next steps past it.
 * Current also moves the cursor: in the later phases of an object target it skips entries that
 * don't match and enters the next phase when one runs out.
 */
#include "runtime/value/instance_iteration.h"

#include "runtime/value/instance_lists.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {
enum : int32_t { kSingle = -1, kAll = -2 };
}  // namespace

// A null instance or an unknown object index gives false.
bool Instance_MatchesObject(CInstance* instance, int32_t objectIndex) {
  if (instance == nullptr || !Object_Exists(objectIndex)) return false;
  return Object_IsOrDescendsFrom(Instance_GetObjectIndex(instance), objectIndex);
}

void WithIterator::Init(WithIterator* it, int32_t target, CInstance* self, CInstance* other,
                        bool includeDeactivated) {
  *it = WithIterator{};
  it->target = target;
  it->includeDeactivated = includeDeactivated;
  // With single still null this is an empty sequence, which is what target -3 gets when no room is
  // running.
  it->state = kSingle;
  switch (target) {
    case -5:
      it->single = g_GlobalObject;
      return;
    case -2:
      it->single = Instance_AsObject(other);
      return;
    case -1:
      it->single = Instance_AsObject(self);
      return;
    case -3:
      // Without a room there is nothing to visit.
      if (g_RunRoom != nullptr) it->state = kAll;
      return;
    default:
      break;
  }
  // Values from 100000 up are instance ids, lower ones object indexes; an id that isn't found
  // leaves single null, so the walk ends at once.
  if (target >= 100000) {
    it->single = Instance_AsObject(Instance_FindById(target));
    return;
  }
  it->state = 0;
  it->object = Object_Get(target);
  it->node = it->object != nullptr ? it->object->m_allInstances.head : nullptr;
  // Phase 0 is kept only while node holds an instance, because Current dereferences it unchecked.
  if (it->node == nullptr || it->node->instance == nullptr) {
    it->state = 1;
    it->index = 0;
  }
}

QkObjectBase* WithIterator::Current(WithIterator* it) {
  switch (it->state) {
    case kSingle:
      return it->single;
    case kAll:
      return Instance_AsObject(Room_GetActiveInstance(it->allPosition));
    case 0:
      return Instance_AsObject(it->node->instance);
    default:
      break;
  }
  // Plain ifs rather than cases, so one call can fall through several phases: with both deferred
  // sets empty, state 1 reaches 3 here.
  if (it->state == 1) {
    for (; CInstance* instance = Run_GetChangedObjectInstance(it->index); ++it->index) {
      if (Instance_MatchesObject(instance, it->target)) return Instance_AsObject(instance);
    }
    it->state = 2;
    it->index = 0;
  }
  if (it->state == 2) {
    for (; CInstance* instance = ActivationChangeSet_At(it->index); ++it->index) {
      if ((Instance_GetFlags(instance) & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0 &&
          Instance_MatchesObject(instance, it->target)) {
        return Instance_AsObject(instance);
      }
    }
    it->state = 3;
    it->index = 0;
    it->deactivatedPosition = 0;
  }
  if (!it->includeDeactivated || g_RunRoom == nullptr) return nullptr;
  for (; CInstance* instance = Room_GetDeactivatedInstance(it->deactivatedPosition); ++it->deactivatedPosition) {
    if (Instance_MatchesObject(instance, it->target)) return Instance_AsObject(instance);
  }
  return nullptr;
}

void WithIterator::Next(WithIterator* it) {
  switch (it->state) {
    case kSingle:
      // Makes the following Current return null, ending the loop after one candidate.
      it->single = nullptr;
      break;
    case kAll:
      ++it->allPosition;
      break;
    case 0:
      // The link is read only now, after the loop body has run, so the current node must still be
      // valid.
      it->node = it->node->next;
      if (it->node == nullptr || it->node->instance == nullptr) {
        it->state = 1;
        it->index = 0;
      }
      break;
    case 1:
      // Index rests on the entry Current returned; a match at 2 resumes the search at 3.
      if (Run_GetChangedObjectInstance(it->index) != nullptr) {
        ++it->index;
      } else {
        it->state = 2;
        it->index = 0;
      }
      break;
    case 2:
      if (ActivationChangeSet_At(it->index) != nullptr) {
        ++it->index;
      } else {
        it->state = 3;
        it->index = 0;
      }
      break;
    case 3:
      ++it->deactivatedPosition;
      break;
    default:
      break;
  }
}
