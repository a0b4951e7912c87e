// QkObjectBase: the base of every script object that values hold as kind 6 and
// the collector reclaims, and its variable map from variable id to a separately
// allocated value slot (slots never move, so callers may keep RValue pointers
// across map growth).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;
class CWeakRef;
struct GCDeferredList;

// Object kinds (the number each class's constructor stores).
enum : int32_t {
  OBJECT_KIND_STRUCT = 0,
  OBJECT_KIND_INSTANCE = 1,
  OBJECT_KIND_ACCESSOR = 2,
  OBJECT_KIND_SCRIPTREF = 3,
  OBJECT_KIND_PROPERTY = 4,
  OBJECT_KIND_ARRAY = 5,
  OBJECT_KIND_WEAKREF = 6,
  OBJECT_KIND_CONTAINER = 7,
  OBJECT_KIND_ZIPFILE = 28,
  OBJECT_KIND_PROTOTYPE = 29,
  OBJECT_KIND_COUNT = 30,
};

// Object flag bits.
enum : uint32_t {
  OBJECT_FLAG_EXTENSIBLE = 0x1,
  OBJECT_FLAG_DISPOSED = 0x2,
  OBJECT_FLAG_CONSTRUCTOR = 0x4,
  OBJECT_FLAG_QUEUED = 0x10,
  OBJECT_FLAG_REMEMBERED = 0x20,
  OBJECT_FLAG_REMEMBERED_MANY = 0x40,
};

// The variable map: Robin Hood probing keyed by variable id. struct_remove takes
// an entry out (RemoveSlot); the delete operator keeps the entry and unsets its
// slot.
struct VariableMapEntry {
  RValue* slot;
  int32_t id;
  int32_t hash;  // (id + 1) & 0x7FFFFFFF; 0 marks an empty entry
};

struct VariableMap {
  int32_t capacity;
  int32_t used;
  int32_t mask;  // capacity - 1
  int32_t growThreshold;
  VariableMapEntry* entries;
};

VariableMap* VariableMap_Create(int32_t capacity);
void VariableMap_Destroy(VariableMap* map);
// RobinHoodMap::InsertSlot: grows first when used > threshold; replaces the slot
// of an id that is already present. False when the map is full and cannot grow,
// or for an id no map holds (VariableMap_Hash 0): the slot is not stored.
bool VariableMap_InsertSlot(VariableMap* map, int32_t id, RValue* slot);
// Takes the id's entry out (backward shift, so no tombstones); its slot, or null
// when the id has no entry.
RValue* VariableMap_Remove(VariableMap* map, int32_t id);

// The map hash of an id, (id + 1) & 0x7FFFFFFF. Variable ids are never negative,
// and -1 and 0x7FFFFFFF would hash to the empty-entry mark (0x7FFFFFFF + 1 also
// overflows), the other negative ones to a valid id's hash: no map holds any of
// them, so they hash to 0, which no entry matches.
inline int32_t VariableMap_Hash(int32_t id) { return id >= 0 && id < 0x7FFFFFFF ? id + 1 : 0; }

inline RValue* VariableMap_Find(const VariableMap* map, int32_t id) {
  const int32_t h = VariableMap_Hash(id);
  if (h == 0) return nullptr;
  const int32_t mask = map->mask;
  const VariableMapEntry* entries = map->entries;
  int32_t i = h & mask;
  for (int32_t d = 0;; ++d) {
    const VariableMapEntry& e = entries[i];
    if (e.hash == h) return e.slot;
    if (e.hash == 0 || ((map->capacity + i - (e.hash & mask)) & mask) < d) return nullptr;
    i = (i + 1) & mask;
  }
}

// Member hooks of struct-like objects.
using GetOwnPropertyHook = void (*)(QkObjectBase* object, RValue* out, const char* name);
using DeletePropertyHook = void (*)(QkObjectBase* object, RValue* out, const char* name, bool strict);
using DefineOwnPropertyHook = void (*)(QkObjectBase* object, const char* name, RValue* descriptor,
                                       bool strict);

// Getter and setter of a "Property" member: the compiled script function form.
using PropertyAccessor = void (*)(CInstance* self, CInstance* other, RValue* result, int argc,
                                  RValue** args);

// One row of an engine class's property table (QkObjectBase::SetupClass).
struct ClassPropertyRow {
  const char* name;
  PropertyAccessor getter;
  PropertyAccessor setter;
};
// The element index a class property's getter or setter was given (its index
// argument); INT_MIN for the whole property.
int64_t ClassProperty_Index(const RValue* index);

// No state or operations of its own.
class CInstanceBase {};

class QkObjectBase : public CInstanceBase {
 public:
  QkObjectBase(int32_t slotCount, uint32_t defaultKind);
  QkObjectBase(const QkObjectBase&) = delete;
  QkObjectBase& operator=(const QkObjectBase&) = delete;

  // The eleven virtual operations, in this order (the destructor takes the first
  // two entries: complete and deleting).
  virtual ~QkObjectBase();
  virtual RValue* GetSlot(int32_t id);
  virtual RValue* GetOwnSlot(int32_t id);
  virtual bool Mark(uint32_t* markBits, int32_t bitCount);
  virtual bool MarkThisOnly(uint32_t* markBits, int32_t bitCount);
  virtual void MarkChildrenShallow(uint32_t* markBits, int32_t bitCount);
  virtual void Free(bool keepMap);
  virtual void FreeDeferred(bool keepMap, GCDeferredList* list);
  virtual void ClearWeakRefs();
  virtual RValue* FindDisposeMethod();

  // Frees an object the collector found dead, or one the runtime drops at once;
  // pooled kinds go back to their pool.
  void Release(bool keepMap);
  static void FreeVariables(QkObjectBase* object, bool keepMap, GCDeferredList* list);

  // Own slot or null; never creates.
  RValue* FindSlot(int32_t id) const { return m_variables ? VariableMap_Find(m_variables, id) : nullptr; }
  // Own slot, created when missing (the body of GetOwnSlot).
  RValue* FindOrAllocSlot(int32_t id) {
    if (m_variables != nullptr) {
      if (RValue* slot = VariableMap_Find(m_variables, id)) return slot;
    }
    return AllocSlot(id);
  }

  // Deletes the own member: its value released, its entry taken out of the map
  // and its slot recycled, so a read goes on to the prototypes. False when
  // there is no own slot.
  bool RemoveSlot(int32_t id);

  // By name.
  RValue* FindMember(const char* name) const;
  bool HasMember(const char* name) const;
  RValue* GetOrAddMember(const char* name);

  void AddWeakRef(CWeakRef* weakRef);

  // Member setters: null and no change when the object is not extensible;
  // otherwise the own slot, its old reference released, holding the value with
  // the given attribute flags.
  RValue* AddObjectMember(const char* name, QkObjectBase* value, uint32_t flags);
  RValue* AddObjectMemberById(int32_t id, QkObjectBase* value, uint32_t flags);
  RValue* AddBoolMember(const char* name, bool value, uint32_t flags);
  RValue* AddBoolMemberById(int32_t id, bool value, uint32_t flags);
  RValue* AddIntMember(const char* name, int32_t value, uint32_t flags);
  RValue* AddIntMemberById(int32_t id, int32_t value, uint32_t flags);
  RValue* AddRealMember(const char* name, double value, uint32_t flags);
  RValue* AddRealMemberById(int32_t id, double value, uint32_t flags);
  RValue* AddInt64Member(const char* name, int64_t value, uint32_t flags);
  RValue* AddInt64MemberById(int32_t id, int64_t value, uint32_t flags);
  RValue* AddStringMember(const char* name, const char* value, uint32_t flags);
  RValue* AddStringMemberById(int32_t id, const char* value, uint32_t flags);
  RValue* AddPtrMember(const char* name, void* value, uint32_t flags);
  RValue* AddPtrMemberById(int32_t id, void* value, uint32_t flags);
  RValue* AddValueMember(const char* name, const RValue* value, uint32_t flags);
  RValue* AddValueMemberById(int32_t id, const RValue* value, uint32_t flags);
  RValue* AddNullMember(const char* name, uint32_t flags);
  RValue* AddNullMemberById(int32_t id, uint32_t flags);
  RValue* AddRefMember(const char* name, int64_t value, uint32_t flags);
  RValue* AddRefMemberById(int32_t id, int64_t value, uint32_t flags);

  // A member read and written through a "Property" object's getter and setter.
  static RValue* AddPropertyMember(QkObjectBase* object, const char* name, bool unbound,
                                   PropertyAccessor getter, PropertyAccessor setter, uint32_t flags);
  // Gives an engine object its class (and makes the class prototype once).
  static void SetupClass(QkObjectBase* object, QkObjectBase** prototypeHolder, const char* className,
                         const char* prototypeClassName, const ClassPropertyRow* table, int rowCount);

  // Fields, in this order.
  VariableMap* m_variables;
  QkObjectBase* m_next;  // per-kind pool links
  QkObjectBase* m_prev;
  QkObjectBase* m_prototype;
  const char* m_className;
  GetOwnPropertyHook m_getOwnProperty;
  DeletePropertyHook m_deleteProperty;
  DefineOwnPropertyHook m_defineOwnProperty;
  CWeakRef** m_weakRefs;
  uint32_t m_weakRefCount;
  int32_t m_slotCount;
  uint32_t m_flags;
  int32_t m_slotCapacity;
  uint32_t m_markEpoch;
  int32_t m_generation;
  uint32_t m_creationEpoch;
  int32_t m_tableSlot;
  int32_t m_objectKind;
  uint32_t m_defaultKind;

 private:
  RValue* AllocSlot(int32_t id);
  RValue* PrepareMember(int32_t id);
};

// A registered object of the kind, from its pool when one is waiting.
QkObjectBase* QkObjectBase_Alloc(int32_t slotCount, uint32_t defaultKind, int32_t objectKind);
// Deletes every pooled object (between runs).
void QkObjectBase_FreePools();
// Head of a kind's pool list (tests).
QkObjectBase* QkObjectBase_PoolHead(int32_t objectKind);
// Takes the head of a kind's pool list off it (the frame's spare-time trimming
// deletes what it takes); null when the list is empty.
QkObjectBase* QkObjectBase_PoolPop(int32_t objectKind);
// What a pooled object holds: itself and the emptied map it keeps.
int64_t QkObjectBase_PooledBytes(const QkObjectBase* object);
// What the pooled objects of every kind hold in all (main thread).
int64_t QkObjectBase_PoolBytes();

// Makes a freshly allocated object a plain struct of class "Object".
void Struct_Init(QkObjectBase* object);
// The shared prototype of plain structs (class "___struct___"), made on first use.
QkObjectBase* Struct_GetSharedPrototype();
// Forgets it (the collector frees it once it is no longer a root).
void Struct_ForgetSharedPrototype();

// Pushes a freed slot on the global slot free list, or on a deferred list's own.
void GCSlotList_Push(RValue* slot, GCDeferredList* list);
// Slots on the global free list.
int64_t GCSlots_FreeCount();
// 16 x (free slots + slots the pool has handed out), for the memory report.
int64_t GCSlots_ReserveBytes();
// What the free slots take: those on the free list and those the slot pool's
// blocks have not handed out yet.
int64_t GCSlots_SpareBytes();

// Key functions of the engine's Robin Hood maps.
inline uint32_t RobinHoodMap_HashInt(int32_t key) { return uint32_t(key) * 0x9E3779B1u + 1u; }
inline bool RobinHoodMap_KeyEquals(int32_t a, int32_t b) { return a == b; }
inline uint32_t RobinHoodMap_HashPointer(const void* p) {
  return uint32_t((reinterpret_cast<uintptr_t>(p) >> 6) * 7 + 1);
}
inline bool RobinHoodMap_PointerEquals(const void* a, const void* b) { return a == b; }
uint32_t RobinHoodMap_HashString(const char* text);
bool RobinHoodMap_StringKeyEquals(const char* a, const char* b);
