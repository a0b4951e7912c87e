// DS_GCProxy: the collected object through which a data structure keeps alive
// the arrays, structs and accessors its values refer to, and the value-slot
// helpers every structure stores through.
//
// A structure makes its proxy when it first stores such a value; the proxy sits
// in the collector's root container and marks the structure's values. Clearing
// or destroying the structure detaches the proxy (kind code -1, out of the root
// container); the collector then frees it.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

// Kind codes of the structure a proxy serves.
enum DsKindCode : int32_t {
  DS_KIND_DETACHED = -1,
  DS_KIND_MAP = 1,
  DS_KIND_LIST = 2,
  DS_KIND_STACK = 3,
  DS_KIND_QUEUE = 4,
  DS_KIND_GRID = 5,
  DS_KIND_PRIORITY = 6,
};

// Object kind number of proxies (not pooled).
constexpr int32_t kObjectKindDsProxy = 8;

class DS_GCProxy : public QkObjectBase {
 public:
  DS_GCProxy(int32_t kindCode, void* structure);
  ~DS_GCProxy() override;
  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  int32_t m_kindCode;
  void* m_structure;
};

// Whether storing the value needs the structure's proxy (array, struct, accessor).
inline bool DS_ValueNeedsProxy(const RValue* v) {
  const uint32_t k = RValue_Kind(v);
  return k == VALUE_ARRAY || k == VALUE_OBJECT || k == VALUE_ACCESSOR;
}

// The collector's current owner for a scope (a structure's proxy, null allowed),
// popped also when a conversion error unwinds the scope.
class DsOwnerScope {
 public:
  explicit DsOwnerScope(QkObjectBase* owner);
  ~DsOwnerScope();
  DsOwnerScope(const DsOwnerScope&) = delete;
  DsOwnerScope& operator=(const DsOwnerScope&) = delete;

 private:
  bool m_pushed;
};

// Keeps the array, struct or accessor a value refers to alive for a scope (as a
// collector owner): for values held only on the C++ stack while a collection may run.
class DsKeepAlive {
 public:
  explicit DsKeepAlive(const RValue* value);
  ~DsKeepAlive();
  DsKeepAlive(const DsKeepAlive&) = delete;
  DsKeepAlive& operator=(const DsKeepAlive&) = delete;

 private:
  bool m_pushed = false;
};

// Makes *proxy when it is null. While it is made, `pending` (a value about to be
// stored, may be null) is kept alive: making the proxy can run a collection.
void DS_EnsureProxy(DS_GCProxy** proxy, int32_t kindCode, void* structure, const RValue* pending = nullptr);
// Detaches and forgets *proxy (nothing when null).
void DS_DetachProxy(DS_GCProxy** proxy);

// *slot = a copy of value by the reference rules (the old content released),
// with the proxy as the collector's current owner. The kind word, marks
// included, is the value's.
void DS_StoreValue(DS_GCProxy* proxy, RValue* slot, const RValue* value);
// As DS_StoreValue, making the proxy first when the value needs it.
void DS_StoreValueEnsuring(DS_GCProxy** proxy, int32_t kindCode, void* structure, RValue* slot,
                           const RValue* value);

// Grows a value array to `capacity` slots (new slots zero: the number 0).
// False (nothing changed) when the memory manager refuses.
bool DS_GrowValues(RValue** items, int32_t* capacity, int64_t newCapacity);
// Resizes a value array to exactly `newCapacity` slots: values cut off are
// released, new slots are zero. False (nothing changed) when memory is refused.
bool DS_ResizeValues(RValue** items, int32_t* capacity, int32_t newCapacity);
// Releases `count` values and frees the array; *items becomes null.
void DS_FreeValues(RValue** items, int32_t count);
// Marks every value of an array for the collector, with `owner` as the owner.
void DS_MarkValues(const RValue* items, int32_t count, QkObjectBase* owner);
