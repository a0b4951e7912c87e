// The base of the audio structs: a collected script object of its own kind and
// class that owns library objects. They are released when the collector finds
// the struct dead, in ClearWeakRefs, which always runs on the main thread (the
// memory itself may be freed later on the collector's thread), or when the
// struct is deleted directly.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

class AudioScriptStruct : public QkObjectBase {
 public:
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;
  void ClearWeakRefs() override;

 protected:
  // Registered with the collector and given its class (the prototype made once).
  AudioScriptStruct(int32_t slotCount, int32_t objectKind, QkObjectBase** prototypeHolder, const char* className,
                    const char* prototypeName, const ClassPropertyRow* members, int memberCount);
  // Releases what the struct owns in the library; called at most once with
  // effect, by the struct's death (subclasses also call it from their destructors).
  virtual void ReleaseLibraryObjects() = 0;
};
