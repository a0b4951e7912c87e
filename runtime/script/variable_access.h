// Reading and writing variables by id for compiled code, the interpreter and
// builtins. A target is a kind-6 value (the object itself) or a target number:
// -1 self, -2 other, -3 all, -4 noone, -5 global, 0 .. 99999 an object's
// instances, 100000 and above an instance id. The array index INT_MIN means the
// whole value. Slot storage is the objects' variable maps; element access is
// RValue_GetIndexed / RValue_SetIndexed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/rollback/rollback_flags.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/slot_cache.h"
#include "runtime/value/rvalue.h"

class CInstance;

// Failure state of the last read (cleared when a read starts): an array index
// outside its array (set by the array access, with the index and the bound) and
// a target number that found no instance.
extern bool g_VariableIndexOutOfRange;
extern int32_t g_VariableOutOfRangeIndex;
extern int32_t g_VariableOutOfRangeBound;
extern bool g_VariableNoInstance;
// The object whose slot is being read: the write-barrier container of arrays
// that a read creates or copies (the global object when null).
extern QkObjectBase* g_VariableCurrentOwner;

// The global object: every global variable is one of its slots. Created during
// game-data loading with max(name capacity, global name count) slots.
extern QkObjectBase* g_GlobalObject;
void Variable_CreateGlobalObject(int32_t slotCount);

// The target number of a target value: reals truncated, int32 and refs their
// low 32 bits, anything else through RValue_ToInt32.
int32_t Variable_TargetNumber(const RValue* target);

// Reads target.variable[index] into out; failures are reported (Code_Error).
bool Variable_GetValue(RValue* target, int32_t id, int32_t index, RValue* out, bool prepareForWrite, bool grow);
bool Variable_GetValueById(int32_t target, int32_t id, int32_t index, RValue* out, bool prepareForWrite,
                           bool grow);
// The interpreter's read: no report, the no-instance flag on failure.
bool Variable_GetValueByIdQuiet(int32_t target, int32_t id, int32_t index, RValue* out, bool prepareForWrite,
                                bool grow);
// The read by target number that reports its failure ("Variable Index [%d] out
// of range [%d] - ...", "Unable to find any instance for object index ...",
// "Variable Get %d (%d, %d)").
bool Variable_GetByIdChecked(int32_t target, int32_t id, int32_t index, RValue* out);
// A read with -1 and -2 resolved to self's and other's ids.
bool Variable_GetValueSelfOther(RValue* target, int32_t id, int32_t index, RValue* out, CInstance* self,
                                CInstance* other);
// One object's variable: instance builtins, own slot, prototype chain, the
// running code's static struct.
bool Variable_GetFromObject(QkObjectBase* object, int32_t id, int32_t index, RValue* out, bool prepareForWrite,
                            bool grow);
// The first live instance of an object (its list, then the changed-object list
// and the pending-instance set).
bool Variable_GetFromFirstInstance(int32_t objectIndex, int32_t id, int32_t index, RValue* out,
                                   bool prepareForWrite, bool grow);

// Script-variable writes straight into slots; no report.
bool Variable_SetValue(RValue* target, int32_t id, int32_t index, RValue* value);
bool Variable_SetValueById(int32_t target, int32_t id, int32_t index, RValue* value);
// Writes through Variable_SetOnObject that report missing instances.
bool Variable_SetValueChecked(RValue* target, int32_t id, int32_t index, RValue* value);
bool Variable_SetValueByIdChecked(int32_t target, int32_t id, int32_t index, RValue* value);
// One object's variable: rollback-managed checks, instance builtin setters,
// own slot or an inherited "Property".
bool Variable_SetOnObject(QkObjectBase* object, int32_t id, int32_t index, RValue* value);
// True when writes to the object pass the rollback-managed checks first.
inline bool Variable_WritesAreChecked(const QkObjectBase* object) {
  return g_RollbackManagedChecks && object != nullptr && object->m_objectKind == OBJECT_KIND_INSTANCE;
}
// While managed objects are read-only, why; null otherwise.
const char* Variable_ReadOnlyReason();

// One instance for a target number, or null after a report.
CInstance* Instance_Resolve(int32_t target);

// Global variables (interpreter, snapshot, variable_global_set).
bool Variable_GetGlobal(int32_t id, int32_t index, RValue* out, bool prepareForWrite, bool grow);
void Variable_SetGlobal(int32_t id, int32_t index, RValue* value);

// A printable name of the target for interpreter messages.
const char* Variable_GetTargetName(CInstance* self, CInstance* other, int32_t target, int32_t id);

// The global-variable flags: one byte per script-variable index.
bool Variable_IsMarkedGlobal(int32_t id);
// The flag bytes as a whole (the saved game writes them and puts them back;
// a count of 0 frees them).
const uint8_t* Variable_GlobalFlagBytes(int32_t* count);
void Variable_SetGlobalFlagBytes(const uint8_t* bytes, int32_t count);
void Variable_Global_Init();
void Variable_Global_Free();

// ---- Fast paths of compiled code ----------------------------------------------
//
// The whole-value read and write of an object's own slot when neither side holds
// a reference (numbers, booleans, int32/int64, refs of kind 15): a copy of 16
// bytes, with exactly the result of the full path. Anything else (a missing or
// inherited member, an instance builtin, a property, arrays, strings, structs,
// undefined, a rollback-managed instance) takes the full path.

// The plain copy of the fast paths, as two 8-byte words: compiled code writes a
// local's number alone (8 bytes) just before storing the local, and a 16-byte
// load of it would wait for that store to reach the cache instead of taking the
// value from the store buffer.
inline void Variable_CopyPlain(RValue* dst, const RValue* src) {
  uint64_t words[2];
  std::memcpy(words, src, sizeof words);
  asm("" : "+r"(words[0]), "+r"(words[1]));  // keeps the two words apart
  std::memcpy(dst, words, sizeof words);
}

// Plain-memory copy between these two kinds gives what RValue_Assign gives.
inline bool Variable_PlainCopy(uint32_t fromKind, uint32_t toKind) {
  return !RValue_KindHoldsRef(fromKind) && !RValue_KindHoldsRef(toKind) && (fromKind & KIND_MASK) != VALUE_UNDEFINED;
}
// An id that never names an instance builtin on this object.
inline bool Variable_IsScriptIdOn(const QkObjectBase* object, int32_t id) {
  return id > kBuiltinVariableIdLast || id < 0 || id >= g_InstanceVariableCount ||
         object->m_objectKind != OBJECT_KIND_INSTANCE;
}

// The own slot of a variable from the reference's cache: only an instance
// whose layout the reference last resolved, for the same id, with the slot
// cached; null otherwise. The cache holds script ids only, so a hit needs no
// builtin check.
inline RValue* Variable_CachedOwnSlot(QkObjectBase* object, const VariableRef& ref) {
  if (object->m_objectKind != OBJECT_KIND_INSTANCE) return nullptr;
  const SlotCache* cache = SlotCache_OfInstance(object);
  // The id and the position side by side, read as one word: the key of the
  // id with this layout, and the position.
  uint64_t idAndPosition;
  std::memcpy(&idAndPosition, reinterpret_cast<const char*>(&ref) + offsetof(VariableRef, id), 8);
  if ((idAndPosition << 32 | cache->layout) != ref.cacheKey) return nullptr;
  return SlotCache_At(object, int32_t(idAndPosition >> 32));
}
// The own slot of a script variable (the caller checked the id is one):
// exactly FindSlot(id), filling the instance's and the reference's caches.
RValue* Variable_FindOwnSlot(QkObjectBase* object, const VariableRef& ref);
// The own slot a whole-value access may copy: a struct's straight from its map
// (kept inline, it is the struct fast path), an instance's through the caches.
inline RValue* Variable_OwnSlotOf(QkObjectBase* object, const VariableRef& ref) {
  if (object->m_objectKind != OBJECT_KIND_INSTANCE) return object->FindSlot(ref.id);
  RValue* slot = Variable_CachedOwnSlot(object, ref);
  if (slot == nullptr && Variable_IsScriptIdOn(object, ref.id)) slot = Variable_FindOwnSlot(object, ref);
  return slot;
}

// The own slot a compound assignment may update in place: as above, for an
// object that is there and whose writes are not checked by rollback (managed
// instances validate every write on the full path).
inline RValue* Variable_UpdatableOwnSlot(QkObjectBase* object, const VariableRef& ref) {
  if (object == nullptr || (g_RollbackManagedChecks && object->m_objectKind == OBJECT_KIND_INSTANCE)) return nullptr;
  return Variable_OwnSlotOf(object, ref);
}

inline bool Variable_GetFromObjectWhole(QkObjectBase* object, const VariableRef& ref, RValue* out) {
  RValue* slot = Variable_OwnSlotOf(object, ref);
  if (slot != nullptr && Variable_PlainCopy(slot->kind, out->kind)) {
    Variable_CopyPlain(out, slot);
    return true;
  }
  return Variable_GetFromObject(object, ref.id, kArrayIndexWhole, out, false, false);
}

inline bool Variable_SetOnObjectWhole(QkObjectBase* object, const VariableRef& ref, RValue* value) {
  if (object != nullptr && !(g_RollbackManagedChecks && object->m_objectKind == OBJECT_KIND_INSTANCE)) {
    RValue* slot = Variable_OwnSlotOf(object, ref);
    if (slot != nullptr && Variable_PlainCopy(value->kind, slot->kind)) {
      if (slot != value) Variable_CopyPlain(slot, value);
      return true;
    }
  }
  return Variable_SetOnObject(object, ref.id, kArrayIndexWhole, value);
}

inline bool Variable_GetFromObjectWhole(QkObjectBase* object, int32_t id, RValue* out) {
  if (Variable_IsScriptIdOn(object, id)) {
    RValue* slot = object->FindSlot(id);
    if (slot != nullptr && Variable_PlainCopy(slot->kind, out->kind)) {
      Variable_CopyPlain(out, slot);
      return true;
    }
  }
  return Variable_GetFromObject(object, id, kArrayIndexWhole, out, false, false);
}

inline bool Variable_SetOnObjectWhole(QkObjectBase* object, int32_t id, RValue* value) {
  if (object != nullptr && Variable_IsScriptIdOn(object, id) &&
      !(g_RollbackManagedChecks && object->m_objectKind == OBJECT_KIND_INSTANCE)) {
    RValue* slot = object->FindSlot(id);
    if (slot != nullptr && Variable_PlainCopy(value->kind, slot->kind)) {
      if (slot != value) Variable_CopyPlain(slot, value);
      return true;
    }
  }
  return Variable_SetOnObject(object, id, kArrayIndexWhole, value);
}

// Globals: an unset global takes the full path (it may read as a builtin
// function), and a write keeps the slot's member flags as the full path does.
inline bool Variable_GetGlobalWhole(int32_t id, RValue* out) {
  QkObjectBase* global = g_GlobalObject;
  if (global != nullptr && global->m_slotCount != 0) {
    RValue* slot = global->FindSlot(id);
    if (slot != nullptr && !RValue_IsUnset(slot) && Variable_PlainCopy(slot->kind, out->kind)) {
      Variable_CopyPlain(out, slot);
      g_VariableCurrentOwner = nullptr;
      return true;
    }
  }
  return Variable_GetGlobal(id, kArrayIndexWhole, out, false, false);
}

inline void Variable_SetGlobalWhole(int32_t id, RValue* value) {
  QkObjectBase* global = g_GlobalObject;
  if (global != nullptr && global->m_slotCount != 0) {
    RValue* slot = global->FindSlot(id);
    if (slot != nullptr && !RValue_IsUnset(slot) && Variable_PlainCopy(value->kind, slot->kind)) {
      if (slot != value) {
        slot->bits = value->bits;
        slot->kind = value->kind;
      }
      return;
    }
  }
  Variable_SetGlobal(id, kArrayIndexWhole, value);
}
