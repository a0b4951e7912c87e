/*
 * Ties a callable's lifetime to a proxy that the collector treats as a root until it is released.
 */
#include "runtime/timesource/time_source_proxy.h"

#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

TSCallback_GCProxy::TSCallback_GCProxy(QkObjectBase* callable) : QkObjectBase(0, VALUE_UNSET), m_callable(callable) {
  m_objectKind = 7;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  // Needs both the table slot and the generation assigned above.
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  GC_WriteBarrier(this, callable);
  GCRootContainer_Add(this);
}

TSCallback_GCProxy::~TSCallback_GCProxy() {
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

bool TSCallback_GCProxy::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  // Without this the callable could be collected while the proxy still points to it.
  if (m_callable != nullptr) GC_QueueMark(m_callable, false);
  return true;
}

void TSCallback_GCProxy::Free(bool keepMap) {
  FreeVariables(this, keepMap, nullptr);
  // Requires a heap-allocated proxy; nothing may touch it afterwards.
  delete this;
}

void TSCallback_GCProxy::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

void TSCallback_GCProxy::Release() { GCRootContainer_Remove(this); }
