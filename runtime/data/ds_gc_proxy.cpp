/*
 * Connects the values held by the data structures to the garbage collector, which marks them
 * either whole through Mark or piece by piece through ProxySlice. A store that needs a proxy makes
 * it first and then assigns the value with that proxy as the owner. Proxy and structure point at
 * each other, so whichever goes first must clear the other's pointer: DS_DetachProxy does it from
 * the structure's side, the destructor from the proxy's. The array helpers at the end know only a
 * block of slots and its length.
 */
#include "runtime/data/ds_gc_proxy.h"

#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_list.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_priority.h"
#include "runtime/data/ds_queue.h"
#include "runtime/data/ds_stack.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_slices.h"

namespace {

// Marks values [from, from + work) of a block of count.
int32_t MarkBlock(DS_GCProxy* proxy, const RValue* items, int32_t count, int32_t from, int32_t work,
                  int32_t* next, bool* done) {
  if (items == nullptr) count = 0;
  // The remainder is compared with work before anything is added, so from + work cannot overflow.
  // With count 10 and work 4, a start at 4 ends at 8 and is not done; a start at 8 ends at 10 and
  // is. If the block has shrunk below from, nothing is marked, next stays at from and done is
  // true.
  const int32_t end = count - from <= work ? count : from + work;
  if (end > from) DS_MarkValues(items + from, end - from, proxy);
  *next = end > from ? end : from;
  *done = *next >= count;
  return *next - from;
}

// The collector marks every kind in slices: lists, stacks, queues and grids
// (positions: values; code that moves values down passes GC_ValuesMoving),
// priority queues (positions: pairs, a value with its priority) and maps
// (positions: hash buckets, which a pair never leaves; new pairs are stores
// through the barrier).
int32_t ProxySlice(QkObjectBase* object, int32_t from, int32_t work, int32_t* next, bool* done) {
  auto* proxy = static_cast<DS_GCProxy*>(object);
  // A detached proxy has nothing to walk; -1 tells this apart from a slice that marked 0 values.
  if (proxy->m_structure == nullptr) return -1;
  switch (proxy->m_kindCode) {
    case DS_KIND_LIST: {
      auto* s = static_cast<CDS_List*>(proxy->m_structure);
      return MarkBlock(proxy, s->items, s->count, from, work, next, done);
    }
    case DS_KIND_STACK: {
      auto* s = static_cast<CDS_Stack*>(proxy->m_structure);
      return MarkBlock(proxy, s->items, s->count, from, work, next, done);
    }
    case DS_KIND_QUEUE: {
      auto* s = static_cast<CDS_Queue*>(proxy->m_structure);
      return MarkBlock(proxy, s->items, s->capacity, from, work, next, done);
    }
    case DS_KIND_GRID: {
      auto* s = static_cast<CDS_Grid*>(proxy->m_structure);
      return MarkBlock(proxy, s->cells, s->CellCount(), from, work, next, done);
    }
    case DS_KIND_PRIORITY: {
      auto* s = static_cast<CDS_Priority*>(proxy->m_structure);
      const int32_t count = s->values != nullptr && s->priorities != nullptr ? s->count : 0;
      const int32_t end = count - from <= work ? count : from + work;
      if (end > from) {
        DS_MarkValues(s->values + from, end - from, proxy);
        DS_MarkValues(s->priorities + from, end - from, proxy);
      }
      *next = end > from ? end : from;
      *done = *next >= count;
      // Positions count pairs but the result counts values, so 3 pairs report 6.
      return 2 * (*next - from);
    }
    case DS_KIND_MAP: {
      const DsMapTable& t = static_cast<CDS_Map*>(proxy->m_structure)->table;
      const int32_t buckets = t.buckets != nullptr ? t.mask + 1 : 0;
      int32_t b = from;
      int32_t looked = 0;
      // The work limit is tested between buckets only, so a chain once begun is finished and a
      // bucket index is enough to resume from. With work 4 and two chains of 3 pairs, looked
      // reaches 6.
      for (; b < buckets && looked < work; ++b) {
        for (const DsMapNode* n = t.buckets[b].first; n != nullptr; n = n->next) {
          GC_MarkValue(&n->key, proxy);
          GC_MarkValue(&n->value, proxy);
          ++looked;
        }
      }
      *next = b;
      *done = b >= buckets;
      return looked;
    }
    default:
      return -1;
  }
}

}  // namespace

DS_GCProxy::DS_GCProxy(int32_t kindCode, void* structure)
    : QkObjectBase(0, VALUE_UNSET), m_kindCode(kindCode), m_structure(structure) {
  m_objectKind = kObjectKindDsProxy;
  GC_SetSlicedKind(kObjectKindDsProxy, ProxySlice);
  // The slot must exist before the generation can note it.
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  GCRootContainer_Add(this);
}

DS_GCProxy::~DS_GCProxy() {
  // Only an attached proxy that lost its root (no root container) gets here with
  // a structure: the structure must not keep a pointer to freed memory.
  switch (m_kindCode) {
    case DS_KIND_MAP: static_cast<CDS_Map*>(m_structure)->gcProxy = nullptr; break;
    case DS_KIND_LIST: static_cast<CDS_List*>(m_structure)->gcProxy = nullptr; break;
    case DS_KIND_STACK: static_cast<CDS_Stack*>(m_structure)->gcProxy = nullptr; break;
    case DS_KIND_QUEUE: static_cast<CDS_Queue*>(m_structure)->gcProxy = nullptr; break;
    case DS_KIND_GRID: static_cast<CDS_Grid*>(m_structure)->gcProxy = nullptr; break;
    case DS_KIND_PRIORITY: static_cast<CDS_Priority*>(m_structure)->gcProxy = nullptr; break;
    default: break;
  }
  // Detached proxies come here too: they are out of the root container but still hold their table
  // slot.
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

bool DS_GCProxy::Mark(uint32_t* markBits, int32_t bitCount) {
  // A false from the base class is passed on without walking the values.
  if (!QkObjectBase::Mark(markBits, bitCount)) return false;
  switch (m_kindCode) {
    case DS_KIND_MAP: static_cast<CDS_Map*>(m_structure)->MarkValues(this); break;
    case DS_KIND_LIST: {
      auto* s = static_cast<CDS_List*>(m_structure);
      DS_MarkValues(s->items, s->count, this);
      break;
    }
    case DS_KIND_STACK: {
      auto* s = static_cast<CDS_Stack*>(m_structure);
      DS_MarkValues(s->items, s->count, this);
      break;
    }
    case DS_KIND_QUEUE: {
      // Every slot, not only head to tail: a text read back can put values in
      // the slots outside them.
      auto* s = static_cast<CDS_Queue*>(m_structure);
      DS_MarkValues(s->items, s->capacity, this);
      break;
    }
    case DS_KIND_GRID: {
      auto* s = static_cast<CDS_Grid*>(m_structure);
      DS_MarkValues(s->cells, s->CellCount(), this);
      break;
    }
    case DS_KIND_PRIORITY: {
      auto* s = static_cast<CDS_Priority*>(m_structure);
      DS_MarkValues(s->values, s->count, this);
      DS_MarkValues(s->priorities, s->count, this);
      break;
    }
    default:
      break;
  }
  return true;
}

// The proxy is gone when this returns, so the caller must not touch it afterwards.
void DS_GCProxy::Free(bool keepMap) {
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void DS_GCProxy::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

DsOwnerScope::DsOwnerScope(QkObjectBase* owner) : m_pushed(GC_PushOwner(owner)) {}
DsOwnerScope::~DsOwnerScope() {
  if (m_pushed) GC_PopOwners(1);
}

DsKeepAlive::DsKeepAlive(const RValue* value) {
  if (value == nullptr) return;
  QkObjectBase* object = nullptr;
  const uint32_t k = RValue_Kind(value);
  // An array is kept alive through the object its owner field names; a struct or accessor is
  // pushed itself. Other kinds push nothing, and m_pushed stays false so that the destructor pops
  // nothing.
  if (k == VALUE_ARRAY && value->arr != nullptr) object = reinterpret_cast<QkObjectBase*>(value->arr->owner);
  if (k == VALUE_OBJECT || k == VALUE_ACCESSOR) object = value->obj;
  if (object == nullptr) return;
  m_pushed = GC_PushOwner(object);
}

DsKeepAlive::~DsKeepAlive() {
  if (m_pushed) GC_PopOwners(1);
}

void DS_EnsureProxy(DS_GCProxy** proxy, int32_t kindCode, void* structure, const RValue* pending) {
  if (*proxy != nullptr) return;
  DsKeepAlive keep(pending);
  *proxy = new DS_GCProxy(kindCode, structure);
}

void DS_DetachProxy(DS_GCProxy** proxy) {
  DS_GCProxy* p = *proxy;
  if (p == nullptr) return;
  // Kind and structure are cleared before the proxy leaves the root container, so its later
  // destructor takes the default branch and never reaches the structure. The proxy is not deleted
  // here.
  p->m_kindCode = DS_KIND_DETACHED;
  p->m_structure = nullptr;
  GCRootContainer_Remove(p);
  *proxy = nullptr;
}

void DS_StoreValue(DS_GCProxy* proxy, RValue* slot, const RValue* value) {
  DsOwnerScope owner(proxy);
  RValue_Assign(slot, value);
}

void DS_StoreValueEnsuring(DS_GCProxy** proxy, int32_t kindCode, void* structure, RValue* slot,
                           const RValue* value) {
  // Numbers and strings alone never cause a proxy to be made; *proxy may then still be null, which
  // DS_StoreValue accepts.
  if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(proxy, kindCode, structure, value);
  DS_StoreValue(*proxy, slot, value);
}

bool DS_GrowValues(RValue** items, int32_t* capacity, int64_t newCapacity) {
  if (newCapacity <= *capacity) return true;
  // The size is 64-bit so that callers can pass a product: 70000 x 70000 is 4900000000, which an
  // int32_t could not hold, and is refused here.
  if (newCapacity > int64_t(INT32_MAX) / int64_t(sizeof(RValue))) return false;
  void* grown = MemoryManager::ReAlloc(*items, sizeof(RValue) * size_t(newCapacity), __FILE__, __LINE__, true);
  if (grown == nullptr) return false;
  *items = static_cast<RValue*>(grown);
  *capacity = int32_t(newCapacity);
  return true;
}

bool DS_ResizeValues(RValue** items, int32_t* capacity, int32_t newCapacity) {
  if (newCapacity < 0) newCapacity = 0;
  if (newCapacity >= *capacity) return DS_GrowValues(items, capacity, newCapacity);
  // Going from 10 slots to 4 releases slots 4 to 9 first, while the block still reaches them.
  for (int32_t i = newCapacity; i < *capacity; ++i) RValue_Free(&(*items)[i]);
  if (newCapacity == 0) {
    MemoryManager::Free(*items);
    *items = nullptr;
  } else {
    // If shrinking is refused, the larger block stays in use with the smaller capacity recorded,
    // so a shrink still answers true.
    void* shrunk = MemoryManager::ReAlloc(*items, sizeof(RValue) * size_t(newCapacity), __FILE__, __LINE__, false);
    if (shrunk != nullptr) *items = static_cast<RValue*>(shrunk);
  }
  *capacity = newCapacity;
  return true;
}

// The count must be the number of slots in the block; the caller resets its own count or capacity.
void DS_FreeValues(RValue** items, int32_t count) {
  if (*items == nullptr) return;
  for (int32_t i = 0; i < count; ++i) RValue_Free(&(*items)[i]);
  MemoryManager::Free(*items);
  *items = nullptr;
}

void DS_MarkValues(const RValue* items, int32_t count, QkObjectBase* owner) {
  if (items == nullptr) return;
  for (int32_t i = 0; i < count; ++i) GC_MarkValue(&items[i], owner);
}
