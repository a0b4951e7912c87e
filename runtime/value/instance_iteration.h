// WithIterator: turns a target (self, other, all, the global object, an object
// index or an instance id) into a sequence of candidate instances. It yields
// candidates only; each caller applies its own tests on the instance flags.
//
//   WithIterator it;
//   WithIterator::Init(&it, target, self, other, false);
//   for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) ...
//
// An object target yields the object's instance list (descendants included) in
// list order, then instances changed into the object this frame in the order of
// the changes, then re-activated ones in the activation-change set's order, then
// (when asked) the room's deactivated instances in room order. Target -3 yields
// the room's active list in room order.
#pragma once

#include <cstdint>

class CInstance;
class CObjectDef;
class QkObjectBase;
struct ObjectInstanceNode;

struct WithIterator {
  ObjectInstanceNode* node;     // current node of the object's all-instances list
  int32_t allPosition;          // position in the room's active list (target -3)
  int32_t deactivatedPosition;  // position in the room's deactivated list (phase 3)
  CObjectDef* object;           // the target object, null when unknown
  QkObjectBase* single;         // the only candidate of single targets
  int32_t target;
  int32_t state;  // -1 single, -2 all instances, 0 to 3 the phases of an object target
  int32_t index;  // position within phase 1 or 2
  bool includeDeactivated;

  static void Init(WithIterator* it, int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
  static QkObjectBase* Current(WithIterator* it);
  static void Next(WithIterator* it);
};

// True when the instance's object is the target object or descends from it.
bool Instance_MatchesObject(CInstance* instance, int32_t objectIndex);
