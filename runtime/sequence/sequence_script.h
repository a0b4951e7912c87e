// What scripts hold of sequence objects: a collected struct of its own class
// that stands for one native sequence object (a sequence, an instance, a track,
// a keyframe, a key, a curve, a channel or a point). A native object has at most
// one struct at a time, so two reads of the same object compare equal. The two
// forget each other when either goes: a native object deleted first leaves its
// struct empty (its members then read as nothing and its builtins refuse it); a
// struct the collector finds dead lets go of its object, deleting it when the
// struct owned it (objects made by script and not placed in any sequence).
//
// Main thread only; the collector's release of the native side happens in
// ClearWeakRefs, which runs on the main thread.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

class CSequenceBaseClass;

// Object kinds of the structs. Sequences take their own number: 8 is the
// data-structure proxies' (the collector marks that kind in slices).
constexpr int32_t kObjectKindSequenceScript = 24;

class SequenceScriptObject : public QkObjectBase {
 public:
  ~SequenceScriptObject() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;
  void ClearWeakRefs() override;

  CSequenceBaseClass* Native() const { return m_native; }
  // The native object no longer belongs to the struct (it was placed somewhere).
  void Disown() {
    m_owned = false;
    Root();
  }
  // It belongs to the struct again (taken out of its container).
  void Own() {
    m_owned = true;
    Unroot();
  }
  bool Owns() const { return m_owned; }

 private:
  SequenceScriptObject(CSequenceBaseClass* native, bool owned);
  friend QkObjectBase* SequenceScript_Wrap(CSequenceBaseClass* object, bool owned);
  friend void SequenceScript_NativeGone(CSequenceBaseClass* object);

  void LetGo();
  void Root();
  void Unroot();

  CSequenceBaseClass* m_native;
  bool m_owned;
  bool m_rooted = false;
};

// The struct of a native object, made on first use. `owned`: a new object made
// by script that nothing else holds; the struct deletes it when it dies.
QkObjectBase* SequenceScript_Wrap(CSequenceBaseClass* object, bool owned = false);
// Stores the struct of the object (or undefined for null) in `out`.
void SequenceScript_SetValue(RValue* out, CSequenceBaseClass* object, bool owned = false);
// The live native object a value's struct stands for when its kind is
// `seqKind` (a sequence-object kind); null otherwise.
CSequenceBaseClass* SequenceScript_Native(const RValue* value, int32_t seqKind);
// True when the value is a struct of the sequence classes (live or not).
bool SequenceScript_IsStruct(const RValue* value);
// Ownership moves when scripts place objects into sequences and take them out:
// whether the object is held only by its struct (made by script, not placed);
bool SequenceScript_IsFree(const CSequenceBaseClass* object);
// the object was placed: its container owns it now;
void SequenceScript_Placed(CSequenceBaseClass* object);
// the object left its container: unless something still holds it, its struct
// owns it again (the collector frees both when scripts no longer reach the
// struct), or (with no struct, so nothing can reach it) it is deleted.
void SequenceScript_Dropped(CSequenceBaseClass* object);
// Shared references (points in channels, channels in curves, keyframes in
// stores, keys in keyframes, and whatever a playing instance reaches): each
// place that lists the object holds it once; when the last lets go it is
// dropped as above.
void SequenceScript_Hold(CSequenceBaseClass* object);
void SequenceScript_Release(CSequenceBaseClass* object);
// Tears an object down now (the tables emptied at game end, a sequence
// destroyed while the collector is off): its struct, and the structs of what
// it drops in going, are left empty; only what something still holds stays,
// until the last holder lets go.
void SequenceScript_Discard(CSequenceBaseClass* object);
// Holds an object for a scope: script code that runs meanwhile may take it out
// of its container.
class SequenceScriptHold {
 public:
  explicit SequenceScriptHold(CSequenceBaseClass* object) : m_object(object) { SequenceScript_Hold(object); }
  ~SequenceScriptHold() { SequenceScript_Release(m_object); }
  SequenceScriptHold(const SequenceScriptHold&) = delete;
  SequenceScriptHold& operator=(const SequenceScriptHold&) = delete;

 private:
  CSequenceBaseClass* m_object;
};
// Called by a native object's destructor.
void SequenceScript_NativeGone(CSequenceBaseClass* object);
// Each game makes the classes afresh (member ids are the new game's).
void SequenceScript_ResetClasses();
