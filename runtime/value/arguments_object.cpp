/*
 * Builds, reads and frees the object pair behind a call's arguments. Arguments_Create fills an
 * element store and hangs it in an internal slot of the struct it returns. Property reads then
 * arrive through the hook, which tries the store for digit names before the struct's own members.
 * Arguments_Release must free both objects.
 */
#include "runtime/value/arguments_object.h"

#include "runtime/value/gc.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"

namespace {

// The internal slot that holds the element store.
constexpr int32_t kElementStoreSlot = 1;
// "length" and "callee": configurable and writable, not enumerable.
constexpr uint32_t kMemberFlags = MEMBER_CONFIGURABLE | MEMBER_WRITABLE;

QkObjectBase* ElementStore(const QkObjectBase* arguments) {
  const RValue* store = arguments->FindSlot(kElementStoreSlot);
  return store != nullptr && RValue_Kind(store) == VALUE_OBJECT ? store->obj : nullptr;
}

// The element a name made only of digits (the empty name included) names, or -1
// for any other name; numbers past every store read as -2.
int64_t ElementIndex(const char* name) {
  // Leading zeros are accepted, so "007" gives 7.
  int64_t index = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    // Growth stops once index passes INT32_MAX, so it never exceeds 21474836479 and cannot
    // overflow, while later characters are still checked for being digits.
    if (index <= INT32_MAX) index = index * 10 + (*p - '0');
  }
  return index <= INT32_MAX ? index : -2;
}

// Remembered sets hold raw pointers, so the entries go before the object does.
void Forget(QkObjectBase* object) {
  GC_ForgetRemembered(object);
  object->Release(false);
}

}  // namespace

QkObjectBase* Arguments_Create(QkObjectBase* callee, int argc, const RValue* args, int32_t length) {
  if (argc < 0 || args == nullptr) argc = 0;
  // With length 3 and argc 1 the store gets three slots, the last two undefined, while the
  // "length" member still says 1.
  const int32_t count = length > argc ? length : argc;
  QkObjectBase* store = QkObjectBase_Alloc(count, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
  if (store == nullptr) return nullptr;
  QkObjectBase* arguments = QkObjectBase_Alloc(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT);
  if (arguments == nullptr) {
    Forget(store);
    return nullptr;
  }
  arguments->m_className = "Arguments";
  arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  arguments->m_getOwnProperty = Arguments_GetOwnPropertyHook;
  arguments->m_deleteProperty = Struct_DeletePropertyHook;
  arguments->m_defineOwnProperty = Struct_DefineOwnPropertyHook;
  const GCOwnerScope owner(arguments);
  for (int32_t i = 0; i < count; ++i) {
    RValue* element = store->FindOrAllocSlot(i);
    if (element == nullptr) continue;
    if (i < argc) {
      const GCOwnerScope owner(store);
      RValue_Assign(element, &args[i]);
    } else {
      RValue_SetUndefined(element);
    }
    element->flags = MEMBER_DEFAULT_FLAGS;
  }
  arguments->AddObjectMemberById(kElementStoreSlot, store, 0);
  arguments->AddRealMember("length", double(argc), kMemberFlags);
  if (callee != nullptr) arguments->AddObjectMember("callee", callee, kMemberFlags);
  return arguments;
}

void Arguments_Release(QkObjectBase* arguments) {
  if (arguments == nullptr) return;
  // Read first, because the slot naming the store goes away with the arguments object.
  QkObjectBase* store = ElementStore(arguments);
  Forget(arguments);
  if (store != nullptr) Forget(store);
}

void Arguments_GetOwnPropertyHook(QkObjectBase* object, RValue* out, const char* name) {
  RValue_SetUnset(out);
  if (object == nullptr || name == nullptr) return;
  const GCOwnerScope owner(object);
  const int64_t index = ElementIndex(name);
  if (index >= 0) {
    const QkObjectBase* store = ElementStore(object);
    if (store != nullptr && index < store->m_slotCount) {
      if (const RValue* element = store->FindSlot(int32_t(index))) *out = *element;
      // A missing element below the store's count stays unset; the struct's members are not tried.
      return;
    }
  }
  Struct_GetOwnPropertyHook(object, out, name);
}
