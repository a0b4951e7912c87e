// The `break` instruction's sub-codes: references, nullish and static tests,
// the array helpers of nested element writes, the index check, and debugger
// breakpoints.
#include <climits>
#include <cstring>

#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_static.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/qk_object.h"

using namespace vm;

namespace {

// Id of the member that marks a static struct as set. kBreakSetStatic adds it and kBreakIsStaticOk
// looks only for its presence, so the stored 1.0 is not compared.
constexpr int32_t kStaticMarkerId = 99999;
// Exclusive bound for kBreakCheckIndex: 31999 passes, 32000 is an error.
constexpr int32_t kIndexLimit = 32000;

// One slot, not a stack: a second save replaces the first, and a restore empties it. It carries
// g_ArrayElementContainer across code that changes it, such as PopAF, which clears it.
GCArrayThing* s_stashedContainer = nullptr;

// The array value an array helper works on: the item itself, or the element an
// element pointer handed out by this context addresses. Null after the error.
RValue* ArraySlot(VMExec* ctx, RValue* item) {
  // Both tests must pass before the pointer is followed: the flag is a bit in the item, while
  // VM_IsElementPointer asks the context about the address itself.
  if (RValue_Kind(item) == VALUE_PTR) {
    if ((item->flags & kArrayElementRefMark) == 0 || !VM_IsElementPointer(ctx, item->ptr)) {
      Code_FatalError(ctx, "Array setup incorrect");
      return nullptr;
    }
    item = static_cast<RValue*>(item->ptr);
  }
  if (RValue_Kind(item) != VALUE_ARRAY || item->arr == nullptr) {
    Code_FatalError(ctx, "variable is not an array");
    return nullptr;
  }
  return item;
}

// Expects an 8-byte index on top of a 16-byte array item. The index is popped and the item is
// overwritten with an element pointer, so the stack ends 8 bytes shorter, on errors too.
uint8_t* PushAC(uint8_t* sp, VMExec* ctx) {
  const int32_t index = Item_Get<int32_t>(sp);
  RValue* item = Item_Value(sp + 8);
  RValue* slot = ArraySlot(ctx, item);
  if (slot == nullptr) return sp + 8;
  ArrayRef_MarkOwner(slot->arr);
  RValue element;
  RValue_SetUndefined(&element);
  if (index < 0 || !RValue_GetIndexed(&element, slot, ctx->self, index, true, true)) {
    Code_FatalError(ctx, "Variable Index [%d] out of range [%d]", index, slot->arr != nullptr ? slot->arr->length : 0);
    return sp + 8;
  }
  // Has to precede the free below: for an array item, slot and item are the same address, and
  // slot->arr is read here.
  VM_NoteElementPointer(ctx, element.ptr, slot->arr);
  if (RValue_Kind(item) != VALUE_PTR) RValue_Free(item);
  std::memcpy(item, &element, sizeof element);
  return sp + 8;
}

// Takes 40 bytes: the index at 0, the element pointer at 8 and the value at 24. PushAC made the
// pointer, so this stores into the innermost array of a nested write.
uint8_t* PopAF(uint8_t* sp, VMExec* ctx) {
  const int32_t index = Item_Get<int32_t>(sp);
  RValue* pointer = Item_Value(sp + 8);
  RValue* value = Item_Value(sp + 24);
  if (RValue_Kind(pointer) != VALUE_PTR || (pointer->flags & kArrayElementRefMark) == 0 ||
      !VM_IsElementPointer(ctx, pointer->ptr)) {
    Code_FatalError(ctx, "Array setup incorrect");
  } else {
    // The store reports a bad index through globals, so the flag is cleared first; a stale one
    // would raise an error for a good write.
    g_VariableIndexOutOfRange = false;
    GCArrayThing* container = g_ArrayElementContainer;
    {
      // The inner block ends this ownership before the container is cleared and before an index
      // error is raised.
      const GCOwnerScope owner(container);
      RValue_SetIndexed(static_cast<RValue*>(pointer->ptr), value, ctx->self, index);
    }
    g_ArrayElementContainer = nullptr;
    if (g_VariableIndexOutOfRange) {
      Code_FatalError(ctx, "Variable Index [%d] out of range [%d]", g_VariableOutOfRangeIndex, g_VariableOutOfRangeBound);
    }
  }
  RValue_Free(value);
  return sp + 40;
}

// Like PushAC, but leaves the element's value instead of a pointer to it, which ends a chain of
// nested reads.
uint8_t* PushAF(uint8_t* sp, VMExec* ctx) {
  const int32_t index = Item_Get<int32_t>(sp);
  RValue* item = Item_Value(sp + 8);
  RValue* slot = ArraySlot(ctx, item);
  if (slot == nullptr) return sp + 8;
  RValue element;
  RValue_SetUnset(&element);
  g_VariableIndexOutOfRange = false;
  if (!RValue_GetIndexed(&element, slot, ctx->self, index, false, false)) {
    Code_FatalError(ctx, "Variable Index [%d] out of range [%d]", index, slot->arr != nullptr ? slot->arr->length : 0);
    return sp + 8;
  }
  // The element was read out first because freeing the array item may drop the last reference to
  // the array.
  if (RValue_Kind(item) != VALUE_PTR) RValue_Free(item);
  std::memcpy(item, &element, sizeof element);
  return sp + 8;
}

}  // namespace

// The low 16 bits of the word pick the sub-code. The stack grows down, so a push lowers sp, and
// the returned pointer is the new top.
uint8_t* VM_DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  switch (uint16_t(word)) {
    case kBreakPushRef: {
      sp -= 16;
      RValue* v = Item_Value(sp);
      v->i64 = PushRefValue(Item_Get<uint32_t>(operand));
      v->flags = 0;
      v->kind = VALUE_REF;
      return sp;
    }
    case kBreakIsNullish: {
      const RValue* v = Item_Value(sp);
      const uint32_t kind = RValue_Kind(v);
      // The tested item stays on the stack and the 0 or 1 goes above it, so later code can still
      // use the value.
      const bool nullish = kind == VALUE_UNDEFINED || kind == VALUE_NULL || (kind == VALUE_PTR && v->ptr == nullptr);
      sp -= 8;
      Item_Set<int32_t>(sp, nullish ? 1 : 0);
      return sp;
    }
    case kBreakRestoreARef:
      g_ArrayElementContainer = s_stashedContainer;
      s_stashedContainer = nullptr;
      return sp;
    case kBreakSaveARef:
      s_stashedContainer = g_ArrayElementContainer;
      return sp;
    case kBreakSetStatic:
      if (QkObjectBase* statics = VM_CodeStaticStruct(ctx->code)) statics->AddRealMemberById(kStaticMarkerId, 1.0, 0);
      return sp;
    case kBreakIsStaticOk: {
      const QkObjectBase* statics = ctx->code != nullptr ? ctx->code->m_staticStruct : nullptr;
      const bool ok = statics != nullptr && statics->FindSlot(kStaticMarkerId) != nullptr;
      sp -= 8;
      Item_Set<int32_t>(sp, ok ? 1 : 0);
      return sp;
    }
    case kBreakSetOwner:
      // The token is compared with arrays' owner markers, never followed.
      g_ArrayOwnerToken = reinterpret_cast<void*>(intptr_t(Item_Get<int32_t>(sp)));
      return sp + 8;
    case kBreakPushAC:
      return PushAC(sp, ctx);
    case kBreakPopAF:
      return PopAF(sp, ctx);
    case kBreakPushAF:
      return PushAF(sp, ctx);
    case kBreakCheckIndex: {
      // The index is only inspected, not popped: the instruction after this one still finds it on
      // top.
      const int32_t index = Item_Get<int32_t>(sp);
      if (index < 0) {
        Code_FatalError(ctx, "Array index must be positive");
      } else if (index >= kIndexLimit) {
        Code_FatalError(ctx, "Array index must be < %d", kIndexLimit);
      }
      return sp;
    }
    case kBreakpoint:
      // A break word in the verified code itself: nothing to hand over without a debugger.
      return sp;
    default:
      Code_FatalError(ctx, "Unhandled break instruction %08x", word);
      return sp;
  }
}
