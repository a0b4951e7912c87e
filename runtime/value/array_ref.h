// ArrayRef: the array record that array values point at. Its owning GCArrayThing
// decides its lifetime (the collector frees it); the copy-on-write count only
// tells writers whether the array is shared and must be copied first.
#pragma once

#include <cstdint>

struct RValue;
class GCArrayThing;

// Arrays copy on write (game option bit 29; on in this game). With it off no
// count or owner marker is ever changed.
extern bool g_ArrayCopyOnWrite;
// The array-owner token of the running frame: an array whose owner marker equals
// it may be changed in place. Set by the script-call machinery.
extern void* g_ArrayOwnerToken;

// The token set for a scope and put back however the scope is left (a store
// in it may raise).
class ArrayOwnerTokenScope {
 public:
  explicit ArrayOwnerTokenScope(void* token) : m_saved(g_ArrayOwnerToken) { g_ArrayOwnerToken = token; }
  ~ArrayOwnerTokenScope() { g_ArrayOwnerToken = m_saved; }
  ArrayOwnerTokenScope(const ArrayOwnerTokenScope&) = delete;
  ArrayOwnerTokenScope& operator=(const ArrayOwnerTokenScope&) = delete;

 private:
  void* m_saved;
};

enum : uint32_t {
  ARRAY_FLAG_IMMUTABLE = 0x1,  // writes raise "Unable to write to immutable array"
  ARRAY_FLAG_GROWABLE = 0x2,   // grows by x3/2 instead of exactly
};

struct ArrayRef {
  GCArrayThing* owner;  // set at creation, never changed
  RValue* items;        // element block from the memory manager
  void* ownerMarker;    // owner token of the frame holding the array, or null
  int32_t cowCount;     // values sharing the array (copy on write on)
  uint32_t flags;
  int32_t length;
  int32_t capacity;
};

inline int32_t ArrayRef_GetCount(const ArrayRef* a) { return a->cowCount; }
inline int32_t ArrayRef_IncCount(ArrayRef* a) { return g_ArrayCopyOnWrite ? ++a->cowCount : a->cowCount; }
inline int32_t ArrayRef_DecCount(ArrayRef* a) { return g_ArrayCopyOnWrite ? --a->cowCount : a->cowCount; }
inline void ArrayRef_MarkOwner(ArrayRef* a) {
  if (g_ArrayCopyOnWrite && a->ownerMarker == nullptr) a->ownerMarker = g_ArrayOwnerToken;
}
inline void* ArrayRef_GetOwnerMarker(const ArrayRef* a) { return a->ownerMarker; }
inline int32_t ArrayRef_Length(const ArrayRef* a) { return a->length; }
// ArrayRef_ItemAt is in rvalue.h, where the element type is complete.
