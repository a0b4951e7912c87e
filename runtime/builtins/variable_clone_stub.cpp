// Stub of the variable clone routine until the core builtins land.
#include "runtime/builtins/variable_clone_stub.h"

#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"

// Copies each set variable of the source into the destination, replacing the value under the same
// id. The destination is pushed as GC owner around each assignment; a source without a variable
// map copies nothing.
void Variable_CloneInto(QkObjectBase* destination, QkObjectBase* source, int32_t) {
  if (destination == nullptr || source == nullptr || source->m_variables == nullptr) return;
  const VariableMap* map = source->m_variables;
  for (int32_t i = 0; i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash == 0 || RValue_IsUnset(e.slot)) continue;
    RValue* slot = destination->FindOrAllocSlot(e.id);
    if (slot == nullptr) continue;
    GC_PushOwner(destination);
    RValue_Assign(slot, e.slot);
    GC_PopOwners(1);
  }
}
