/*
 * Ties the audio structs to the collector: construction registers the struct before its class is
 * set up, and death releases its library objects before its memory.
 */
#include "runtime/audio/structs/audio_script_struct.h"

#include "runtime/value/gc.h"

AudioScriptStruct::AudioScriptStruct(int32_t slotCount, int32_t objectKind, QkObjectBase** prototypeHolder,
                                     const char* className, const char* prototypeName,
                                     const ClassPropertyRow* members, int memberCount)
    : QkObjectBase(slotCount, VALUE_UNSET) {
  m_objectKind = objectKind;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  // Registered but held by nobody yet: the prototype is made under this owner.
  const GCOwnerScope owner(this);
  SetupClass(this, prototypeHolder, className, prototypeName, members, memberCount);
}

void AudioScriptStruct::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void AudioScriptStruct::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

// The release is a pure virtual, so it must run while the derived struct is still whole; the base
// destructor would be too late.
void AudioScriptStruct::ClearWeakRefs() {
  ReleaseLibraryObjects();
  QkObjectBase::ClearWeakRefs();
}
