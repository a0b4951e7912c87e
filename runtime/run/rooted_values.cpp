/*
 * Registers a proxy with the collector that holds pointers to a record's fields, not copies, so
 * marking sees whatever values the fields have at that moment. The record must therefore call
 * Detach before its fields go away; from then on marking skips the nulled pointers.
 */
#include "runtime/run/rooted_values.h"

#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

RootedValues::RootedValues(RValue* const (&values)[kCount], RootedValues** backLink)
    : QkObjectBase(0, VALUE_UNSET), m_backLink(backLink) {
  for (int i = 0; i < kCount; ++i) m_values[i] = values[i];
  m_objectKind = 7;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  // Needs the slot that GCObjectTable_Add returned above.
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  GCRootContainer_Add(this);
}

RootedValues::~RootedValues() {
  // Already null after Detach or ClearWeakRefs, so a record that was let go is not written to.
  if (m_backLink != nullptr) *m_backLink = nullptr;
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

bool RootedValues::Mark(uint32_t* markBits, int32_t bitCount) {
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  for (RValue* v : m_values) {
    if (v != nullptr) GC_MarkValue(v, this);
  }
  return true;
}

// Reached with a record only when the roots went first (shutdown): the record
// must then forget the proxy the same collection frees.
void RootedValues::ClearWeakRefs() {
  if (m_backLink != nullptr) *m_backLink = nullptr;
  m_backLink = nullptr;
  for (RValue*& v : m_values) v = nullptr;
  QkObjectBase::ClearWeakRefs();
}

void RootedValues::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void RootedValues::FreeDeferred(bool keepMap, GCDeferredList* list) {
  // Unlike Free, this leaves a back link that is still set for the destructor to clear.
  FreeVariables(this, keepMap, list);
  delete this;
}

void RootedValues::Detach() {
  m_backLink = nullptr;
  for (RValue*& v : m_values) v = nullptr;
  GCRootContainer_Remove(this);
}
