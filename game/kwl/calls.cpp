/*
 * Carries out the script, builtin and with-loop calls that calls.h declares. Scripts are looked up
 * by function id at each run, while with loops rebind the current frame to each instance in turn,
 * so calls made in the body see it as self.
 */
#include "game/kwl/calls.h"

#include <memory>

#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/script_table.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace kwl {

Value Script::Run(CInstance* self, CInstance* other, int argc, RValue** args) const {
  Value result;
  const int32_t id = m_function.id();
  // Script ids start at the base: 100003 is script 3. An id below it, such as the -1 of an
  // unlinked name, gives null and ends in the error below.
  CScript* script = id >= kFunctionIndexScriptBase ? Script_Get(id - kFunctionIndexScriptBase) : nullptr;
  if (script == nullptr || script->m_row == nullptr) {
    Code_Error("unable to call script %s: the game data has no such script", m_function.name());
    return result;
  }
  // The not-built stub names the row it runs for.
  g_CompiledRowCalling = script->m_row;
  ScriptRow_ScriptFn(script->m_row)(self, other, &result, argc, args);
  return result;
}

namespace detail {

WithScope::WithScope(const RValue& target) : m_self(Frame::Self()), m_other(Frame::Other()) {
  m_count = Code_WithBegin(&m_state, &m_self, &m_other, &target);
  // With no instances the frame keeps its own self and other.
  if (m_count > 0) Frame::Current()->Rebind(m_self, m_other);
}

WithScope::~WithScope() {
  // Must run before the rebind, since it puts the enclosing pair back into m_self and m_other.
  Code_WithEnd(&m_state, &m_self, &m_other);
  if (Frame* frame = Frame::Current()) frame->Rebind(m_self, m_other);
}

bool WithScope::Next() {
  if (!Code_WithNext(&m_state, &m_self)) return false;
  Frame::Current()->Rebind(m_self, m_other);
  return true;
}

}  // namespace detail

Value CallWith(const Fn& function, Value* values, int count) {
  RValue* onStack[32];
  // Held past a builtin that raises.
  std::unique_ptr<RValue*[]> onHeap;
  RValue** pointers = onStack;
  // 32 arguments still fit on the stack; 33 move to the heap.
  if (count > 32) {
    onHeap = std::make_unique<RValue*[]>(size_t(count));
    pointers = onHeap.get();
  }
  for (int i = 0; i < count; ++i) pointers[i] = &values[i];
  Value result;
  Code_CallBuiltin(Frame::Self(), Frame::Other(), &result, count, function.id(), pointers);
  return result;
}

Value MethodOf(CompiledScriptFn function, QkObjectBase* bound) {
  Value method;
  CScriptRef_CreateMethod(&method, function, bound);
  return method;
}

void BeginConstructor(CInstance* self, const Script& constructor) {
  Code_BeginConstructor(reinterpret_cast<QkObjectBase*>(self), Code_GetStaticStruct(constructor.id()));
}

}  // namespace kwl
