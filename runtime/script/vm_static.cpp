// Static structs of running interpreted code.
#include "runtime/script/vm_static.h"

#include "runtime/script/arguments.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/script/vm_context.h"
#include "runtime/value/gc.h"
#include "runtime/value/qk_object.h"

QkObjectBase* VM_CodeStaticStruct(CCode* code) {
  if (code == nullptr) return nullptr;
  // Once the field is set, the naming and the scan of the script table below are both skipped.
  if (code->m_staticStruct != nullptr) return code->m_staticStruct;
  QkObjectBase* made = code->GetStaticStruct();
  if (made == nullptr) return nullptr;
  if (code->m_name != nullptr) made->m_className = code->m_name;
  // Several scripts can share one unit, so the scan does not stop at the first match. A script
  // that already has a static struct keeps it.
  for (int32_t i = 0; i < Script_GetCount(); ++i) {
    CScript* script = Script_Get(i);
    if (script != nullptr && script->m_code == code && script->m_staticStruct == nullptr) {
      script->m_staticStruct = made;
    }
  }
  return made;
}

QkObjectBase* VM_RunningStaticStruct() {
  return g_VMCurrent != nullptr ? VM_CodeStaticStruct(g_VMCurrent->code) : nullptr;
}

void F_SetStatic(RValue&, CInstance* self, CInstance*, int, RValue*) {
  QkObjectBase* statics = VM_RunningStaticStruct();
  auto* object = reinterpret_cast<QkObjectBase*>(self);
  if (statics == nullptr || object == nullptr) return;
  object->m_prototype = statics;
  GC_WriteBarrier(object, statics);
}

void F_CopyStatic(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  QkObjectBase* statics = VM_RunningStaticStruct();
  if (statics == nullptr) return;
  int32_t index = QkGetInt32(args, 0);
  // Accepts a bare script index or a function index: kFunctionIndexScriptBase + 7 and 7 both name
  // script 7.
  if (index >= kFunctionIndexScriptBase) index -= kFunctionIndexScriptBase;
  CScript* parent = Script_Get(index);
  if (parent == nullptr || parent->m_code == nullptr) return;
  QkObjectBase* parentStatics = VM_CodeStaticStruct(parent->m_code);
  // A unit naming itself as parent would become its own prototype, and a walk up that chain would
  // never end.
  if (parentStatics == nullptr || parentStatics == statics) return;
  statics->m_prototype = parentStatics;
  // The collector is told of the new link from child to parent statics right after the store, as
  // in F_SetStatic.
  GC_WriteBarrier(statics, parentStatics);
}
