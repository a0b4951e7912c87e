// Calls from compiled game code, with the current frame's self and other:
//  - builtins by their function handle (resolved at load through the module's
//    function-reference list): Call(kFn<"keyboard_check">, key);
//  - the game's scripts through their script-table row (Script handles, named
//    by the full row name), as the table links them;
//  - callable values (method values, function indices) as Code_CallMethod does.
#pragma once

#include <cstdint>

#include "game/kwl/field.h"
#include "game/kwl/frame.h"
#include "game/kwl/names.h"
#include "game/kwl/value.h"
#include "runtime/script/code_call.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/with_loop.h"

namespace kwl {

namespace detail {

// The arguments of a call as the pointer array the runtime takes. Values the
// caller holds are passed as they are (the runtime's calls only borrow their
// arguments); numbers and fields are read into temporaries.
inline RValue* Bind(Value&, const Value& value) { return const_cast<Value*>(&value); }
// The temporaries start undefined: a number is written over them directly.
inline RValue* Bind(Value& temporary, Num number) {
  RValue_SetReal(&temporary, number.real());
  return &temporary;
}
inline RValue* Bind(Value& temporary, double number) { return Bind(temporary, Num(number)); }
inline RValue* Bind(Value& temporary, int number) { return Bind(temporary, Num(number)); }
template <class T>
RValue* Bind(Value& temporary, const T& argument) {
  temporary = AsValue(argument);
  return &temporary;
}

template <int Count>
struct Arguments {
  template <class... A>
  explicit Arguments(const A&... args) {
    int i = 0;
    ((pointers[i] = Bind(temporaries[i], args), ++i), ...);
  }
  Value temporaries[Count > 0 ? Count : 1];
  RValue* pointers[Count > 0 ? Count : 1];
  RValue** list() { return Count > 0 ? pointers : nullptr; }
};

// The state of one with loop over the current frame.
class WithScope {
 public:
  explicit WithScope(const RValue& target);
  ~WithScope();
  WithScope(const WithScope&) = delete;
  WithScope& operator=(const WithScope&) = delete;
  bool Any() const { return m_count > 0; }
  CInstance* Current() const { return m_self; }
  bool Next();

 private:
  WithLoopState m_state;
  CInstance* m_self;
  CInstance* m_other;
  int m_count;
};

}  // namespace detail

// A builtin called by its handle; the result as a value.
template <class... A>
Value Call(const Fn& function, const A&... args) {
  detail::Arguments<int(sizeof...(A))> a(args...);
  Value result;
  Code_CallBuiltin(Frame::Self(), Frame::Other(), &result, int(sizeof...(A)), function.id(), a.pointers);
  return result;
}

// A function of a native extension called by its handle, as compiled code calls
// one (Code_CallExtension); an extension that is not loaded leaves the result
// undefined.
template <class... A>
Value CallExtension(const Fn& function, const A&... args) {
  detail::Arguments<int(sizeof...(A))> a(args...);
  Value result;
  Code_CallExtension(Frame::Self(), Frame::Other(), &result, int(sizeof...(A)), function.id(), a.list());
  return result;
}

// A builtin called with `count` values held in an array.
Value CallWith(const Fn& function, Value* values, int count);

// A script of the game, named by its row ("kwl_Script_scr_player_hurt").
class Script {
 public:
  explicit Script(const char* rowName) : m_function(rowName) {}
  template <class... A>
  Value operator()(const A&... args) const {
    detail::Arguments<int(sizeof...(A))> a(args...);
    return Run(Frame::Self(), Frame::Other(), int(sizeof...(A)), a.list());
  }
  Value Run(CInstance* self, CInstance* other, int argc, RValue** args) const;
  // The script's function id (100000 + its index in the script list).
  int32_t id() const { return m_function.id(); }
  const char* name() const { return m_function.name(); }

 private:
  Fn m_function;
};

// Calls a callable value (a method value runs with its bound self).
template <class... A>
Value CallMethod(const Value& callee, const A&... args) {
  detail::Arguments<int(sizeof...(A))> a(args...);
  Value result;
  Code_CallMethod(Frame::Self(), Frame::Other(), &result, int(sizeof...(A)), &callee, a.list());
  return result;
}

// Calls a callable value with `self` as the caller's self: a method read from
// an instance (obj_achivements.save()) runs on that instance unless it is bound.
template <class... A>
Value CallMethodOn(CInstance* self, const Value& callee, const A&... args) {
  detail::Arguments<int(sizeof...(A))> a(args...);
  Value result;
  Code_CallMethod(self, Frame::Self(), &result, int(sizeof...(A)), &callee, a.list());
  return result;
}

// `with (target) body`: body(instance) runs once for each instance the target
// designates (collected first), with that instance as the frame's self and the
// enclosing self as other; both are restored afterwards, also when a script
// error unwinds. body returns false to break out of the loop.
template <class Body>
void With(const Value& target, Body body) {
  detail::WithScope scope(target);
  if (!scope.Any()) return;
  do {
    if (!body(scope.Current())) break;
  } while (scope.Next());
}

// A method value of a compiled script function, bound to `bound` (null: none),
// as a script file's top-level code binds its scripts.
Value MethodOf(CompiledScriptFn function, QkObjectBase* bound);

// The first statement of a compiled constructor: takes the pending `new` and
// gives the new struct the constructor's static struct as its prototype (made
// once per script and kept).
void BeginConstructor(CInstance* self, const Script& constructor);

}  // namespace kwl
