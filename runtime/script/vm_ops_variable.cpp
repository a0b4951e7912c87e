// Variable and stack opcodes: pushes of constants and variables, pops into
// variables, popz, dup and the swap forms. Errors are raised before anything is
// taken off the stack, so an exception finds every item where the verifier said.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "runtime/platform/game_file.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_debug.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_variables.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/value/object_semantics.h"

using namespace vm;

namespace {

// The value a pop stores, made from its item (strings and values are aliases of
// the item, which keeps owning them until the store is done).
RValue PopValueOf(uint8_t type, bool intTarget, const uint8_t* p) {
  // Starts with bits and flags cleared, so a kind that fills only part of the value leaves no
  // stray bytes.
  RValue v;
  v.bits = 0;
  v.flags = 0;
  switch (type) {
    case kTypeDouble:
      v.real = Item_Get<double>(p);
      v.kind = VALUE_REAL;
      break;
    case kTypeInt:
      v.real = Item_Get<int32_t>(p);
      v.kind = VALUE_REAL;
      break;
    case kTypeLong:
      // An int-typed target takes a 64-bit integer as a real, which is exact only up to 2^53:
      // 9007199254740993 is stored as 9007199254740992. Other targets keep all 64 bits.
      if (intTarget) {
        v.real = double(Item_Get<int64_t>(p));
        v.kind = VALUE_REAL;
      } else {
        v.i64 = Item_Get<int64_t>(p);
        v.kind = VALUE_INT64;
      }
      break;
    case kTypeBool:
      v.real = Item_Get<int32_t>(p) != 0 ? 1.0 : 0.0;
      v.kind = VALUE_BOOL;
      break;
    case kTypeString:
      v.str = Item_String(p);
      v.kind = VALUE_STRING;
      break;
    case kTypeVar:
      std::memcpy(&v, p, sizeof v);
      break;
    // The delete and unset forms of pop end here: they have no item on the stack, and the unset
    // kind stands in for the value.
    default:
      v.kind = VALUE_UNSET;
      break;
  }
  return v;
}

// The new string belongs to the stack item, so whoever pops the item must release it, as
// VM_DoPopNull does.
uint8_t* PushFreshString(uint8_t* sp, const char* text) {
  RValue made;
  RValue_SetString(&made, text);
  sp -= 8;
  Item_Set<RefString*>(sp, made.str);
  return sp;
}

}  // namespace

// ---- Variable references -----------------------------------------------------------------

uint8_t* VM_DecodeReference(uint32_t word, const uint8_t* operand, uint8_t* p, VMReference* r) {
  // Reads what the reference left on the stack, starting at p: first the index, then the instance
  // type, 8 bytes each and each only if present. The returned pointer is past them, so with both
  // present it is p + 16.
  const uint32_t ref = Item_Get<uint32_t>(operand);
  r->id = int32_t(ref & kRefIdMask);
  r->forWrite = (ref & kRefForWrite) != 0;
  r->grow = r->forWrite && (ref & kRefNoIndex) != 0;
  // INT_MIN means no index was given; 0 would be a real element.
  r->index = INT_MIN;
  // A reference for writing has an index on the stack even with kRefNoIndex set; there the bit
  // asks for growing instead, as the line above it shows.
  if ((ref & kRefNoIndex) == 0 || r->forWrite) {
    r->index = Item_Get<int32_t>(p);
    p += 8;
  }
  r->typeInWord = (ref & kRefTypeInWord) != 0;
  if (r->typeInWord) {
    r->type = Low16(word);
  } else {
    r->type = Item_Get<int32_t>(p);
    p += 8;
  }
  // Applied after either source of the type, so 5 becomes 100005 whether it came from the word or
  // the stack.
  if ((ref & kRefInstanceId) != 0) r->type += 100000;
  return p;
}

int32_t VM_ArgumentVariableId() { return g_InstanceVariableCount + 1; }

QkObjectBase* VM_ObjectOfValue(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_OBJECT:
      return v->obj;
    case VALUE_PTR:
      // Only a pointer to a live script object stands for one.
      return GCObjectTable_Contains(static_cast<QkObjectBase*>(v->ptr)) ? static_cast<QkObjectBase*>(v->ptr) : nullptr;
    default:
      return nullptr;
  }
}

// The object an instance number names: the first active instance of an object,
// or the instance with that id.
QkObjectBase* VM_FirstInstance(VMExec* ctx, int32_t target) {
  WithIterator it;
  WithIterator::Init(&it, target, ctx->self, ctx->other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    // Objects that are not instances have no instance flags to test, so they are returned at once.
    // For instances, one of the three flags is enough to pass on to the next.
    if (!Object_IsInstance(o)) return o;
    const uint32_t flags = Instance_GetFlags(Instance_FromObject(o));
    if ((flags & (INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT)) == 0) return o;
  }
  return nullptr;
}

// Refs count as numbers here, unlike in the IsPlainNumber helpers of the call and self handlers. A
// caller that needs the two apart has to test VALUE_REF itself.
bool VM_IsNumberKind(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
}

// ---- Push ------------------------------------------------------------------------------------

uint8_t* VM_Push(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  switch (FirstType(word)) {
    case kTypeDouble:
    case kTypeLong:
      sp -= 8;
      // The eight operand bytes are copied as they are, so one case serves both doubles and 64-bit
      // integers.
      std::memcpy(sp, operand, 8);
      return sp;
    case kTypeFloat:
    case kTypeInt:
    case kTypeBool:
      sp -= 8;
      // A float is moved as its raw 32 bits, not converted; the instruction that takes it reads it
      // back as a float.
      Item_Set<uint32_t>(sp, Item_Get<uint32_t>(operand));
      return sp;
    case kTypeShort:
      sp -= 8;
      Item_Set<int32_t>(sp, Low16(word));
      return sp;
    case kTypeString: {
      const int32_t index = Item_Get<int32_t>(operand);
      const char* text = GameData_GetString(index);
      // If the error call returns, a string item is still pushed, so the stack keeps the depth the
      // following code expects.
      if (text == nullptr) Code_FatalError(ctx, "Push :: string index %d is not in the string table", index);
      return PushFreshString(sp, text != nullptr ? text : "");
    }
    case kTypeDebugString: {
      const int32_t index = Item_Get<int32_t>(operand);
      // A missing debug string is no error: a null item is pushed, and VM_DoPopNull and VM_DoRet
      // both accept null strings.
      const char* text = index >= 0 && index < g_VMDebugStringCount ? g_VMDebugStrings[index] : nullptr;
      if (text != nullptr) return PushFreshString(sp, text);
      sp -= 8;
      Item_Set<RefString*>(sp, nullptr);
      return sp;
    }
    case kTypeVar:
      return VM_PushVariable(word, sp, operand, ctx);
    default:
      Code_FatalError(ctx, "Push :: Execution Engine type error");
      return sp;
  }
}

// The double and long case of VM_Push without the switch on type; the two must go on pushing the
// same bytes.
uint8_t* VM_DoPushWide(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec*) {
  sp -= 8;
  std::memcpy(sp, operand, 8);
  return sp;
}

uint8_t* VM_DoPushI(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*) {
  sp -= 8;
  Item_Set<int32_t>(sp, Low16(word));
  return sp;
}

namespace {

// Pushes a copy of a variable's slot; a missing or unset one is reported by
// unset() and pushes undefined.
template <typename Unset>
uint8_t* PushSlot(const RValue* slot, uint8_t* sp, Unset unset) {
  // sp is this function's own copy, so if unset() throws, the caller's stack pointer has not moved
  // and the unfilled item is not seen as a value.
  sp -= 16;
  if (slot == nullptr || RValue_IsUnset(slot)) {
    unset();
    RValue_SetUndefined(Item_Value(sp));
    return sp;
  }
  // The variable keeps its value, so the stack gets a copy of its own that can be freed
  // separately.
  RValue_CopyNew(Item_Value(sp), slot);
  return sp;
}

}  // namespace

uint8_t* VM_DoPushLocal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const int32_t id = int32_t(Item_Get<uint32_t>(operand) & kRefIdMask);
  // A context without locals is treated like a local that was never set: the same error, then
  // undefined.
  const RValue* slot = ctx->locals != nullptr ? ctx->locals->FindSlot(id) : nullptr;
  return PushSlot(slot, sp, [&] {
    Code_FatalError(ctx, "local variable %s(%d) not set before reading it.", Variable_GetName(id), id);
  });
}

uint8_t* VM_DoPushGlobal(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const int32_t id = int32_t(Item_Get<uint32_t>(operand) & kRefIdMask);
  const RValue* slot = g_GlobalObject != nullptr ? g_GlobalObject->FindSlot(id) : nullptr;
  return PushSlot(slot, sp, [&] {
    Code_FatalError(ctx, "global variable name '%s' index (%d) not set before reading it.", Variable_GetName(id), id);
  });
}

uint8_t* VM_DoPushBuiltin(uint32_t, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const int32_t id = int32_t(Item_Get<uint32_t>(operand) & kRefIdMask);
  RValue out;
  // Stays unset when the id is out of range or the variable has no getter, and is pushed like
  // that; a popz of it then throws a reference error.
  RValue_SetUnset(&out);
  if (id >= g_BuiltinVariableCount) {
    Code_FatalError(ctx, "DoPushBuiltin :: variable index is out of range %d max is %d", id, g_BuiltinVariableCount);
  } else if (BuiltinGetter getter = g_BuiltinVariables[id].getter) {
    QkObjectBase* self = VM_SelfObject(ctx);
    // Getters receive null when self is a plain struct rather than an instance. INT_MIN is the
    // same no-index mark VM_DecodeReference uses.
    getter(self != nullptr && Object_IsInstance(self) ? ctx->self : nullptr, INT_MIN, &out);
  }
  sp -= 16;
  std::memcpy(sp, &out, sizeof out);
  return sp;
}

// ---- Pop ---------------------------------------------------------------------------------------

namespace {

// The pop swap form: the top item goes below the next k stack words; then m words go.
uint8_t* PopSwap(uint32_t word, uint8_t* sp) {
  // The low byte of the word is k, the next is m, and the second type gives the top item's size.
  // With a 16-byte A above an 8-byte B, k = 1 and m = 0 leave B above A; m = 1 then drops B as
  // well.
  const uint32_t size = kSlotSize[SecondType(word)];
  const int k = int8_t(word & 0xFF);
  const int m = int8_t((word >> 8) & 0xFF);
  uint8_t held[16];
  std::memcpy(held, sp, size);
  // The top item is held aside because this move overwrites it. Source and destination overlap
  // when 8 * k exceeds the item size, so memcpy would not do.
  std::memmove(sp, sp + size, size_t(8 * k));
  std::memcpy(sp + 8 * k, held, size);
  return sp + 8 * m;
}

}  // namespace

uint8_t* VM_Pop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const uint8_t first = FirstType(word);
  const uint8_t second = SecondType(word);
  // A short first type marks the swap form, which names no variable, so it leaves before the
  // operand is used.
  if (first == kTypeShort) return PopSwap(word, sp);
  if (first != kTypeVar && first != kTypeInt) {
    Code_FatalError(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  // These two forms bring no value item, so they skip the type check and the reference data starts
  // at sp itself.
  const bool noValue = second == kTypeDelete || second == kTypeUnset;
  if (!noValue && (second > kTypeString || second == kTypeFloat)) {
    Code_FatalError(ctx, "Pop :: Execution Engine");
    return sp;
  }
  // Nothing is popped here: the value only aliases the item, and VM_StoreVariable gets both sp and
  // the position after the value.
  RValue value = PopValueOf(second, first == kTypeInt, sp);
  uint8_t* after = noValue ? sp : sp + kSlotSize[second];
  return VM_StoreVariable(word, sp, after, operand, ctx, second, &value);
}

uint8_t* VM_DoPopLocalFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  VMReference r;
  // The 16-byte value is on top and the index or type of the reference lies beneath it, so
  // decoding starts at sp + 16 and returns the final stack top.
  uint8_t* after = VM_DecodeReference(word, operand, sp + 16, &r);
  RValue* value = Item_Value(sp);
  if (ctx->locals != nullptr) {
    // A local that does not exist yet is created by the store. The locals object is made the owner
    // while the value is written into it.
    if (RValue* slot = ctx->locals->FindOrAllocSlot(r.id)) {
      const GCOwnerScope owner(ctx->locals);
      RValue_SetIndexed(slot, value, ctx->self, r.index);
    }
  }
  // Runs whether or not a slot was found: the stack's own hold on the value ends here.
  RValue_Free(value);
  return after;
}

// ---- popz, dup ------------------------------------------------------------------------------------

uint8_t* VM_DoPopNull(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  // Break words have 0xFF as their top byte and share this handler with popz. The test must come
  // first, since their type bits do not describe an item to drop.
  if (word >= 0xFF000000u) return VM_DoBreak(word, sp, operand, ctx);
  switch (FirstType(word)) {
    case kTypeVar: {
      RValue* v = Item_Value(sp);
      // Thrown before the item is freed or sp moves, so the unwinding code still finds it in
      // place.
      if (RValue_IsUnset(v)) ThrowReferenceError("DoPopNull : Could not find variable");
      RValue_Free(v);
      return sp + 16;
    }
    case kTypeString:
    case kTypeDebugString:
      if (RefString* s = Item_String(sp)) RefString_Release(s);
      return sp + 8;
    // The remaining types are 8-byte numbers that own nothing.
    default:
      return sp + 8;
  }
}

uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, const uint8_t*, VMExec*) {
  const uint8_t type = FirstType(word);
  const int32_t c = Low16(word);
  // The sign of the low half picks the mode. From 0 up it copies c + 1 items: c = 1 with a var
  // type duplicates the top two values, 32 bytes.
  if (c >= 0) {
    const int n = (c & 0x7FFF) + 1;
    const uint32_t size = kSlotSize[type];
    const size_t block = size_t(n) * size;
    sp -= block;
    std::memcpy(sp, sp + block, block);
    if (type == kTypeVar) {
      for (int k = 0; k < n; ++k) {
        RValue* copy = Item_Value(sp + 16 * k);
        // The block copy duplicated the pointer without counting it; this gives the copy a
        // reference of its own, so both items can be freed.
        if (RValue_HoldsRef(copy)) RValue_CopyRef(copy, Item_Value(sp + block + 16 * k));
      }
    } else if (type == kTypeString) {
      for (int k = 0; k < n; ++k) {
        const RefString* s = Item_String(sp + block + 8 * k);
        RValue made;
        // Strings are made anew from their text, so the two items never share one RefString and
        // each is released on its own.
        RValue_SetString(&made, s != nullptr ? s->text : nullptr);
        Item_Set<RefString*>(sp + 8 * k, made.str);
      }
    }
    return sp;
  }
  // Swap mode: rotate a block of items (the verifier checked their kinds).
  if (type != kTypeInt && type != kTypeVar && type != kTypeShort) {
    Code_Error("Argument type %d currently unhandled by DoDup swap mode", int(type));
    return sp;
  }
  // The low 11 bits are a, the next four b. A low half of 0x8801 gives a = 1 and b = 1, which for
  // ints swaps the top two 8-byte items.
  const int a = c & 0x7FF;
  const int b = (c >> 11) & 0xF;
  const uint32_t size = type == kTypeInt ? 8u : 16u;
  // The two counts trade roles by type. With X, Y, Z from the top, a = 2 and b = 1, the var form
  // gives Z, X, Y and the short form gives Y, Z, X.
  const size_t first = size_t(type == kTypeShort ? b : a) * size;  // the part that ends up below
  const size_t whole = size_t(a + b) * size;
  // Items change places but none is copied or dropped, so no reference counts change and sp stays
  // where it was.
  std::rotate(sp, sp + first, sp + whole);
  return sp;
}
