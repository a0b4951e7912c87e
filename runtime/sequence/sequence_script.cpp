#include "runtime/sequence/sequence_script.h"

#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_handlers.h"
#include "runtime/sequence/sequence_object.h"
#include "runtime/sequence/sequence_script_members.h"
#include "runtime/sequence/track_keys.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

namespace {

QkObjectBase* g_Prototypes[kSeqClassCount] = {};

// The object kind a struct reports for a native kind.
int32_t StructKind(int32_t seqKind) { return seqKind == kSeqKindSequence ? kObjectKindSequenceScript : seqKind; }

}  // namespace

SequenceScriptObject::SequenceScriptObject(CSequenceBaseClass* native, bool owned)
    : QkObjectBase(0, VALUE_UNSET), m_native(native), m_owned(owned) {
  m_objectKind = StructKind(native->kind);
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  const SequenceScriptClass& c = SequenceScript_ClassOf(native);
  // Registered but held by nobody yet: the prototype is made under this owner.
  {
    const GCOwnerScope owner(this);
    SetupClass(this, &g_Prototypes[c.id], c.name, c.prototypeName, c.members, c.memberCount);
    if (native->kind == kSeqKindSequence) SequenceHandlers_AddMembers(static_cast<CSequence*>(native), this);
    if (native->kind == kSeqKindKeyData && static_cast<CTrackKeyBase*>(native)->type == kKeyMoment)
      SequenceHandlers_AddMomentMember(static_cast<CMomentEventKey*>(native), this);
  }
  // Held for as long as its object lives elsewhere: what scripts store in its
  // members stays with the object.
  if (!owned) Root();
}

void SequenceScriptObject::Root() {
  if (m_rooted) return;
  m_rooted = true;
  GCRootContainer_Add(this);
}

void SequenceScriptObject::Unroot() {
  if (!m_rooted) return;
  m_rooted = false;
  GCRootContainer_Remove(this);
}

SequenceScriptObject::~SequenceScriptObject() {
  // One the collector did not sweep (a test's own, or one never stored).
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

void SequenceScriptObject::LetGo() {
  CSequenceBaseClass* native = m_native;
  if (native == nullptr) return;
  m_native = nullptr;
  native->scriptObject = nullptr;
  if (m_owned) delete native;
}

void SequenceScriptObject::ClearWeakRefs() {
  LetGo();
  QkObjectBase::ClearWeakRefs();
}

void SequenceScriptObject::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void SequenceScriptObject::FreeDeferred(bool keepMap, GCDeferredList* list) {
  // The native side went in ClearWeakRefs, on the main thread.
  FreeVariables(this, keepMap, list);
  delete this;
}

QkObjectBase* SequenceScript_Wrap(CSequenceBaseClass* object, bool owned) {
  if (object == nullptr) return nullptr;
  if (object->scriptObject == nullptr) object->scriptObject = new SequenceScriptObject(object, owned);
  return object->scriptObject;
}

void SequenceScript_SetValue(RValue* out, CSequenceBaseClass* object, bool owned) {
  if (RValue_HoldsRef(out)) RValue_Free(out);
  QkObjectBase* s = SequenceScript_Wrap(object, owned);
  if (s == nullptr) {
    RValue_SetUndefined(out);
    return;
  }
  out->obj = s;
  out->flags = 0;
  out->kind = VALUE_OBJECT;
}

bool SequenceScript_IsStruct(const RValue* value) {
  return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr &&
         dynamic_cast<const SequenceScriptObject*>(value->obj) != nullptr;
}

CSequenceBaseClass* SequenceScript_Native(const RValue* value, int32_t seqKind) {
  if (!SequenceScript_IsStruct(value)) return nullptr;
  CSequenceBaseClass* native = static_cast<const SequenceScriptObject*>(value->obj)->Native();
  return native != nullptr && native->kind == seqKind ? native : nullptr;
}

void SequenceScript_NativeGone(CSequenceBaseClass* object) {
  SequenceScriptObject* s = object->scriptObject;
  object->scriptObject = nullptr;
  if (s == nullptr) return;
  s->m_native = nullptr;
  s->m_owned = false;
  // Now only scripts hold it.
  s->Unroot();
}

bool SequenceScript_IsFree(const CSequenceBaseClass* object) {
  return object != nullptr && object->holders == 0 && object->scriptObject != nullptr &&
         object->scriptObject->Owns();
}

void SequenceScript_Placed(CSequenceBaseClass* object) {
  if (object != nullptr && object->scriptObject != nullptr) object->scriptObject->Disown();
}

namespace {
// Set while SequenceScript_Discard deletes: what goes with the object leaves
// its struct empty too.
int s_discarding = 0;
}  // namespace

void SequenceScript_Dropped(CSequenceBaseClass* object) {
  if (object == nullptr) return;
  if (s_discarding > 0 && object->scriptObject != nullptr) SequenceScript_NativeGone(object);
  // A list, a table or a playing instance still holds it: the last to let go drops it.
  if (object->holders > 0 || object->Contained()) return;
  if (object->scriptObject != nullptr)
    object->scriptObject->Own();
  else
    delete object;
}

void SequenceScript_Discard(CSequenceBaseClass* object) {
  if (object == nullptr) return;
  ++s_discarding;
  struct Done {
    ~Done() { --s_discarding; }
  } done;
  SequenceScript_Dropped(object);
}

void SequenceScript_Hold(CSequenceBaseClass* object) {
  if (object == nullptr) return;
  ++object->holders;
  SequenceScript_Placed(object);
}

void SequenceScript_Release(CSequenceBaseClass* object) {
  if (object == nullptr || (object->holders > 0 && --object->holders > 0)) return;
  SequenceScript_Dropped(object);
}

void SequenceScript_ResetClasses() {
  for (QkObjectBase*& p : g_Prototypes) p = nullptr;
}
