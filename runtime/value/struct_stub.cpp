// Stub of struct services until structs and method values land.
#include "runtime/value/struct_stub.h"

#include "runtime/script/variable_ids.h"
#include "runtime/value/gc_stub.h"

int32_t g_StructToStringId = -1;

namespace {
QkObjectBase* g_BaseStructPrototype = nullptr;
}

// Answers each lookup as if the property did not exist: out becomes unset whatever the name.
void Struct_GetOwnPropertyHook(QkObjectBase*, RValue* out, const char*) { RValue_SetUnset(out); }
void Struct_DeletePropertyHook(QkObjectBase*, RValue*, const char*, bool) {}
void Struct_DefineOwnPropertyHook(QkObjectBase*, const char*, RValue*, bool) {}

QkObjectBase* Struct_CreateBasePrototype() {
  if (g_BaseStructPrototype == nullptr) {
    g_StructToStringId = Variable_GetOrAddId("toString");
    // The id is not kept; the call only makes sure that the name is registered.
    Variable_GetOrAddId("length");
    QkObjectBase* prototype = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    prototype->m_className = "struct";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    GCRootContainer_Add(prototype);
    // Stored last, which is enough here because nothing above asks for this prototype again.
    g_BaseStructPrototype = prototype;
  }
  return g_BaseStructPrototype;
}

// Gives undefined instead of text.
void Struct_DefaultToString(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetUndefined(&result);
}

// Ignores all its arguments. The object has the struct kind and only its class name says
// "Function", so the routine cannot be reached through it.
QkObjectBase* Function_CreateNative(NativeFunction, uint32_t, bool) {
  QkObjectBase* function = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  function->m_className = "Function";
  function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
  return function;
}
