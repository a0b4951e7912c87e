// Handlers that preparation picks for the commonest variable instructions: a
// push or pop of a whole member of self, named in the instruction. They finish
// at once when the member is an own member holding a plain number and hand
// everything else to the general push and pop, which then do exactly what
// they would have done alone.
#include <cstring>

#include "runtime/script/builtin_variables.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/script/vm_context.h"
#include "runtime/script/vm_opcodes.h"
#include "runtime/script/vm_variables.h"
#include "runtime/value/qk_object.h"

using namespace vm;

namespace {

// Kinds a member read or write copies as 16 bytes with nothing else to do.
bool IsPlainNumber(uint32_t kind) {
  constexpr uint32_t kPlain = 1u << VALUE_REAL | 1u << VALUE_INT32 | 1u << VALUE_INT64 | 1u << VALUE_BOOL;
  const uint32_t k = kind & KIND_MASK;
  return k < 32 && (kPlain >> k & 1) != 0;
}

// The own slot of a member of self that is no instance builtin, or null
// (inline in both handlers: it is most of their work).
[[gnu::always_inline]] inline RValue* OwnSlot(QkObjectBase* self, int32_t id) {
  if (self == nullptr) return nullptr;
  if (id <= kBuiltinVariableIdLast && id < g_InstanceVariableCount && self->m_objectKind == OBJECT_KIND_INSTANCE) {
    return nullptr;
  }
  return self->FindSlot(id);
}

int32_t IdOf(const uint8_t* operand) { return int32_t(Item_Get<uint32_t>(operand) & kRefIdMask); }

}  // namespace

bool VM_IsSelfMemberReference(uint32_t word, const uint8_t* operand) {
  const uint32_t ref = Item_Get<uint32_t>(operand);
  return (ref & (kRefTypeInWord | kRefNoIndex | kRefForWrite | kRefInstanceId)) == (kRefTypeInWord | kRefNoIndex) &&
         Low16(word) == kSelf;
}

uint8_t* VM_DoPushSelfFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  const RValue* slot = OwnSlot(VM_SelfObject(ctx), IdOf(operand));
  if (slot == nullptr || !IsPlainNumber(slot->kind)) return VM_PushVariable(word, sp, operand, ctx);
  g_VariableIndexOutOfRange = false;
  g_VariableNoInstance = false;
  sp -= 16;
  std::memcpy(sp, slot, sizeof(RValue));
  return sp;
}

uint8_t* VM_DoPopSelfFast(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* ctx) {
  QkObjectBase* self = VM_SelfObject(ctx);
  const bool fromVar = SecondType(word) == kTypeVar;
  const uint32_t valueKind = fromVar ? Item_Value(sp)->kind : uint32_t(VALUE_REAL);
  // Managed instances check every write: the general store does that.
  RValue* slot = Variable_WritesAreChecked(self) ? nullptr : OwnSlot(self, IdOf(operand));
  if (slot == nullptr || !IsPlainNumber(slot->kind) || !IsPlainNumber(valueKind)) {
    return VM_Pop(word, sp, operand, ctx);
  }
  g_VariableIndexOutOfRange = false;
  if (fromVar) {
    std::memcpy(slot, sp, sizeof(RValue));
    return sp + 16;
  }
  RValue_SetReal(slot, Item_Get<double>(sp));
  return sp + 8;
}
