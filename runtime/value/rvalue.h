// RValue: the one 16-byte value type of the script runtime, and the reference
// discipline (RValue_CopyRef, RValue_Free, RValue_Assign) that every creator,
// copier and releaser of values follows.
//
// Strings (kind 1) are counted; arrays (kind 2) carry a copy-on-write count and
// live while the collector reaches their holder; objects (kind 6) are not counted
// at all: copying one applies the collector's write barrier instead. The kind
// test and the copy of non-reference kinds are inline; only reference kinds call
// out of line.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/value/array_ref.h"
#include "runtime/value/ref_string.h"

class QkObjectBase;

enum RValueKind : uint32_t {
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
  VALUE_PTR = 3,
  VALUE_VEC3 = 4,
  VALUE_UNDEFINED = 5,
  VALUE_OBJECT = 6,
  VALUE_INT32 = 7,
  VALUE_VEC4 = 8,
  VALUE_VEC44 = 9,
  VALUE_INT64 = 10,
  VALUE_ACCESSOR = 11,
  VALUE_NULL = 12,
  VALUE_BOOL = 13,
  VALUE_ITERATOR = 14,
  VALUE_REF = 15,
  VALUE_UNSET = 0xFFFFFF,
};

constexpr uint32_t KIND_MASK = 0xFFFFFF;
// Kinds 1, 2 and 6 hold a reference: a bit test of this mask at (kind word mod 32).
constexpr uint32_t KIND_REF_MASK = 0x46;
// Kind 3: the value owns the pointee and deletes it when freed.
constexpr uint32_t PTR_FLAG_OWNED = 0x8;
// Attribute bits of values held as object members.
constexpr uint32_t MEMBER_ENUMERABLE = 0x1;
constexpr uint32_t MEMBER_CONFIGURABLE = 0x2;
constexpr uint32_t MEMBER_WRITABLE = 0x4;

struct RValue {
  union {
    double real;         // 0 number, 13 bool (1.0 / 0.0)
    int32_t i32;         // 7
    int64_t i64;         // 10, 15 (tag << 32 | index)
    void* ptr;           // 3
    RefString* str;      // 1
    ArrayRef* arr;       // 2
    QkObjectBase* obj;   // 6, 11
    RValue* next;        // link of a free variable slot
    uint64_t bits;
  };
  uint32_t flags;
  uint32_t kind;
};
static_assert(sizeof(RValue) == 16, "values are copied as 16 bytes of plain memory");

inline RValue* ArrayRef_ItemAt(ArrayRef* a, int32_t i) { return a->items + i; }

// Base of what an owning kind-3 value points at: freeing the value runs the
// pointee's virtual deleting destructor.
class IValueOwned {
 public:
  virtual ~IValueOwned() = default;
};

inline uint32_t RValue_Kind(const RValue* v) { return v->kind & KIND_MASK; }
inline bool RValue_KindHoldsRef(uint32_t kindWord) { return ((KIND_REF_MASK >> (kindWord & 31)) & 1) != 0; }
inline bool RValue_HoldsRef(const RValue* v) { return RValue_KindHoldsRef(v->kind); }
inline bool RValue_IsUnset(const RValue* v) { return RValue_Kind(v) == VALUE_UNSET; }

// Out-of-line halves of the routines below (collector-facing work).
void RValue_CopyRefObject(RValue* dst, const RValue* src);
void RValue_CopyRefArray(RValue* dst, const RValue* src);
void RValue_FreeOwnedPtr(RValue* v);
RValue* RValue_AssignSlow(RValue* dst, const RValue* src);

// Completes a copy whose kind and flags the caller already wrote into dst.
inline void RValue_CopyRef(RValue* dst, const RValue* src) {
  switch (src->kind & KIND_MASK) {
    case VALUE_STRING:
      dst->str = src->str;
      if (src->str != nullptr) ++src->str->refcount;  // unlocked: main thread only
      break;
    case VALUE_OBJECT:
      RValue_CopyRefObject(dst, src);
      break;
    case VALUE_ARRAY:
      RValue_CopyRefArray(dst, src);
      break;
    default:
      break;  // the caller copies the payload itself
  }
}

// Releases what the payload holds; kind and flags stay. Objects are reclaimed
// only by the collector, so kind 6 is untouched.
inline void RValue_Free(RValue* v) {
  switch (v->kind & KIND_MASK) {
    case VALUE_STRING:
      if (v->str != nullptr) {
        RefString_Release(v->str);
        v->str = nullptr;
      }
      break;
    case VALUE_ARRAY:
      // The array stays with its holder: only its share count changes.
      if (g_ArrayCopyOnWrite && v->arr != nullptr) {
        --v->arr->cowCount;
        ArrayRef_MarkOwner(v->arr);
      }
      break;
    case VALUE_PTR:
      if ((v->flags & PTR_FLAG_OWNED) && v->ptr != nullptr) RValue_FreeOwnedPtr(v);
      break;
    default:
      break;
  }
}

// Copies src into dst, which holds nothing that needs releasing.
inline void RValue_CopyNew(RValue* dst, const RValue* src) {
  dst->kind = src->kind;
  dst->flags = src->flags;
  if (RValue_KindHoldsRef(src->kind)) {
    RValue_CopyRef(dst, src);
  } else {
    dst->bits = src->bits;
  }
}

// dst = src by the reference rules; src may alias something that releasing dst
// frees. Returns dst.
inline RValue* RValue_Assign(RValue* dst, const RValue* src) {
  if (dst == src) return dst;
  // Neither side holds a reference and no dropped-reference hint is due: the
  // value is plain memory.
  if (!RValue_KindHoldsRef(dst->kind) && !RValue_KindHoldsRef(src->kind) &&
      (src->kind & KIND_MASK) != VALUE_UNDEFINED) {
    std::memcpy(dst, src, sizeof(RValue));
    return dst;
  }
  return RValue_AssignSlow(dst, src);
}

// A second instance of RValue_Assign, under the name some callers use.
inline RValue* RValue_AssignFrom(RValue* dst, const RValue* src) { return RValue_Assign(dst, src); }

// Canonical forms.
inline void RValue_SetReal(RValue* v, double d) {
  v->real = d;
  v->flags = 0;
  v->kind = VALUE_REAL;
}
inline void RValue_SetUndefined(RValue* v) {
  v->bits = 0;
  v->flags = 0;
  v->kind = VALUE_UNDEFINED;
}
inline void RValue_SetUnset(RValue* v) {
  v->bits = 0;
  v->flags = 0;
  v->kind = VALUE_UNSET;
}

// A temporary value released when its scope ends, a script exception included.
struct RValueTemp {
  RValue v;
  RValueTemp() { RValue_SetUndefined(&v); }
  ~RValueTemp() { RValue_Free(&v); }
  RValueTemp(const RValueTemp&) = delete;
  RValueTemp& operator=(const RValueTemp&) = delete;
};

// The argument block of a compiled script call: count pointers followed by count
// values in one memory-manager block, args[i] pointing at value i.
struct ScriptArgBlock {
  int32_t count;
  RValue** args;
};

// count = max(passed, declared); the passed values are copied (counted), the
// rest are undefined.
void ScriptArgBlock_Init(ScriptArgBlock* block, int passed, int declared, RValue** values);
