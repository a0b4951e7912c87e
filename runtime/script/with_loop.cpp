/*
 * Turns a with target into a list of instances and hands them out one at a time. Code_WithBegin
 * saves self and other, then chooses a collector by the target's kind and number. A collector
 * makes the last instance it found self at once and stores the others in the state behind a null
 * end marker, with the cursor past the end. Code_WithNext moves the cursor down towards entry 0,
 * so instances are visited in reverse order of collection. Code_WithEnd has to close the loop,
 * since it frees the list and puts self and other back.
 */
#include "runtime/script/with_loop.h"

#include "runtime/platform/memory_manager.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gather_list.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/object_def.h"

namespace {

bool IsActive(CInstance* instance) { return instance != nullptr && Instance_FlagsActive(Instance_GetFlags(instance)); }

CInstance** AllocTargets(int32_t count) {
  return static_cast<CInstance**>(MemoryManager::Alloc(sizeof(CInstance*) * size_t(count), __FILE__, __LINE__, true));
}

// One target: a list holding only the end marker, so the body runs once.
int Single(WithLoopState* state, CInstance** self, CInstance** other, CInstance* target) {
  state->targets = AllocTargets(1);
  if (state->targets == nullptr) return 0;
  // Code_WithNext steps down to entry 0, reads the null there and ends the loop after this one
  // target.
  state->cursor = state->targets + 1;
  *other = state->savedSelf;
  *self = target;
  return 1;
}

int AllInstances(WithLoopState* state, CInstance** self, CInstance** other) {
  if (g_RunRoom == nullptr) return -1;
  int32_t count = 0;
  // This pass only sizes the array; the second applies the same test, so it fills exactly count
  // entries.
  for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) {
    if (IsActive(instance)) ++count;
  }
  if (count == 0) return 0;
  CInstance** list = AllocTargets(count);
  if (list == nullptr) return 0;
  // {null, first, ..., second to last}; the last becomes self.
  CInstance* previous = nullptr;
  int32_t filled = 0;
  for (int32_t i = 0; CInstance* instance = Room_GetActiveInstance(i); ++i) {
    if (!IsActive(instance)) continue;
    // Storing the previous instance shifts the list by one: for A, B, C it becomes {null, A, B}
    // with C as self, and the later steps give B, then A.
    list[filled++] = previous;
    previous = instance;
  }
  state->targets = list;
  state->cursor = list + count;
  *other = state->savedSelf;
  *self = previous;
  return count;
}

void GatherFrom(CInstance* instance, int32_t objectIndex, bool testDescent) {
  CInstance* real = Instance_Cast(Instance_AsObject(instance));
  if (real == nullptr || !IsActive(real)) return;
  // An object's own list needs no test, but the changed and pending lists are not fetched by
  // object, so their instances must match objectIndex.
  if (testDescent && !Instance_MatchesObject(real, objectIndex)) return;
  GatherList_Append(real);
}

int ObjectInstances(WithLoopState* state, CInstance** self, CInstance** other, int32_t objectIndex) {
  CObjectDef* object = Object_Get(objectIndex);
  if (object == nullptr) return 0;
  GatherList_Clear();
  for (ObjectInstanceNode* n = object->m_allInstances.head; n != nullptr; n = n->next) {
    GatherFrom(n->instance, objectIndex, false);
  }
  for (int32_t i = 0; CInstance* instance = Run_GetChangedObjectInstance(i); ++i) GatherFrom(instance, objectIndex, true);
  for (int32_t i = 0; CInstance* instance = Run_GetPendingInstance(i); ++i) GatherFrom(instance, objectIndex, true);
  const int32_t count = GatherList_Count();
  if (count == 0) return 0;
  CInstance** list = AllocTargets(count);
  if (list == nullptr) {
    // The gather list is shared between loops, so it is emptied here because the drain below is
    // not reached.
    GatherList_Clear();
    return 0;
  }
  CInstance* previous = nullptr;
  int32_t filled = 0;
  GatherList_Drain([&](CInstance* instance) {
    list[filled++] = previous;
    previous = instance;
  });
  state->targets = list;
  state->cursor = list + count;
  *other = state->savedSelf;
  *self = previous;
  return count;
}

}  // namespace

int Code_WithBegin(WithLoopState* state, CInstance** self, CInstance** other, const RValue* target) {
  // Saved before any return, because Code_WithEnd restores from these fields even after a result
  // of 0 or -1.
  state->savedSelf = *self;
  state->savedOther = *other;
  state->targets = nullptr;
  state->cursor = nullptr;

  switch (RValue_Kind(target)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      break;
    case VALUE_OBJECT:
      if (target->obj == nullptr) return -1;
      return Single(state, self, other, Instance_FromObject(target->obj));
    case VALUE_UNDEFINED:
      return -1;
    default:
      Code_Error("invalid with reference");
      return -1;
  }

  const int32_t n = RValue_ToInt32(target);
  switch (n) {
    case -1:
    case -6:
      return Single(state, self, other, state->savedSelf);
    case -2:
      // This swaps the pair: with self A and other B, the body runs with self B and other A.
      return Single(state, self, other, state->savedOther);
    case -3:
      return AllInstances(state, self, other);
    case -4:
    case -5:
    case -7:
    case -9:
      return -1;
    default:
      break;
  }
  if (n < 0) return 0;
  // Numbers below 100000 are object indices and the rest instance ids: 99999 looks up an object,
  // 100000 a single instance.
  if (n < 100000) return ObjectInstances(state, self, other, n);
  CInstance* instance = Instance_FindById(n);
  if (!IsActive(instance)) return 0;
  return Single(state, self, other, instance);
}

bool Code_WithNext(WithLoopState* state, CInstance** self) {
  // A spent list stays on its end marker.
  if (state->targets == nullptr || state->cursor <= state->targets) return false;
  --state->cursor;
  // The cursor now equals targets, so further calls stop at the test above; self keeps the last
  // target until Code_WithEnd.
  if (*state->cursor == nullptr) return false;
  *self = *state->cursor;
  return true;
}

void Code_WithEnd(WithLoopState* state, CInstance** self, CInstance** other) {
  MemoryManager::Free(state->targets);
  state->targets = nullptr;
  state->cursor = nullptr;
  *self = state->savedSelf;
  *other = state->savedOther;
}
