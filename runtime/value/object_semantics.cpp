/*
 * Gives structs and instances JavaScript-like property behaviour: members with flags are read,
 * written, defined and deleted, and values are converted to primitives, numbers, text and JSON. A
 * lookup climbs the prototype chain, asks each object's nearest hook for its own member, and takes
 * an unset value to mean there is none. JS_Put decides from such a lookup whether to replace a
 * member, add one, run a setter or refuse. Property values given by the hooks are borrowed copies
 * and are not released, while JS_Get and the conversions hand out a reference of the caller's own.
 * The two JSON writers call each other and share a depth counter and the print guard, which
 * together end cycles and very deep nesting.
 */
#include "runtime/value/object_semantics.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/utf8.h"
#include "runtime/value/arguments.h"
#include "runtime/value/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/number_format.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/variable_ids.h"

namespace {

// Longest prototype chain followed; a longer one is a cycle.
constexpr int kChainLimit = 1024;

// Accepts plain ASCII digits without sign or point, so "-1" and "1.5" are treated as ordinary
// member names. Leading zeros pass: "007" later becomes index 7.
bool IsDigitName(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  return true;
}

bool ClassIs(const QkObjectBase* object, const char* className) {
  return object->m_className != nullptr && std::strcmp(object->m_className, className) == 0;
}

// Overwrites out without releasing it, so out must not hold a reference when this is called.
void SetBool(RValue* out, bool value) {
  out->real = value ? 1.0 : 0.0;
  out->flags = 0;
  out->kind = VALUE_BOOL;
}

// Arrays, objects and the unset kind fall to the default. The conversions rely on this to stop: a
// value accepted here is not sent through valueOf or toString again.
bool IsPrimitiveKind(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
      return true;
    default:
      return false;
  }
}

// The nearest object from `object` upwards that has the hook.
template <class Hook>
Hook NearestHook(QkObjectBase* object, Hook QkObjectBase::*member) {
  // The hook may belong to an ancestor, but callers pass it the object they started from, so it
  // still works on that object's own members.
  int depth = 0;
  for (QkObjectBase* o = object; o != nullptr && depth < kChainLimit; o = o->m_prototype, ++depth) {
    if (o->*member != nullptr) return o->*member;
  }
  return nullptr;
}

// Numbers compare as doubles, strings by content, undefined and null always
// equal, objects by identity.
bool SameValue(const RValue* a, const RValue* b) {
  // Kinds must match before contents are looked at, so a real 1 and an int32 1 differ. A NaN
  // differs from itself, so defining it again goes through the full checks.
  const uint32_t kind = RValue_Kind(a);
  if (kind != RValue_Kind(b)) return false;
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      return a->real == b->real;
    case VALUE_INT32:
      return a->i32 == b->i32;
    case VALUE_INT64:
    case VALUE_REF:
      return a->i64 == b->i64;
    case VALUE_STRING: {
      const char* x = a->str != nullptr && a->str->text != nullptr ? a->str->text : "";
      const char* y = b->str != nullptr && b->str->text != nullptr ? b->str->text : "";
      return std::strcmp(x, y) == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
    case VALUE_UNSET:
      return true;
    default:
      return a->bits == b->bits;
  }
}

// Stores value with flags under name (the id is added when new).
void StoreMember(QkObjectBase* object, const char* name, const RValue* value, uint32_t flags) {
  RValue* slot = object->FindOrAllocSlot(Variable_GetOrAddId(name));
  if (slot == nullptr) return;
  {
    const GCOwnerScope owner(object);
    RValue_Assign(slot, value);
  }
  // Set after the assignment, so the caller's flags win whatever the assignment left in the slot.
  slot->flags = flags;
}

// Turns a refusal into an answer code and raises nothing; reporting it is up to whoever reads the
// answer.
int32_t Refuse(bool throwOnRefuse) { return throwOnRefuse ? PROPERTY_REFUSED_THROW : PROPERTY_REFUSED; }

// The element store of an "Arguments" (or "Array") object.
QkObjectBase* ElementStore(QkObjectBase* object) {
  // The store sits in the slot with variable id 1. A missing slot or one of another kind gives
  // null, which callers must check.
  const RValue* store = object->FindSlot(1);
  if (store == nullptr || RValue_Kind(store) != VALUE_OBJECT) return nullptr;
  return store->obj;
}

}  // namespace

namespace {

// Code points above U+00A0 in the general categories Mc, Zs, Zl, Zp, Cc, Cf, Cs
// and Co, as sorted inclusive ranges.
struct CodePointRange {
  uint32_t first;
  uint32_t last;
};
// Must stay sorted and free of overlaps: JS_IsWhiteSpace does a binary search and tests just one
// range, the last that begins at or below the code point.
constexpr CodePointRange kWhiteSpaceRanges[] = {
    {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F}, {0x890, 0x891},
    {0x8E2, 0x8E2}, {0x903, 0x903}, {0x93B, 0x93B}, {0x93E, 0x940}, {0x949, 0x94C}, {0x94E, 0x94F},
    {0x982, 0x983}, {0x9BE, 0x9C0}, {0x9C7, 0x9C8}, {0x9CB, 0x9CC}, {0x9D7, 0x9D7}, {0xA03, 0xA03},
    {0xA3E, 0xA40}, {0xA83, 0xA83}, {0xABE, 0xAC0}, {0xAC9, 0xAC9}, {0xACB, 0xACC}, {0xB02, 0xB03},
    {0xB3E, 0xB3E}, {0xB40, 0xB40}, {0xB47, 0xB48}, {0xB4B, 0xB4C}, {0xB57, 0xB57}, {0xBBE, 0xBBF},
    {0xBC1, 0xBC2}, {0xBC6, 0xBC8}, {0xBCA, 0xBCC}, {0xBD7, 0xBD7}, {0xC01, 0xC03}, {0xC41, 0xC44},
    {0xC82, 0xC83}, {0xCBE, 0xCBE}, {0xCC0, 0xCC4}, {0xCC7, 0xCC8}, {0xCCA, 0xCCB}, {0xCD5, 0xCD6},
    {0xD02, 0xD03}, {0xD3E, 0xD40}, {0xD46, 0xD48}, {0xD4A, 0xD4C}, {0xD57, 0xD57}, {0xD82, 0xD83},
    {0xDCF, 0xDD1}, {0xDD8, 0xDDF}, {0xDF2, 0xDF3}, {0xF3E, 0xF3F}, {0xF7F, 0xF7F}, {0x102B, 0x102C},
    {0x1031, 0x1031}, {0x1038, 0x1038}, {0x103B, 0x103C}, {0x1056, 0x1057}, {0x1062, 0x1064},
    {0x1067, 0x106D}, {0x1083, 0x1084}, {0x1087, 0x108C}, {0x108F, 0x108F}, {0x109A, 0x109C},
    {0x1680, 0x1680}, {0x1715, 0x1715}, {0x1734, 0x1734}, {0x17B6, 0x17B6}, {0x17BE, 0x17C5},
    {0x17C7, 0x17C8}, {0x180E, 0x180E}, {0x1923, 0x1926}, {0x1929, 0x192B}, {0x1930, 0x1931},
    {0x1933, 0x1938}, {0x1A19, 0x1A1A}, {0x1A55, 0x1A55}, {0x1A57, 0x1A57}, {0x1A61, 0x1A61},
    {0x1A63, 0x1A64}, {0x1A6D, 0x1A72}, {0x1B04, 0x1B04}, {0x1B35, 0x1B35}, {0x1B3B, 0x1B3B},
    {0x1B3D, 0x1B41}, {0x1B43, 0x1B44}, {0x1B82, 0x1B82}, {0x1BA1, 0x1BA1}, {0x1BA6, 0x1BA7},
    {0x1BAA, 0x1BAA}, {0x1BE7, 0x1BE7}, {0x1BEA, 0x1BEC}, {0x1BEE, 0x1BEE}, {0x1BF2, 0x1BF3},
    {0x1C24, 0x1C2B}, {0x1C34, 0x1C35}, {0x1CE1, 0x1CE1}, {0x1CF7, 0x1CF7}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000}, {0x302E, 0x302F},
    {0xA823, 0xA824}, {0xA827, 0xA827}, {0xA880, 0xA881}, {0xA8B4, 0xA8C3}, {0xA952, 0xA953},
    {0xA983, 0xA983}, {0xA9B4, 0xA9B5}, {0xA9BA, 0xA9BB}, {0xA9BE, 0xA9C0}, {0xAA2F, 0xAA30},
    {0xAA33, 0xAA34}, {0xAA4D, 0xAA4D}, {0xAA7B, 0xAA7B}, {0xAA7D, 0xAA7D}, {0xAAEB, 0xAAEB},
    {0xAAEE, 0xAAEF}, {0xAAF5, 0xAAF5}, {0xABE3, 0xABE4}, {0xABE6, 0xABE7}, {0xABE9, 0xABEA},
    {0xABEC, 0xABEC}, {0xD800, 0xF8FF}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x11000, 0x11000},
    {0x11002, 0x11002}, {0x11082, 0x11082}, {0x110B0, 0x110B2}, {0x110B7, 0x110B8}, {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x1112C, 0x1112C}, {0x11145, 0x11146}, {0x11182, 0x11182}, {0x111B3, 0x111B5},
    {0x111BF, 0x111C0}, {0x111CE, 0x111CE}, {0x1122C, 0x1122E}, {0x11232, 0x11233}, {0x11235, 0x11235},
    {0x112E0, 0x112E2}, {0x11302, 0x11303}, {0x1133E, 0x1133F}, {0x11341, 0x11344}, {0x11347, 0x11348},
    {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363}, {0x11435, 0x11437}, {0x11440, 0x11441},
    {0x11445, 0x11445}, {0x114B0, 0x114B2}, {0x114B9, 0x114B9}, {0x114BB, 0x114BE}, {0x114C1, 0x114C1},
    {0x115AF, 0x115B1}, {0x115B8, 0x115BB}, {0x115BE, 0x115BE}, {0x11630, 0x11632}, {0x1163B, 0x1163C},
    {0x1163E, 0x1163E}, {0x116AC, 0x116AC}, {0x116AE, 0x116AF}, {0x116B6, 0x116B6}, {0x11720, 0x11721},
    {0x11726, 0x11726}, {0x1182C, 0x1182E}, {0x11838, 0x11838}, {0x11930, 0x11935}, {0x11937, 0x11938},
    {0x1193D, 0x1193D}, {0x11940, 0x11940}, {0x11942, 0x11942}, {0x119D1, 0x119D3}, {0x119DC, 0x119DF},
    {0x119E4, 0x119E4}, {0x11A39, 0x11A39}, {0x11A57, 0x11A58}, {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F},
    {0x11C3E, 0x11C3E}, {0x11CA9, 0x11CA9}, {0x11CB1, 0x11CB1}, {0x11CB4, 0x11CB4}, {0x11D8A, 0x11D8E},
    {0x11D93, 0x11D94}, {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6}, {0x13430, 0x13438}, {0x16F51, 0x16F87},
    {0x16FF0, 0x16FF1}, {0x1BCA0, 0x1BCA3}, {0x1D165, 0x1D166}, {0x1D16D, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

}  // namespace

// ---- Default hooks ------------------------------------------------------------

void Struct_GetOwnPropertyHook(QkObjectBase* object, RValue* out, const char* name) {
  // Unset is the answer for "no such member", so it has to be in place before the early return.
  RValue_SetUnset(out);
  if (object == nullptr || object->m_variables == nullptr || name == nullptr) return;
  const RValue* slot = object->FindSlot(Variable_GetOrAddId(name));
  // A plain copy: out borrows what the slot holds and must not be released by the caller.
  if (slot != nullptr) *out = *slot;
}

// Puts true in out when the member is gone afterwards, which includes a member that was not there.
// False means that an array element does not exist or that the member is not configurable; the
// latter also raises in strict mode.
void Struct_DeletePropertyHook(QkObjectBase* object, RValue* out, const char* name, bool strict) {
  SetBool(out, true);
  if (object == nullptr || name == nullptr) return;
  if (IsDigitName(name) && (ClassIs(object, "Array") || ClassIs(object, "Arguments"))) {
    QkObjectBase* store = ElementStore(object);
    const long index = std::strtol(name, nullptr, 10);
    // The index is compared with the slot count before it is narrowed to 32 bits, so a huge number
    // cannot wrap round to an existing element.
    RValue* element = store != nullptr && index < store->m_slotCount ? store->FindSlot(int32_t(index)) : nullptr;
    if (element == nullptr) {
      SetBool(out, false);
      return;
    }
    RValue_Free(element);
    // An element is left undefined rather than unset, so its index still exists; a named member
    // becomes unset below and then reads as missing.
    RValue_SetUndefined(element);
    return;
  }
  // Looks the id up without adding it: a name that has no id cannot be a member of any object.
  const int32_t id = Variable_FindId(name);
  RValue* slot = id < 0 ? nullptr : object->FindSlot(id);
  if (slot == nullptr || RValue_IsUnset(slot)) return;
  if ((slot->flags & MEMBER_CONFIGURABLE) == 0) {
    SetBool(out, false);
    if (strict) Code_Error("Trying to delete a non-configurable variable in a strict mode script.");
    return;
  }
  RValue_Free(slot);
  // The slot keeps its place in the variable map. Lookups and the JSON writer skip it because it
  // is unset.
  RValue_SetUnset(slot);
}

// Compares the wanted value and flags with the current member and either stores them or refuses.
// The descriptor is the new value itself, with the wanted member flags carried in its flags field.
int32_t Struct_DefineOwnProperty(QkObjectBase* object, const char* name, const RValue* descriptor,
                                 bool throwOnRefuse) {
  if (object == nullptr || name == nullptr || descriptor == nullptr) return Refuse(throwOnRefuse);
  const GCOwnerScope owner(object);
  RValue current;
  JS_GetOwnProperty(object, &current, name);
  const uint32_t kind = RValue_Kind(&current);
  const uint32_t wanted = descriptor->flags & MEMBER_DEFAULT_FLAGS;
  // A member that holds undefined counts as absent here: it takes the descriptor's flags as they
  // are, and the object must be extensible.
  if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) {
    if ((object->m_flags & OBJECT_FLAG_EXTENSIBLE) == 0) return Refuse(throwOnRefuse);
    StoreMember(object, name, descriptor, wanted);
    return PROPERTY_DEFINED;
  }
  const uint32_t has = current.flags & MEMBER_DEFAULT_FLAGS;
  // Nothing would change, so this succeeds even on a member that is locked against changes.
  if (SameValue(&current, descriptor) && has == wanted) return PROPERTY_DEFINED;
  const bool configurable = (has & MEMBER_CONFIGURABLE) != 0;
  // A member that is not configurable can become neither configurable nor enumerable.
  if (!configurable) {
    if (wanted & MEMBER_CONFIGURABLE) return Refuse(throwOnRefuse);
    if ((wanted & MEMBER_ENUMERABLE) && !(has & MEMBER_ENUMERABLE)) return Refuse(throwOnRefuse);
  }
  uint32_t flags = wanted;
  const bool currentAccessor = Property_IsAccessor(&current);
  const bool newAccessor = Property_IsAccessor(descriptor);
  if (currentAccessor != newAccessor) {
    if (!configurable) return Refuse(throwOnRefuse);
    // When a member changes between data and accessor, it keeps its present configurable and
    // enumerable flags and takes the remaining ones from the descriptor.
    flags = (wanted & ~(MEMBER_CONFIGURABLE | MEMBER_ENUMERABLE)) | (has & (MEMBER_CONFIGURABLE | MEMBER_ENUMERABLE));
  } else if (currentAccessor) {
    Code_Error("these are both accessors i guess??");
  } else if (!configurable && (has & MEMBER_WRITABLE) == 0) {
    // A read-only, non-configurable member takes no new value and cannot become writable. If it
    // holds 5 and is enumerable, defining 5 without the enumerable flag passes, while defining 6
    // is refused.
    if ((wanted & MEMBER_WRITABLE) || !SameValue(&current, descriptor)) return Refuse(throwOnRefuse);
  }
  StoreMember(object, name, descriptor, flags);
  return PROPERTY_DEFINED;
}

// Adapter to the hook signature, which has no result. Code that needs to know whether the
// definition was refused calls Struct_DefineOwnProperty directly.
void Struct_DefineOwnPropertyHook(QkObjectBase* object, const char* name, RValue* descriptor, bool throwOnRefuse) {
  Struct_DefineOwnProperty(object, name, descriptor, throwOnRefuse);
}

// An accessor is kept in the member's slot as an object value of its own kind, so each reader of a
// raw property has to test for it before using the value.
bool Property_IsAccessor(const RValue* property) {
  return RValue_Kind(property) == VALUE_OBJECT && property->obj != nullptr &&
         property->obj->m_objectKind == OBJECT_KIND_ACCESSOR;
}

// ---- Lookups ------------------------------------------------------------------

void JS_GetOwnProperty(QkObjectBase* object, RValue* out, const char* name) {
  RValue_SetUnset(out);
  if (object == nullptr) return;
  // With no hook anywhere on the chain, out stays unset and the object shows no members, unlike
  // JS_DefineOwnProperty, which falls back to the struct behaviour.
  GetOwnPropertyHook hook = NearestHook(object, &QkObjectBase::m_getOwnProperty);
  if (hook != nullptr) hook(object, out, name);
}

void JS_DefineOwnProperty(QkObjectBase* object, const char* name, RValue* descriptor, bool throwOnRefuse) {
  if (object == nullptr) return;
  DefineOwnPropertyHook hook = NearestHook(object, &QkObjectBase::m_defineOwnProperty);
  if (hook == nullptr) hook = Struct_DefineOwnPropertyHook;
  hook(object, name, descriptor, throwOnRefuse);
}

void QkObjectBase_GetProperty(QkObjectBase* object, RValue* out, const char* name) {
  RValue_SetUnset(out);
  int depth = 0;
  for (QkObjectBase* o = object; o != nullptr && depth < kChainLimit; o = o->m_prototype, ++depth) {
    JS_GetOwnProperty(o, out, name);
    // The first object that has the member wins. Undefined counts as found and hides a member of
    // the same name further up.
    if (!RValue_IsUnset(out)) return;
  }
}

// A member that holds undefined exists. The value found is borrowed, so there is nothing to
// release.
bool QkObjectBase_HasProperty(QkObjectBase* object, const char* name) {
  RValue found;
  QkObjectBase_GetProperty(object, &found, name);
  return !RValue_IsUnset(&found);
}

void JS_Get(QkObjectBase* object, RValue* out, const char* name) {
  RValue found;
  QkObjectBase_GetProperty(object, &found, name);
  if (Property_IsAccessor(&found)) {
    RValue_SetUndefined(out);
    // The getter is given the object the lookup began at, not the prototype on which the accessor
    // was found.
    Accessor_Get(object, out, &found);
    return;
  }
  // The hooks give a plain copy; the caller gets its own reference.
  RValue_CopyNew(out, &found);
}

// Works in three steps: elements of an "Arguments" object are written directly, then the own or
// inherited member decides whether writing is allowed, and finally the value goes to a definition
// or a setter. A refused write is silent unless throwOnRefuse is set.
void JS_Put(QkObjectBase* object, const RValue* value, const char* name, bool throwOnRefuse) {
  if (object == nullptr || name == nullptr) return;
  if (IsDigitName(name) && ClassIs(object, "Arguments")) {
    QkObjectBase* store = ElementStore(object);
    if (store != nullptr) {
      const long index = std::strtol(name, nullptr, 10);
      // Keeps the cast below in range. Where long has 64 bits, "4294967296" would otherwise wrap
      // to element 0; as it is, such a write is dropped and does not become a named member either.
      if (index <= 0x7FFFFFFF) {
        RValue* element = store->FindOrAllocSlot(int32_t(index));
        if (element != nullptr) {
          {
            const GCOwnerScope owner(store);
            RValue_Assign(element, value);
          }
          element->flags = MEMBER_DEFAULT_FLAGS;
        }
      }
      return;
    }
  }
  RValue own;
  JS_GetOwnProperty(object, &own, name);
  // Starts out as the own member, so that the accessor test near the end covers own and inherited
  // accessors alike.
  RValue found = own;
  bool isOwn = !RValue_IsUnset(&own);
  if (!isOwn && object->m_prototype != nullptr) QkObjectBase_GetProperty(object->m_prototype, &found, name);
  bool writable;
  if (isOwn) {
    writable = Property_IsAccessor(&own) ? Accessor_HasSetter(&own) : (own.flags & MEMBER_WRITABLE) != 0;
  } else if (!RValue_IsUnset(&found) && !Property_IsAccessor(&found)) {
    // A read-only member on a prototype also blocks the write, although the object itself has no
    // such member.
    writable = (found.flags & MEMBER_WRITABLE) != 0;
  } else {
    // Nothing was found, so a member would have to be added and the object must be extensible. An
    // inherited accessor is put to the same test.
    writable = (object->m_flags & OBJECT_FLAG_EXTENSIBLE) != 0;
  }
  if (!writable) {
    if (throwOnRefuse) Code_Error("NoMessage");
    return;
  }
  if (isOwn && !Property_IsAccessor(&own)) {
    RValue descriptor;
    RValue_CopyNew(&descriptor, value);
    // Passing on the present flags makes this a change of value alone; the member stays as
    // writable, enumerable and configurable as it was.
    descriptor.flags = own.flags;
    JS_DefineOwnProperty(object, name, &descriptor, throwOnRefuse);
    RValue_Free(&descriptor);
    return;
  }
  if (Property_IsAccessor(&found)) {
    Accessor_Set(object, value, &found);
    return;
  }
  RValue descriptor;
  RValue_CopyNew(&descriptor, value);
  // A new own member gets the default flags. If a prototype has a writable member of that name, it
  // keeps its value and is hidden from now on.
  descriptor.flags = MEMBER_DEFAULT_FLAGS;
  JS_DefineOwnProperty(object, name, &descriptor, throwOnRefuse);
  RValue_Free(&descriptor);
}

// ---- Conversions --------------------------------------------------------------

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint) {
  // Answers 0 with a primitive in out, and another number when there is none. A primitive is
  // copied with its own reference, so the caller releases out in either case.
  const uint32_t kind = RValue_Kind(value);
  if (IsPrimitiveKind(kind)) {
    RValue_CopyNew(out, value);
    return 0;
  }
  if (kind == VALUE_OBJECT) {
    // A struct value with no object reads as null.
    if (value->obj == nullptr) {
      out->bits = 0;
      out->flags = 0;
      out->kind = VALUE_NULL;
      return 0;
    }
    return JS_Object_DefaultValue(value->obj, out, hint);
  }
  // Arrays end here too: they have no conversion to a primitive.
  Code_Error("unhandled type for F_JS_ToPrimitive (%d)", int(kind));
  return 1;
}

namespace {

// Calls the member `name` when it is a method; 0 with a primitive in out, 2 when
// unwinding, 1 otherwise (out untouched).
int32_t CallPrimitiveMember(QkObjectBase* object, RValue* out, const char* name, bool* wasMethod) {
  // Both are released also when the method raises.
  RValueTemp member;
  JS_Get(object, &member.v, name);
  *wasMethod = false;
  // 1 tells the caller to try the next member. It stands both for a member that cannot be called
  // and for a method that returned a struct or an array.
  int32_t answer = 1;
  if (JS_IsCallable(&member.v)) {
    *wasMethod = true;
    RValueTemp result;
    auto* self = reinterpret_cast<CInstance*>(object);
    if (Method_Call(self, self, &result.v, &member.v, 0, nullptr) == 2) {
      answer = 2;
    } else if (IsPrimitiveKind(RValue_Kind(&result.v))) {
      *out = result.v;
      // The reference has moved to out by plain copy. Without this reset, the temporary would
      // release it on leaving the scope.
      RValue_SetUndefined(&result.v);
      answer = 0;
    }
  }
  return answer;
}

}  // namespace

// Picks the methods to try by hint. Number-like hints ask valueOf and settle for NaN, so they fail
// only when the call unwinds. The string hint asks toString, then valueOf, and answers 1 if
// neither gives a primitive.
int32_t JS_Object_DefaultValue(QkObjectBase* object, RValue* out, int32_t hint) {
  if (object == nullptr) return 1;
  // An unknown hint means string order for a "Date" and number order for everything else.
  if (hint != 0 && hint != 1 && hint != 7 && hint != 10) hint = ClassIs(object, "Date") ? 1 : 0;
  bool wasMethod = false;
  if (hint == 0 || hint == 7 || hint == 10) {
    const int32_t answer = CallPrimitiveMember(object, out, "valueOf", &wasMethod);
    if (answer != 1) return answer;
    RValue_SetReal(out, std::nan(""));
    return 0;
  }
  if (hint == 1) {
    int32_t answer = CallPrimitiveMember(object, out, "toString", &wasMethod);
    if (answer != 1) return answer;
    answer = CallPrimitiveMember(object, out, "valueOf", &wasMethod);
    return answer;
  }
  Code_Error("unhandled type for JS_Object_DefaultValue");
  return 1;
}

bool JS_IsWhiteSpace(uint32_t c) {
  // Settles the common characters without a search; the next line rejects whatever else lies up to
  // U+00A0, where the table has no entries.
  if ((c >= 9 && c <= 13) || c == 32 || c == 0xA0 || c == 0x2028) return true;
  if (c <= 0xA0) return false;
  const auto* end = kWhiteSpaceRanges + sizeof kWhiteSpaceRanges / sizeof kWhiteSpaceRanges[0];
  // Finds the first range that begins after c, so the one before it is the sole candidate. For
  // 0x2003 that is 0x2000 to 0x200F, a hit; 0x2010 gets the same candidate but lies past its end.
  // For 0xA1 there is no earlier range.
  const auto* it = std::upper_bound(kWhiteSpaceRanges, end, c,
                                    [](uint32_t v, const CodePointRange& r) { return v < r.first; });
  return it != kWhiteSpaceRanges && c <= (it - 1)->last;
}

bool Double_ExponentAllOnes(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return ((bits >> 52) & 0x7FF) == 0x7FF;
}

namespace {

const char* SkipWhiteSpace(const char* p) {
  for (;;) {
    // Decodes through a second pointer, so that p still stands at the start of the character that
    // ends the skipping. A malformed sequence ends it as well.
    const char* next = p;
    if (*next == '\0') return p;
    const int c = Utf8_DecodeChar(&next);
    if (c < 0 || !JS_IsWhiteSpace(uint32_t(c))) return p;
    p = next;
  }
}

bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

void SetNaNBits(RValue* out, bool asInt64) {
  // Read as a double, these bits are a NaN; read as an int64, they are the largest value,
  // 9223372036854775807. Failed hex text can therefore yield either kind.
  out->bits = 0x7FFFFFFFFFFFFFFFull;
  out->flags = 0;
  out->kind = asInt64 ? VALUE_INT64 : VALUE_REAL;
}

void StringToNumber(RValue* out, const char* text, bool forceInt64) {
  const char* p = SkipWhiteSpace(text != nullptr ? text : "");
  // Empty text and text of nothing but white space count as 0, not as a failure.
  if (*p == '\0') {
    RValue_SetReal(out, 0.0);
    return;
  }
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    uint64_t accumulated = 0;
    int digits = 0;
    for (;; ++p, ++digits) {
      int d;
      if (*p >= '0' && *p <= '9') {
        d = *p - '0';
      } else if (*p >= 'a' && *p <= 'f') {
        d = *p - 'a' + 10;
      } else if (*p >= 'A' && *p <= 'F') {
        d = *p - 'A' + 10;
      } else {
        break;
      }
      // Unsigned arithmetic, so more than 16 significant digits wrap and keep the low 64 bits.
      // Sixteen F digits come out as -1 once made signed.
      accumulated = accumulated * 16 + uint64_t(d);
    }
    if (digits == 0) {
      SetNaNBits(out, false);
      return;
    }
    const auto value = int64_t(accumulated);
    // Chosen before the check for trailing text so that a failure has the same kind as a success.
    // 0xFF gives a real 255, while 0x80000000 is 2147483648, past INT32_MAX, and gives an int64.
    const bool asInt64 = forceInt64 || value < INT32_MIN || value > INT32_MAX;
    if (*SkipWhiteSpace(p) != '\0') {
      SetNaNBits(out, asInt64);
      return;
    }
    if (asInt64) {
      out->i64 = value;
      out->flags = 0;
      out->kind = VALUE_INT64;
    } else {
      RValue_SetReal(out, double(value));
    }
    return;
  }
  double value;
  // The words are matched with exact case and stepped over by their length: 8 characters, or 9
  // with a sign.
  if (StartsWith(p, "+Infinity") || StartsWith(p, "Infinity")) {
    value = INFINITY;
    p += *p == '+' ? 9 : 8;
  } else if (StartsWith(p, "-Infinity")) {
    value = -INFINITY;
    p += 9;
  } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
    // The test of the first character matters because strtod by itself would also take a bare
    // "inf" or "nan".
    char* end = nullptr;
    value = std::strtod(p, &end);
    // A lone sign or point gets this far but holds no number.
    if (end == p) {
      SetNaNBits(out, false);
      return;
    }
    p = end;
  } else {
    SetNaNBits(out, false);
    return;
  }
  // The whole text must be used up apart from white space: "12 " is 12, but "12px" is NaN.
  if (*SkipWhiteSpace(p) != '\0') {
    SetNaNBits(out, false);
    return;
  }
  RValue_SetReal(out, value);
}

}  // namespace

// Answers 0 when the conversion went through, otherwise the answer of the failed primitive
// conversion, with out untouched. forceInt64 affects hex text alone.
int32_t JS_ToNumber(RValue* out, const RValue* value, bool forceInt64) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
      RValue_SetReal(out, value->real);
      return 0;
    case VALUE_INT32:
    case VALUE_REF:
      // Takes the low 32 bits as a signed number, so a reference whose 64 bits are 0x100000005
      // gives 5.
      RValue_SetReal(out, double(int32_t(uint32_t(value->i64))));
      return 0;
    case VALUE_INT64:
      // Magnitudes above 2^53 may be rounded, since a double has 53 bits of precision.
      RValue_SetReal(out, double(value->i64));
      return 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      // Undefined gives 0 here, whereas JavaScript gives NaN.
      RValue_SetReal(out, 0.0);
      return 0;
    case VALUE_STRING:
      StringToNumber(out, value->str != nullptr ? value->str->text : nullptr, forceInt64);
      return 0;
    case VALUE_OBJECT: {
      // An instance stands for its id; its valueOf is not consulted.
      if (value->obj != nullptr && value->obj->m_objectKind == OBJECT_KIND_INSTANCE) {
        RValue_SetReal(out, double(CInstance_GetId(value->obj)));
        return 0;
      }
      RValue primitive;
      RValue_SetUndefined(&primitive);
      const int32_t answer = F_JS_ToPrimitive(&primitive, value, HINT_NUMBER);
      if (answer != 0) return answer;
      // Goes one level deep at most, because the value is a primitive by now.
      const int32_t again = JS_ToNumber(out, &primitive, forceInt64);
      RValue_Free(&primitive);
      return again;
    }
    default:
      // The kinds left over, arrays among them, leave out as the caller set it.
      return 0;
  }
}

namespace {

void SetNumberText(RValue* out, double d) {
  char text[256];
  if (std::isnan(d)) {
    std::snprintf(text, sizeof text, "NaN");
  } else if (std::isinf(d)) {
    std::snprintf(text, sizeof text, d > 0 ? "Infinity" : "-Infinity");
  } else if (d == 0.0) {
    // Negative zero compares equal to 0.0 and so loses its sign.
    std::snprintf(text, sizeof text, "0");
  } else if (Double_FormatShortest(text, &d, 0, sizeof text) == nullptr) {
    // Fallback when the shortest form cannot be made: 17 significant digits are enough to read the
    // same double back.
    std::snprintf(text, sizeof text, "%.17g", d);
  }
  RValue_SetString(out, text);
}

}  // namespace

int32_t JS_ToString(RValue* out, const RValue* value) {
  // Clears out before value is read, so the two must be different objects. It also means that out
  // is unset after a failed conversion.
  RValue_SetUnset(out);
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
      SetNumberText(out, value->real);
      return 0;
    case VALUE_INT32:
    case VALUE_REF:
      SetNumberText(out, double(int32_t(uint32_t(value->i64))));
      return 0;
    case VALUE_INT64: {
      // Every digit of the value: a double would round large ones.
      char text[32];
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value->i64));
      RValue_SetString(out, text);
      return 0;
    }
    case VALUE_STRING:
      // Shares the existing string under a new reference, which the caller releases like any other
      // result.
      RValue_CopyNew(out, value);
      return 0;
    case VALUE_UNDEFINED:
      RValue_SetString(out, "undefined");
      return 0;
    case VALUE_NULL:
      RValue_SetString(out, "null");
      return 0;
    case VALUE_BOOL:
      RValue_SetString(out, value->real != 0.0 ? "true" : "false");
      return 0;
    case VALUE_OBJECT: {
      RValue primitive;
      RValue_SetUndefined(&primitive);
      const int32_t answer = F_JS_ToPrimitive(&primitive, value, HINT_STRING);
      if (answer != 0) return answer;
      // A primitive never converts back into a struct, so this ends.
      const int32_t again = JS_ToString(out, &primitive);
      RValue_Free(&primitive);
      return again;
    }
    default:
      RValue_SetString(out, "[[unknown]]");
      return 0;
  }
}

// ---- JSON ---------------------------------------------------------------------

namespace {

// Objects being written; a struct that contains itself writes null for the
// inner occurrence instead of recursing without end.
int g_JsonDepth = 0;
// Catches deep nesting without repetition, which the print guard does not see. Arrays and structs
// count together: 256 nested levels are written and the 257th becomes null.
constexpr int kJsonDepthLimit = 256;

}  // namespace

// A null pointer is how json-c represents JSON null, so the null results here are values and not
// errors. The caller owns the object returned.
json_object* Json_ValueFromRValue(const RValue* value) {
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
      return json_object_new_double(value->real);
    case VALUE_INT32:
      return json_object_new_int64(value->i32);
    case VALUE_INT64:
    case VALUE_REF:
      return json_object_new_int64(value->i64);
    case VALUE_BOOL:
      return json_object_new_boolean(value->real != 0.0);
    case VALUE_STRING:
      return json_object_new_string(value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
    case VALUE_ARRAY: {
      const ArrayRef* array = value->arr;
      if (array == nullptr || PrintGuard_Contains(array) || g_JsonDepth >= kJsonDepthLimit) return nullptr;
      PrintGuard_Add(array);
      ++g_JsonDepth;
      json_object* list = json_object_new_array();
      // The list takes over each new element. Null elements are added too, which keeps the later
      // ones at their index.
      for (int32_t i = 0; i < array->length; ++i) json_object_array_add(list, Json_ValueFromRValue(&array->items[i]));
      --g_JsonDepth;
      // Removed once written, so an array that appears twice side by side is written in full both
      // times; only an occurrence inside itself becomes null.
      PrintGuard_Remove(array);
      return list;
    }
    case VALUE_OBJECT:
      // Methods are objects as well and have to be sorted out before the struct writer sees them.
      if (value->obj == nullptr || Method_IsMethod(value)) return nullptr;
      return Struct_ToJson(value->obj);
    default:
      return nullptr;
  }
}

json_object* Struct_ToJson(QkObjectBase* object) {
  if (object == nullptr || PrintGuard_Contains(object) || g_JsonDepth >= kJsonDepthLimit) return nullptr;
  PrintGuard_Add(object);
  ++g_JsonDepth;
  json_object* result = json_object_new_object();
  // Structs and instances write their own members alone. Other object kinds also write what they
  // inherit along the prototype chain.
  const bool ownOnly = object->m_objectKind == OBJECT_KIND_STRUCT || object->m_objectKind == OBJECT_KIND_INSTANCE;
  int depth = 0;
  for (QkObjectBase* o = object; o != nullptr && depth < kChainLimit; o = o->m_prototype, ++depth) {
    const VariableMap* map = o->m_variables;
    // Walks the raw table over its full capacity, so members come out in table order. Entries with
    // hash 0 are empty, and unset slots belong to deleted members.
    for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
      const VariableMapEntry& e = map->entries[i];
      if (e.hash == 0 || RValue_IsUnset(e.slot)) continue;
      const char* name = Variable_GetName(e.id);
      // The nearest object's member wins over one of the same name further up. The test is for the
      // key, so a member already written as null hides the inherited one too.
      if (json_object_object_get_ex(result, name, nullptr)) continue;
      RValue copy;
      // Holds a reference of its own to the value while it is written, nested contents included.
      RValue_CopyNew(&copy, e.slot);
      json_object_object_add(result, name, Json_ValueFromRValue(&copy));
      RValue_Free(&copy);
    }
    if (ownOnly) break;
  }
  --g_JsonDepth;
  PrintGuard_Remove(object);
  return result;
}
