// Weak references (object kind 6): point at an object without keeping it alive;
// the target clears them when it dies. Script code sees a struct of class
// "WeakRef" whose member "ref" reads the target, or undefined once cleared.
#pragma once

#include "runtime/value/qk_object.h"

class CWeakRef : public QkObjectBase {
 public:
  CWeakRef();
  // Deleted directly (not through the collector): leaves its target's list and the table.
  ~CWeakRef() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;
  void ClearWeakRefs() override;

  // Leaves the old target's list when the target changes; the caller adds this to
  // the new target's list (QkObjectBase::AddWeakRef).
  void SetTarget(QkObjectBase* target);

  QkObjectBase* m_target;
};

// A weak reference to target (null for none), already in the target's list.
CWeakRef* WeakRef_Create(QkObjectBase* target);
