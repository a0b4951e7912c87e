// push.v and pop.v: variable reads and writes of interpreted code by instance
// type (self, other, all, an object, an instance, global, builtin, local,
// a value or a keyed container on the stack, arguments, the static struct).
#include "runtime/script/vm_variables.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "runtime/platform/real_to_int.h"
#include "runtime/value/instance_lists.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_semantics.h"

using namespace vm;

namespace {

// A missing object is only a failed read here. The caller chooses how to report it.
bool ReadObject(QkObjectBase* object, const VMReference& r, RValue* out) {
  return object != nullptr && Variable_GetFromObject(object, r.id, r.index, out, r.forWrite, r.grow);
}

// The locals object's slot of the id, made when missing; null without locals.
RValue* LocalSlot(VMExec* ctx, int32_t id) { return ctx->locals != nullptr ? ctx->locals->FindOrAllocSlot(id) : nullptr; }

bool ReadLocal(VMExec* ctx, const VMReference& r, RValue* out) {
  RValue* slot = LocalSlot(ctx, r.id);
  if (slot == nullptr) return false;
  // A read for writing is the first step of storing into an element, so the slot must hold an
  // array. A local holding 5 is released and replaced by a new array, which the rest of the access
  // then fills.
  if (r.forWrite && RValue_Kind(slot) != VALUE_ARRAY) {
    RValue_Free(slot);
    ArrayRef* made = ArrayRef_Create();
    slot->arr = made;
    slot->flags = 0;
    slot->kind = VALUE_ARRAY;
    // The new array hangs from the locals object, and the collector must learn of that link.
    if (made != nullptr) GC_WriteBarrier(ctx->locals, made->owner);
  }
  // The locals stand as current owner only during the indexed read. The earlier owner is put back
  // because reads can nest inside one another.
  QkObjectBase* saved = g_VariableCurrentOwner;
  g_VariableCurrentOwner = ctx->locals;
  const bool ok = RValue_GetIndexed(out, slot, ctx->self, r.index, r.forWrite, r.grow);
  g_VariableCurrentOwner = saved;
  return ok;
}

bool IsGlobalBuiltin(int32_t id) {
  // Ids below this range are per-instance variables and are handled through self. The last test
  // keeps the id inside g_BuiltinVariables, which the callers index without checking again.
  return id >= g_InstanceVariableCount && id <= kBuiltinVariableIdLast && id < g_BuiltinVariableCount;
}

// Splits a reference into an argument number and an element within it. If `argument` has id A,
// then A with index 3 gives slot 3 and no element, A + 1 with index 2 gives slot 0 and element 2,
// and A + 3 gives slot 2. INT_MIN as the result means the reference names no argument, as for an
// id below A or a plain `argument` without an index.
int32_t ArgumentSlot(const VMReference& r, int32_t* elementIndex) {
  const int32_t argument = VM_ArgumentVariableId();
  *elementIndex = INT_MIN;
  if (r.id == argument) return r.index;
  // argument0 and every id above it: the argument that far past argument0 (none
  // past the slots, so it reads as undefined).
  if (r.id > argument) {
    *elementIndex = r.index;
    return r.id - argument - 1;
  }
  return INT_MIN;
}

// Argument k of the enclosing function `levels` scopes out: the argument array
// kept in slot 0 of the locals object that many prototype links up.
RValue* EnclosingArgument(VMExec* ctx, int32_t id) {
  // The id packs two bytes: 0x0203 means argument 3 of the function two scopes out.
  const int32_t number = id & 0xFF;
  const int32_t levels = (id >> 8) & 0xFF;
  // Zero levels means the running function, whose arguments are in the current argument block and
  // not behind the locals object.
  if (levels == 0) return number < g_CurrentArguments.count ? &g_CurrentArguments.values[number] : nullptr;
  QkObjectBase* scope = ctx->locals;
  for (int32_t k = 0; k < levels && scope != nullptr; ++k) scope = scope->m_prototype;
  const RValue* holder = scope != nullptr ? scope->FindSlot(0) : nullptr;
  // The path is slot 0 of the scope, an object, then slot 1 of that object, an array. Every step
  // is checked by kind, and a mismatch gives null instead of reading one kind of value as another.
  if (holder == nullptr || RValue_Kind(holder) != VALUE_OBJECT || holder->obj == nullptr) return nullptr;
  RValue* arguments = holder->obj->FindSlot(1);
  if (arguments == nullptr || RValue_Kind(arguments) != VALUE_ARRAY || arguments->arr == nullptr) return nullptr;
  if (number >= arguments->arr->length) return nullptr;
  return &arguments->arr->items[number];
}

// Serves only the message about a variable not set before reading. Types without an instance
// behind them get fixed words, the others are named by Variable_GetTargetName.
const char* TargetName(VMExec* ctx, int32_t type, int32_t id) {
  switch (type) {
    case kLocal:
      return "local";
    case kArgument:
    case kEnclosingArgument:
      return "argument";
    case kStatic:
      return "static";
    case kStackTop:
    case kKeyed:
      return "<stack>";
    default:
      return Variable_GetTargetName(ctx->self, ctx->other, type, id);
  }
}

// What a -9 target value names. Null when it names nothing: reported then,
// unless bad references are tolerated (*tolerated).
QkObjectBase* StackTarget(VMExec* ctx, const RValue* target, const VMReference& r, bool* tolerated) {
  *tolerated = false;
  const uint32_t kind = RValue_Kind(target);
  if (VM_IsNumberKind(kind)) {
    // A number stands for an instance or object index, and a read takes the first instance it
    // finds. A null result has been reported here, so the caller must not report it again.
    const int32_t n = Variable_TargetNumber(target);
    QkObjectBase* o = VM_FirstInstance(ctx, n);
    if (o == nullptr) Code_FatalError(ctx, "Unable to find instance for object index %d", n);
    return o;
  }
  switch (kind) {
    case VALUE_OBJECT:
    case VALUE_PTR: {
      QkObjectBase* o = VM_ObjectOfValue(target);
      if (o == nullptr) Code_FatalError(ctx, "Unable to get object for index %d\n", -1);
      return o;
    }
    case VALUE_STRING:
      Code_FatalError(ctx, "Unable to use string \"%s\" as struct",
                      target->str != nullptr && target->str->text != nullptr ? target->str->text : "");
      return nullptr;
    case VALUE_UNDEFINED:
    case VALUE_UNSET: {
      // Tolerance covers only undefined and unset targets. A number that finds no instance, or a
      // string, is reported whatever this setting says.
      if (g_VMBadRefsIgnore) {
        *tolerated = true;
        return nullptr;
      }
      char message[1024];
      std::snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", "undefined",
                    Variable_GetName(r.id), r.id, r.index);
      // An unset target raises a reference error, while one that holds undefined is an ordinary
      // code error.
      if (kind == VALUE_UNSET) {
        ThrowReferenceError(message);
      } else {
        Code_ErrorText(message);
      }
      return nullptr;
    }
    default: {
      // Any other kind is converted to an integer and looked up like a number.
      const int32_t n = RValue_ToInt32(target);
      QkObjectBase* o = VM_FirstInstance(ctx, n);
      if (o == nullptr) Code_FatalError(ctx, "Unable to get object for index %d\n", n);
      return o;
    }
  }
}

// A keyed access whose container is undefined or unset names nothing: reported
// always (tolerating bad references is for stack-top targets only).
void ReportUnresolvedContainer(const RValue* container, const VMReference& r) {
  char message[1024];
  std::snprintf(message, sizeof message, "Variable %s.%s(%d, %d) cannot be resolved.", "undefined",
                Variable_GetName(r.id), r.id, r.index);
  if (RValue_Kind(container) == VALUE_UNSET) {
    ThrowReferenceError(message);
  } else {
    Code_ErrorText(message);
  }
}

// The element a keyed access's key names in an array container.
int32_t KeyIndex(const RValue* key) { return Real_ToInt32(RValue_ToReal(key)); }

// The text of a key of a keyed access, or null.
bool KeyText(const RValue* key, RValue* text) {
  // Set first, so the caller's RValueTemp has a valid value to release even when the conversion
  // fails.
  RValue_SetUnset(text);
  return JS_ToString(text, key) == 0 && RValue_Kind(text) == VALUE_STRING && text->str != nullptr;
}

// When a read hands out a pointer to an array element, the context is told of the pointer and of
// the array it lies in, or null if no container is known. Other results pass through untouched.
void NoteHandedOut(VMExec* ctx, const RValue* out) {
  if (RValue_Kind(out) == VALUE_PTR && (out->flags & kArrayElementRefMark) != 0) {
    ArrayRef* array = g_ArrayElementContainer != nullptr ? g_ArrayElementContainer->m_array : nullptr;
    VM_NoteElementPointer(ctx, out->ptr, array);
  }
}

}  // namespace

// ---- Reads --------------------------------------------------------------------------------

uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  // The read stores into nothing an outer caller is writing: an empty owner entry.
  const GCOwnerScope owner(nullptr);
  VMReference r;
  uint8_t* p = VM_DecodeReference(word, operand, sp, &r);
  RValue out;
  RValue_SetUnset(&out);
  // The access functions report the cause of a failure through these globals. Without the reset, a
  // flag left by an earlier access could pick the wrong message below.
  g_VariableIndexOutOfRange = false;
  g_VariableNoInstance = false;
  bool ok = false;
  bool tolerated = false;
  uint8_t* targets = p;
  int targetCount = 0;
  // Only a stack form given in the instruction word has its targets on the stack. The same type
  // coming from elsewhere becomes INT_MIN, which ends in the default case, so no stack item is
  // mistaken for a target.
  const int32_t type = (!r.typeInWord && (r.type == kStackTop || r.type == kKeyed)) ? INT_MIN : r.type;

  switch (type) {
    case kSelf:
      ok = ReadObject(VM_SelfObject(ctx), r, &out);
      break;
    case kOther:
      ok = ReadObject(reinterpret_cast<QkObjectBase*>(ctx->other), r, &out);
      break;
    case kNoone:
      // No read is tried. The flag selects the message about a missing instance.
      g_VariableNoInstance = true;
      break;
    case kGlobal:
      ok = Variable_GetGlobal(r.id, r.index, &out, r.forWrite, r.grow);
      break;
    case kBuiltin:
      // The order matters: an id marked as global wins over the builtin table, and what neither
      // claims is a variable of self.
      if (Variable_IsMarkedGlobal(r.id)) {
        ok = Variable_GetGlobal(r.id, r.index, &out, r.forWrite, r.grow);
      } else if (IsGlobalBuiltin(r.id)) {
        BuiltinGetter getter = g_BuiltinVariables[r.id].getter;
        ok = getter != nullptr && getter(ctx->self, r.index, &out);
      } else {
        ok = ReadObject(VM_SelfObject(ctx), r, &out);
      }
      break;
    case kLocal:
      ok = ReadLocal(ctx, r, &out);
      break;
    case kLocalOrSelf:
      // Only ids from kVariableIdScriptBase up can be locals. ReadLocal makes a missing slot,
      // which reads as unset, so an unset result also falls through to self.
      if (r.id >= kVariableIdScriptBase && ctx->locals != nullptr) ok = ReadLocal(ctx, r, &out);
      if (!ok || RValue_IsUnset(&out)) ok = ReadObject(VM_SelfObject(ctx), r, &out);
      break;
    case kStackTop: {
      targetCount = 1;
      QkObjectBase* object = StackTarget(ctx, Item_Value(targets), r, &tolerated);
      if (tolerated) {
        RValue_SetUndefined(&out);
        ok = true;
      } else {
        ok = ReadObject(object, r, &out);
        // StackTarget has already reported the missing object. Reading as undefined avoids a
        // second error below and still leaves one value to push.
        if (object == nullptr) ok = true, RValue_SetUndefined(&out);
      }
      break;
    }
    case kKeyed: {
      targetCount = 2;
      // The key was pushed last and lies on top. The container is the item 16 bytes above it in
      // memory.
      RValue* key = Item_Value(targets);
      RValue* container = Item_Value(targets + 16);
      const uint32_t kind = RValue_Kind(container);
      if (kind == VALUE_ARRAY) {
        // The key becomes an element number: 2.0 reads element 2. The write flags of the reference
        // are not passed on.
        ok = RValue_GetIndexed(&out, container, ctx->self, KeyIndex(key), false, false);
      } else if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET) {
        ReportUnresolvedContainer(container, r);
        // The container has been reported, so the result counts as a successful read of undefined.
        RValue_SetUndefined(&out);
        ok = true;
      } else {
        QkObjectBase* object = VM_IsNumberKind(kind) ? VM_FirstInstance(ctx, Variable_TargetNumber(container))
                                                     : VM_ObjectOfValue(container);
        // The key's text goes however the read ends: a getter may raise.
        RValueTemp text;
        if (object != nullptr && KeyText(key, &text.v)) {
          JS_Get(object, &out, text.v.str->text);
          // A member the object lacks reads as undefined in the keyed form. In the named forms an
          // unset result is reported as not set before reading.
          if (RValue_IsUnset(&out)) RValue_SetUndefined(&out);
          ok = true;
        }
      }
      break;
    }
    case kEnclosingArgument:
      // An argument that cannot be reached leaves ok false, so it is reported as a failed read.
      if (RValue* argument = EnclosingArgument(ctx, r.id)) {
        ok = RValue_GetIndexed(&out, argument, ctx->self, r.index, false, false);
      }
      break;
    case kUnsetTarget:
      // The result is still unset, which leads to the report that the variable was not set before
      // reading it.
      ok = true;
      break;
    case kArgument: {
      int32_t element = INT_MIN;
      const int32_t k = ArgumentSlot(r, &element);
      if (k == INT_MIN) break;
      // Reading past the arguments passed is no error: with two given, argument5 is undefined. The
      // test also protects the access to the values below.
      if (k < 0 || k >= g_CurrentArguments.count) {
        RValue_SetUndefined(&out);
        ok = true;
      } else {
        ok = RValue_GetIndexed(&out, &g_CurrentArguments.values[k], ctx->self, element, false, false);
      }
      break;
    }
    case kStatic:
      ok = ctx->code != nullptr && ReadObject(ctx->code->GetStaticStruct(), r, &out);
      break;
    default:
      // Types from 0 up name objects or instances. Any negative type without a case of its own
      // leaves ok false and is reported.
      if (type == kAll || type >= 0) ok = Variable_GetValueByIdQuiet(type, r.id, r.index, &out, r.forWrite, r.grow);
      break;
  }

  // The reports do not skip the end of the function: if one returns, out is still pushed, so the
  // stack keeps the layout the verifier computed for this instruction.
  if (!ok) {
    // For self the message shows the instance's id in place of the type code.
    const int32_t shown = type == kSelf && ctx->self != nullptr ? CInstance_GetId(VM_SelfObject(ctx)) : r.type;
    if (g_VariableIndexOutOfRange) {
      Code_FatalError(ctx, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                      g_VariableOutOfRangeIndex, g_VariableOutOfRangeBound, r.type, Variable_GetName(r.id), r.id,
                      r.index);
    } else if (g_VariableNoInstance) {
      Code_FatalError(ctx, "Unable to find any instance for object index '%d' name '%s'", r.type,
                      Object_Exists(r.type) ? Object_GetName(r.type) : "<undefined>");
    } else {
      Code_FatalError(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown, Variable_GetName(r.id), r.id,
                      r.index);
    }
  } else if (RValue_IsUnset(&out)) {
    Code_FatalError(ctx, "Variable %s.%s(%d, %d) not set before reading it.", TargetName(ctx, r.type, r.id),
                    Variable_GetName(r.id), r.id, r.index);
  }
  NoteHandedOut(ctx, &out);
  // The targets must live until the read is over, since the object or array read from may be held
  // only by them.
  for (int k = 0; k < targetCount; ++k) RValue_Free(Item_Value(targets + 16 * k));
  // Every read ends with one 16-byte value on the stack. A plain read moves the pointer down 16, a
  // stack-top read puts the result where its target was, and a keyed read drops two items for one
  // and so ends 16 higher.
  p = targets + 16 * targetCount;
  p -= 16;
  // The value moves to the stack with its reference, so out is not released afterwards.
  std::memcpy(p, &out, sizeof out);
  return p;
}

// ---- Writes --------------------------------------------------------------------------------

uint8_t* VM_StoreVariable(uint32_t word, uint8_t* sp, uint8_t* after, const uint8_t* operand, VMExec* ctx,
                          uint8_t valueType, RValue* value) {
  VMReference r;
  // Decoding starts at after, the stack beyond the value. sp still points at the value's item,
  // which is needed for the release at the end.
  uint8_t* targets = VM_DecodeReference(word, operand, after, &r);
  if (r.forWrite) value->flags &= ~MEMBER_CONFIGURABLE;
  // A delete runs through the same switch as a store, but pushes a bool saying whether it worked.
  // The cases below keep that answer in deleted.
  const bool deleting = valueType == kTypeDelete;
  bool deleted = true;
  bool ok = true;
  int targetCount = 0;
  g_VariableIndexOutOfRange = false;
  const int32_t type = (!r.typeInWord && (r.type == kStackTop || r.type == kKeyed)) ? INT_MIN : r.type;

  switch (type) {
    case kSelf:
      ok = Variable_SetOnObject(VM_SelfObject(ctx), r.id, r.index, value);
      break;
    case kOther:
      ok = Variable_SetOnObject(reinterpret_cast<QkObjectBase*>(ctx->other), r.id, r.index, value);
      break;
    case kGlobal:
      // The global setter gives no result here, so ok stays true.
      Variable_SetGlobal(r.id, r.index, value);
      break;
    case kBuiltin:
      if (Variable_IsMarkedGlobal(r.id)) {
        Variable_SetGlobal(r.id, r.index, value);
      } else if (IsGlobalBuiltin(r.id)) {
        const BuiltinVariable& entry = g_BuiltinVariables[r.id];
        if (entry.writable && entry.setter != nullptr) {
          ok = entry.setter(ctx->self, r.index, value);
        } else {
          // A builtin that cannot be written is reported here. ok stays true so that the general
          // failure message is not added to this one.
          Code_Error("unable to set built in variable %s\n", BuiltinVariable_GetName(r.id));
        }
      } else {
        ok = Variable_SetOnObject(VM_SelfObject(ctx), r.id, r.index, value);
      }
      break;
    case kLocal: {
      if (deleting) {
        // Looked up before the store, which overwrites the slot, and with FindSlot so that the
        // question itself does not create one.
        const RValue* slot = ctx->locals != nullptr ? ctx->locals->FindSlot(r.id) : nullptr;
        deleted = slot != nullptr && RValue_Kind(slot) == VALUE_UNDEFINED;
      }
      if (RValue* slot = LocalSlot(ctx, r.id)) {
        // The locals are named as owner while the store runs, because the slot being written
        // belongs to them.
        const GCOwnerScope owner(ctx->locals);
        RValue_SetIndexed(slot, value, ctx->self, r.index);
      } else {
        deleted = false;
      }
      break;
    }
    case kLocalOrSelf:
      // Unlike the read of this type, a write does not try the locals: it goes to a marked global
      // or to self.
      if (Variable_IsMarkedGlobal(r.id)) {
        Variable_SetGlobal(r.id, r.index, value);
      } else {
        ok = Variable_SetOnObject(VM_SelfObject(ctx), r.id, r.index, value);
      }
      break;
    case kStackTop: {
      targetCount = 1;
      RValue* target = Item_Value(targets);
      const uint32_t kind = RValue_Kind(target);
      if (VM_IsNumberKind(kind)) {
        // The number is passed on as it is and not resolved to a first instance, as the read does.
        ok = Variable_SetValueByIdChecked(Variable_TargetNumber(target), r.id, r.index, value);
      } else if (QkObjectBase* object = VM_ObjectOfValue(target)) {
        ok = Variable_SetOnObject(object, r.id, r.index, value);
      } else if (deleting && kind == VALUE_UNSET) {
        ThrowReferenceError("Cannot find variable to delete");
        deleted = false;
      } else if (!g_VMBadRefsIgnore) {
        // Reached when the target names no object. If bad references are tolerated, the store is
        // dropped without a message and deleted keeps its true.
        Code_Error("Variable %s.%s(%d, %d) cannot be resolved.", RValue_GetKindName(target), Variable_GetName(r.id), r.id,
                   r.index);
        deleted = false;
      }
      break;
    }
    case kKeyed: {
      targetCount = 2;
      RValue* key = Item_Value(targets);
      RValue* container = Item_Value(targets + 16);
      const uint32_t kind = RValue_Kind(container);
      // Only a struct container takes a member: a pointer, even to a live object,
      // is refused like any other container.
      QkObjectBase* object = kind == VALUE_OBJECT ? VM_ObjectOfValue(container) : nullptr;
      if (object != nullptr) {
        // The key's text goes however the write ends: a setter may raise.
        RValueTemp text;
        if (!KeyText(key, &text.v)) {
          Code_Error("could not convert array-style access key to a string");
          deleted = false;
          // Leaves the switch, not the function, so the value and both targets are still released
          // below.
          break;
        }
        // A delete asks the object's own hook and takes its answer. Only a store goes through
        // JS_Put.
        if (deleting) {
          RValueTemp answer;
          if (object->m_deleteProperty != nullptr) object->m_deleteProperty(object, &answer.v, text.v.str->text, false);
          deleted = RValue_ToBool(&answer.v);
        } else {
          JS_Put(object, value, text.v.str->text, false);
        }
      } else if (kind == VALUE_ARRAY) {
        // A delete on an array also comes here: it stores the given value in the element and
        // answers true.
        RValue_SetIndexed(container, value, ctx->self, KeyIndex(key));
      } else if (deleting && kind == VALUE_UNSET) {
        ThrowReferenceError("Cannot find variable to delete");
        deleted = false;
      } else if (!g_VMBadRefsIgnore) {
        RValueTemp text;
        const bool named = KeyText(key, &text.v);
        deleted = false;
        Code_Error("Variable %s[%s](%d, %d) cannot be resolved.", RValue_GetKindName(container),
                   named ? text.v.str->text : "?", r.id, r.index);
      }
      break;
    }
    case kEnclosingArgument:
      if (RValue* argument = EnclosingArgument(ctx, r.id)) {
        RValue_SetIndexed(argument, value, ctx->self, r.index);
      } else {
        Code_FatalError(ctx, "Unable to find any instance for argument scope '%d / %d'", r.id & 0xFF, (r.id >> 8) & 0xFF);
      }
      // An enclosing function's argument can be assigned but not deleted, so the answer is false
      // whether or not it was found.
      deleted = false;
      break;
    case kArgument: {
      int32_t element = INT_MIN;
      const int32_t k = ArgumentSlot(r, &element);
      // INT_MIN from ArgumentSlot fails the first test, so a reference to no argument and one past
      // the count end the same way. A write past the arguments fails, where a read gives
      // undefined.
      if (k >= 0 && k < g_CurrentArguments.count) {
        RValue_SetIndexed(&g_CurrentArguments.values[k], value, ctx->self, element);
      } else {
        ok = false;
      }
      break;
    }
    case kStatic: {
      QkObjectBase* statics = ctx->code != nullptr ? ctx->code->GetStaticStruct() : nullptr;
      RValue* slot = statics != nullptr ? statics->FindSlot(r.id) : nullptr;
      // A static that already has a slot is written in place, with the static struct as owner.
      // Otherwise the general object setter handles the id.
      if (slot != nullptr) {
        const GCOwnerScope owner(statics);
        RValue_SetIndexed(slot, value, ctx->self, r.index);
      } else {
        ok = Variable_SetOnObject(statics, r.id, r.index, value);
      }
      break;
    }
    default:
      // What remains is all, an object or an instance. Negative types without a case, noone and
      // the INT_MIN made above among them, are refused with their own message.
      if (type == kAll || type >= 0) {
        ok = Variable_SetValueByIdChecked(type, r.id, r.index, value);
      } else {
        Code_FatalError(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.type,
                        Variable_GetName(r.id));
        deleted = false;
      }
      break;
  }
  if (!ok) {
    // The index error comes first because it is the more exact cause. The flag was cleared before
    // the switch, so it can only come from this store.
    if (g_VariableIndexOutOfRange) {
      Code_FatalError(ctx, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                      g_VariableOutOfRangeIndex, g_VariableOutOfRangeBound, r.type, Variable_GetName(r.id), r.id,
                      r.index);
    } else if (const char* reason = Variable_ReadOnlyReason()) {
      // Managed objects are read-only for now: the reason says why.
      Code_FatalError(ctx, "Pop :: Execution Error - Variable set failed %s. %s", Variable_GetName(r.id), reason);
    } else {
      Code_FatalError(ctx, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                      Variable_GetName(r.id));
    }
    deleted = false;
  }
  // The store took its own copy: the items go.
  if (valueType == kTypeVar) RValue_Free(Item_Value(sp));
  // A string item holds a bare RefString and no full value, so it drops one reference. Items of
  // the plain number types own nothing and need no release.
  if (valueType == kTypeString) {
    if (RefString* s = Item_String(sp)) RefString_Release(s);
  }
  // Freed after the messages above, and after the store that may have worked on a container held
  // only by the stack.
  for (int k = 0; k < targetCount; ++k) RValue_Free(Item_Value(targets + 16 * k));
  uint8_t* p = targets + 16 * targetCount;
  if (deleting) {
    // The answer takes one 16-byte place: a keyed delete drops 32 bytes of targets and gives 16
    // back. A plain store pushes nothing.
    p -= 16;
    RValue* answer = Item_Value(p);
    // The bool is kept as a real, 1.0 or 0.0, under the kind VALUE_BOOL.
    answer->real = deleted ? 1.0 : 0.0;
    answer->flags = 0;
    answer->kind = VALUE_BOOL;
  }
  return p;
}
