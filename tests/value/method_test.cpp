/*
 * Checks how method values made from scripts, builtins and native functions are called, bound,
 * queried and freed. A typical test builds a callee, sends it through Method_Call, Code_CallMethod
 * or an accessor, and then reads the globals in which the callee recorded its self, other and
 * arguments. Those globals are shared across the tests and overwritten by the next call, so each
 * check has to follow its own call directly. Other tests measure engine memory, reference counts
 * and collector owner entries around calls that throw.
 */
#include "runtime/value/method_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../script/script_test_support.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_call.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/gc.h"
#include "runtime/value/object_semantics.h"
#include "runtime/value/struct.h"
#include "runtime/value/variable_ids.h"
#include "struct_test_scripts.h"

using script_test::ErrorOf;
using script_test::Obj;
using script_test::Real;
using script_test::Str;
using namespace struct_test;

namespace {

// The call functions take CInstance pointers while these tests pass plain structs, so the cast
// only changes the pointer's type. The checks compare the resulting addresses.
CInstance* AsInstance(QkObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

// Written by TestBuiltin and also by PairGetter, so it holds the self of whichever ran last.
CInstance* g_BuiltinSelf = nullptr;
CInstance* g_BuiltinOther = nullptr;
double g_BuiltinArg = 0;
// Records its call and returns the fixed 123, which tells a builtin's result apart from the small
// numbers Helper returns. With no argument it records -1.
void TestBuiltin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  g_BuiltinSelf = self;
  g_BuiltinOther = other;
  g_BuiltinArg = argc > 0 ? args[0].real : -1;
  RValue_SetReal(&result, 123);
}

// Registers the builtin on first use only, because several tests ask for it and the function table
// outlives a single test. The index comes from a second lookup by name.
int32_t TestBuiltinIndex() {
  int32_t index = Function_FindBuiltin("structs_test_builtin");
  if (index < 0) {
    Function_Add("structs_test_builtin", TestBuiltin, 1, false);
    index = Function_FindBuiltin("structs_test_builtin");
  }
  return index;
}

class MethodTest : public ScriptTableFixture {};

// Four calls pin down who becomes self and other. A bound method runs with its bound object as
// self and the caller's self as other; an unbound one takes both from the caller.
TEST_F(MethodTest, BindingRule) {
  QkObjectBase* a = Struct_New();
  QkObjectBase* b = Struct_New();
  QkObjectBase* x = Struct_New();
  RValue bound;
  CScriptRef_CreateMethod(&bound, Helper, a);
  RValue unbound;
  CScriptRef_CreateMethod(&unbound, Helper, nullptr);
  struct Case {
    const char* what;
    RValue* callee;
    bool ifCallable;
    QkObjectBase* self;
    QkObjectBase* other;
  };
  // Method_CallIfCallable has no parameter for other. Called from b, the unbound method therefore
  // sees b as both self and other, while the bound one sees a as self and b as other.
  const std::vector<Case> cases = {
      {"bound, called from B", &bound, false, a, b},
      {"unbound, called from B", &unbound, false, b, x},
      {"unbound, if callable: other is self", &unbound, true, b, b},
      {"bound, if callable", &bound, true, a, b},
  };
  for (const Case& c : cases) {
    RValue result;
    RValue_SetUndefined(&result);
    RValue args[2] = {Real(1), Real(2)};
    const int32_t answer = c.ifCallable ? Method_CallIfCallable(AsInstance(b), &result, c.callee, 2, args)
                                        : Method_Call(AsInstance(b), AsInstance(x), &result, c.callee, 2, args);
    EXPECT_EQ(answer, 0) << c.what;
    EXPECT_EQ(g_LastSelf, AsInstance(c.self)) << c.what;
    EXPECT_EQ(g_LastOther, AsInstance(c.other)) << c.what;
    EXPECT_EQ(g_LastArgc, 2) << c.what;
    EXPECT_EQ(result.real, 2.0) << c.what;
  }
  RValue result;
  RValue_SetUndefined(&result);
  // A callee that is not a method is reported by the return value 1, against 0 for a completed
  // call. Nothing is raised, and the result keeps the undefined value it was given.
  RValue notMethod = Real(3);
  EXPECT_EQ(Method_Call(AsInstance(b), AsInstance(x), &result, &notMethod, 0, nullptr), 1);
  EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
}

TEST_F(MethodTest, BuiltinMethodValues) {
  const int32_t index = TestBuiltinIndex();
  RValue method;
  // Asking twice for the same index gives the same object, so a change made through one value
  // shows in the other.
  Method_CreateForIndex(&method, index);
  ASSERT_TRUE(Method_IsMethod(&method));
  RValue again;
  Method_CreateForIndex(&again, index);
  EXPECT_EQ(again.obj, method.obj);  // shared per index
  QkObjectBase* self = Struct_New();
  RValue result;
  RValue_SetUndefined(&result);
  RValue arg = Real(6);
  Method_Call(AsInstance(self), nullptr, &result, &method, 1, &arg);
  EXPECT_EQ(result.real, 123.0);
  EXPECT_EQ(g_BuiltinSelf, AsInstance(self));
  EXPECT_EQ(g_BuiltinArg, 6.0);
  // The method's length is the argument count the builtin was registered with, here 1.
  const RValue* length = method.obj->FindMember("length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->real, 1.0);
}

TEST_F(MethodTest, CallingValuesFromCompiledCode) {
  QkObjectBase* self = Struct_New();
  QkObjectBase* other = Struct_New();
  RValue arg = Real(4);
  // Code_CallMethod takes an array of pointers to arguments, whereas Method_Call takes the values
  // themselves in one contiguous array.
  RValue* args[1] = {&arg};
  RValue result;
  RValue_SetUndefined(&result);

  // A plain number can be a callee too. Numbers from kFunctionIndexScriptBase upwards select a
  // script, so the base plus kHelper reaches Helper, with the caller's self and other passed
  // through unchanged.
  RValue scriptNumber = Real(kFunctionIndexScriptBase + kHelper);
  Code_CallMethod(AsInstance(self), AsInstance(other), &result, 1, &scriptNumber, args);
  EXPECT_EQ(g_LastSelf, AsInstance(self));
  EXPECT_EQ(g_LastOther, AsInstance(other));
  EXPECT_EQ(result.real, 1.0);

  // The same kind of number without the script base selects a builtin by its index in the function
  // table.
  RValue builtinNumber = Real(TestBuiltinIndex());
  Code_CallMethod(AsInstance(self), AsInstance(other), &result, 1, &builtinNumber, args);
  EXPECT_EQ(result.real, 123.0);
  EXPECT_EQ(g_BuiltinArg, 4.0);

  struct Case {
    RValue callee;
    const char* error;
  };
  // Three numbers that select no function, then a value of the wrong kind, which has its own
  // message. The third shows that the message prints the whole number: base 100000 plus 77 gives
  // 100077, not 77.
  std::vector<Case> cases = {
      {Real(500000), "attempting to call invalid function with script index 500000"},
      {Real(-1), "attempting to call invalid function with script index -1"},
      {Real(kFunctionIndexScriptBase + 77), "attempting to call invalid function with script index 100077"},
      {Str("text"), "argument is not a method, unable to call"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { Code_CallMethod(AsInstance(self), AsInstance(other), &result, 1, &c.callee, args); }),
              c.error);
  }
  // Numbers count as callable here when they lead to a function: the script number passes and
  // 500000 does not. JS_IsCallable, tested below, answers false for the number 1.
  EXPECT_TRUE(Code_IsCallable(&scriptNumber));
  EXPECT_FALSE(Code_IsCallable(&cases[0].callee));
  for (Case& c : cases) RValue_Free(&c.callee);
}

// Compiled code's call of a bound method: other is the caller's self unless the
// game's options keep the caller's other.
TEST_F(MethodTest, CompiledCallsOfBoundMethodsFollowTheMethodCallOption) {
  QkObjectBase* a = Struct_New();
  QkObjectBase* b = Struct_New();
  QkObjectBase* x = Struct_New();
  RValue bound;
  CScriptRef_CreateMethod(&bound, Helper, a);
  // With the option on, other is b, the caller's self; with it off, other stays x, the caller's
  // own other. Self is the bound a both times.
  for (bool option : {true, false}) {
    g_MethodCallOther = option;
    RValue result;
    RValue_SetUndefined(&result);
    Code_CallMethod(AsInstance(b), AsInstance(x), &result, 0, &bound, nullptr);
    EXPECT_EQ(g_LastSelf, AsInstance(a)) << option;
    EXPECT_EQ(g_LastOther, AsInstance(option ? b : x)) << option;
  }
  // The option is a global that outlives this test, so the loop's last value, false, must not
  // carry over into later tests.
  g_MethodCallOther = true;
}

// Engine bytes a call leaves behind, per call, when the called function throws.
template <class Call>
int64_t BytesLeftPerThrowingCall(Call call) {
  constexpr int kCalls = 8;
  try {
    call();  // first-use caches are not counted
  } catch (QkKwLException& e) {
    // The exception carries a value that the catcher has to release; left alone, it would be
    // counted as memory the call kept.
    RValue_Free(&e.value);
  }
  // The baseline is taken after the warm-up call, so memory that the first call allocates for good
  // is already in it.
  const int64_t before = MemoryManager::GetBytesInUse();
  for (int i = 0; i < kCalls; ++i) {
    try {
      call();
    } catch (QkKwLException& e) {
      RValue_Free(&e.value);
    }
  }
  // An average by integer division: 6400 bytes left after the 8 calls give 800 per call, and fewer
  // than 8 bytes in total give 0.
  return (MemoryManager::GetBytesInUse() - before) / kCalls;
}

// Calls with more arguments than the inline list holds keep their pointer list in
// engine memory; a throw from the called function frees it all the same.
TEST_F(MethodTest, LongArgumentListsAreFreedWhenTheCallThrows) {
  // Taken before the first call, so the last check can compare the collector's owner entries
  // across all the throwing calls.
  const int owners = GC_OwnerCount();
  std::vector<RValue> args(120);
  for (RValue& a : args) RValue_SetReal(&a, 1);
  RValue result;
  RValue_SetUndefined(&result);
  RValue method = MethodFor(kThrower);
  auto methodCall = [&](int argc) {
    return BytesLeftPerThrowingCall([&] { Method_Call(Self(), Self(), &result, &method, argc, args.data()); });
  };
  // A list left behind would be 100 pointers a call; the calls' own bookkeeping
  // differs by a few bytes at most.
  constexpr int64_t kList = int64_t(sizeof(RValue*)) * 100;
  // Subtracting the 3-argument figure removes whatever both calls leave behind. With 8-byte
  // pointers a lost list is 800 bytes, well over the limit of 200, while small bookkeeping
  // differences stay below it.
  EXPECT_LT(std::llabs(methodCall(100) - methodCall(3)), kList / 4);
  // "new" with the constructor as the first argument, then its arguments.
  args[0] = method;
  // The count includes the constructor in the first place, so 100 here means 99 arguments for the
  // constructor itself.
  auto construct = [&](int argc) {
    return BytesLeftPerThrowingCall([&] {
      RValue made;
      RValue_SetUndefined(&made);
      F_NewKwLObject(made, Self(), Self(), argc, args.data());
    });
  };
  EXPECT_LT(std::llabs(construct(100) - construct(3)), kList / 4);
  RValue_Free(&method);
  // The calls' owner entries went with them (a stale one stays a root and the
  // barrier's owner for later stores).
  EXPECT_EQ(GC_OwnerCount(), owners);
}

TEST_F(MethodTest, CallableTest) {
  RValue method = MethodFor(kHelper);
  RValue plain = Obj(Struct_New());
  RValue undefinedValue;
  RValue_SetUndefined(&undefinedValue);
  RValue unset;
  RValue_SetUnset(&unset);
  // The array and vec3 values have an empty payload, because only their kind matters: the error
  // names kinds 2 and 4.
  RValue array = {{0}, 0, VALUE_ARRAY};
  RValue vec3 = {{0}, 0, VALUE_VEC3};
  struct Case {
    RValue value;
    bool callable;
    const char* error;
  };
  std::vector<Case> cases = {
      {method, true, ""},
      {plain, false, ""},
      {Real(1), false, ""},
      {Str("f"), false, ""},
      {undefinedValue, false, ""},
      {unset, false, ""},
      {array, false, "unhandled type for JS_IsCallable 2"},
      {vec3, false, "unhandled type for JS_IsCallable 4"},
  };
  for (const Case& c : cases) {
    // Starting from the opposite of the expected answer makes a call that leaves it unset fail.
    // Where an error is expected there is no answer to compare, so that check is skipped.
    bool answer = !c.callable;
    EXPECT_EQ(ErrorOf([&] { answer = JS_IsCallable(&c.value); }), c.error) << RValue_Kind(&c.value);
    if (*c.error == '\0') {
      EXPECT_EQ(answer, c.callable) << RValue_Kind(&c.value);
    }
  }
  for (Case& c : cases) RValue_Free(&c.value);
}

// A method made from a constructor script carries the constructor flag and reaches the same static
// struct that g_StaticFields holds for that script. Helper's method lacks the flag.
TEST_F(MethodTest, ConstructorMethodCarriesFlagAndStaticStruct) {
  RValue point = MethodFor(kPoint);
  ASSERT_TRUE(Method_IsMethod(&point));
  EXPECT_TRUE(point.obj->m_flags & OBJECT_FLAG_CONSTRUCTOR);
  auto* ref = reinterpret_cast<CScriptRef*>(point.obj);
  ASSERT_NE(Method_StaticStruct(ref), nullptr);
  EXPECT_EQ(Method_StaticStruct(ref), g_StaticFields[kPoint]);
  EXPECT_STREQ(Method_StaticStruct(ref)->m_className, "Point");
  EXPECT_EQ(Method_CompiledFunction(ref), &PointConstructor);
  EXPECT_EQ(Method_BoundSelf(ref), nullptr);
  RValue helper = MethodFor(kHelper);
  EXPECT_FALSE(helper.obj->m_flags & OBJECT_FLAG_CONSTRUCTOR);
}

TEST_F(MethodTest, NativeFunctionObjects) {
  QkObjectBase* f = Function_CreateNative(TestBuiltin, 3, true);
  EXPECT_STREQ(f->m_className, "Function");
  EXPECT_EQ(f->m_objectKind, OBJECT_KIND_SCRIPTREF);
  EXPECT_EQ(f->m_prototype, Function_GetPrototype());
  EXPECT_STREQ(Function_GetPrototype()->m_className, "[[Method]]");
  const RValue* length = f->FindMember("length");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->real, 3.0);
  EXPECT_EQ(length->flags, 0u);
  auto* ref = reinterpret_cast<CScriptRef*>(f);
  // The last argument of Function_CreateNative decides on the construct hook: true installs one,
  // and the false used below leaves it null.
  EXPECT_NE(Method_ConstructHook(ref), nullptr);
  EXPECT_EQ(Method_HasInstanceHook(ref), &Function_HasInstance);
  EXPECT_EQ(Method_ConstructHook(reinterpret_cast<CScriptRef*>(Function_CreateNative(TestBuiltin, 0, false))),
            nullptr);
}

// Reads its second argument: "undefined" when the call padded it.
std::string g_SecondSeen;
// Reads args[1] without looking at the argument count, so it depends on the caller having padded
// the list to two entries.
void ReadsSecond(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_SecondSeen = RValue_Kind(&args[1]) == VALUE_UNDEFINED ? "undefined" : "kind " + std::to_string(RValue_Kind(&args[1]));
}

// A native function reads what it was made with, however a script rewrote its
// "length": a call with fewer arguments still hands it undefined ones.
TEST_F(MethodTest, ANativeFunctionIsPaddedToItsOwnCountWhateverItsLengthSays) {
  QkObjectBase* f = Function_CreateNative(ReadsSecond, 2, false);
  RValue method = Obj(f);
  // If padding followed length, 0 or -1 would leave the second argument unfilled and 1e9 would ask
  // for a billion entries. NaN and the infinities have no integer equivalent at all.
  for (double length : {0.0, -1.0, 1e9, std::nan(""), double(INFINITY), -double(INFINITY)}) {
    RValue* slot = f->FindSlot(Variable_GetOrAddId("length"));
    ASSERT_NE(slot, nullptr);
    slot->real = length;
    // Cleared before each call; otherwise the text from the previous call would pass for a call
    // that did not reach the function.
    g_SecondSeen.clear();
    RValue result;
    RValue_SetUndefined(&result);
    Method_Call(nullptr, nullptr, &result, &method, 0, nullptr);
    EXPECT_EQ(g_SecondSeen, "undefined") << length;
    RValue one = Real(1);
    g_SecondSeen.clear();
    // Here the first argument is real and only the second comes from padding.
    Method_Call(nullptr, nullptr, &result, &method, 1, &one);
    EXPECT_EQ(g_SecondSeen, "undefined") << length;
  }
}

// The answers are 1 for an instance, 0 for none and 2 when the function has no prototype to
// compare with.
TEST_F(MethodTest, HasInstanceHook) {
  QkObjectBase* function = Function_CreateNative(TestBuiltin, 0, true);
  QkObjectBase* prototype = Struct_New();
  QkObjectBase* child = Struct_New();
  child->m_prototype = prototype;
  QkObjectBase* grandchild = Struct_New();
  grandchild->m_prototype = child;
  QkObjectBase* stranger = Struct_New();
  RValue number = Real(1);
  // Without a prototype object in slot 0 (and no static struct) the question is refused.
  RValue g = Obj(grandchild);
  EXPECT_EQ(Function_HasInstance(function, &g), 2);
  // A number gets 0 even while the prototype is missing, so the kind of the value is settled
  // before the refusal.
  EXPECT_EQ(Function_HasInstance(function, &number), 0);
  // Slot 0 of the function holds the prototype object that the values' chains are compared with.
  RValue* slot0 = function->FindOrAllocSlot(0);
  *slot0 = Obj(prototype);
  struct Case {
    QkObjectBase* value;
    int32_t answer;
  };
  // The walk starts at the value's own prototype, not at the value. The grandchild reaches the
  // prototype in two steps and the child in one, but the prototype itself answers 0.
  for (const Case& c : std::vector<Case>{{grandchild, 1}, {child, 1}, {prototype, 0}, {stranger, 0}}) {
    RValue v = Obj(c.value);
    EXPECT_EQ(Function_HasInstance(function, &v), c.answer);
  }
}

// Backing store shared by PairGetter and PairSetter. It is one global, not a field per object, so
// what the setter writes is what the getter returns for whichever object is used.
double g_Stored = 0;
void PairGetter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  g_BuiltinSelf = self;
  RValue_SetReal(&result, g_Stored);
}
void PairSetter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) g_Stored = args[0].real;
}

TEST_F(MethodTest, AccessorPropertiesRunTheirPair) {
  RValue getter = Obj(Function_CreateNative(PairGetter, 0, false));
  RValue setter = Obj(Function_CreateNative(PairSetter, 1, false));
  RValue args[2] = {setter, getter};  // setter first, as the builtin takes them
  RValue pair;
  RValue_SetUndefined(&pair);
  F_NewProperty(pair, nullptr, nullptr, 2, args);
  ASSERT_TRUE(Property_IsAccessor(&pair));
  // The pair stores its functions in the reverse of the argument order: the getter in slot 0, the
  // setter in slot 1.
  EXPECT_EQ(RValue_Kind(pair.obj->FindSlot(0)), VALUE_ACCESSOR);
  EXPECT_EQ(pair.obj->FindSlot(0)->obj, getter.obj);
  EXPECT_EQ(pair.obj->FindSlot(1)->obj, setter.obj);
  EXPECT_TRUE(Accessor_HasSetter(&pair));

  QkObjectBase* o = Struct_New();
  RValue seven = Real(7);
  Accessor_Set(o, &seven, &pair);
  EXPECT_EQ(g_Stored, 7.0);
  RValue out;
  RValue_SetUndefined(&out);
  Accessor_Get(o, &out, &pair);
  EXPECT_EQ(out.real, 7.0);
  EXPECT_EQ(g_BuiltinSelf, AsInstance(o));

  // An unset value in the getter's place makes a property that can only be written.
  RValue none;
  RValue_SetUnset(&none);
  RValue setterOnlyArgs[2] = {setter, none};
  RValue setterOnly;
  RValue_SetUndefined(&setterOnly);
  F_NewProperty(setterOnly, nullptr, nullptr, 2, setterOnlyArgs);
  // Seeded with 5 so the check proves that reading without a getter writes undefined, and does not
  // merely leave the output alone.
  out = Real(5);
  Accessor_Get(o, &out, &setterOnly);
  EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
}

void RefusingSetter(RValue&, CInstance*, CInstance*, int, RValue*) { Code_Error("read only"); }

// A setter that raises leaves the assigned value as it found it: the copy the
// call held is released on the way out.
TEST_F(MethodTest, ARaisingSetterReleasesItsArgument) {
  RValue setter = Obj(Function_CreateNative(RefusingSetter, 1, false));
  RValue none;
  RValue_SetUnset(&none);
  RValue args[2] = {setter, none};
  RValue pair;
  RValue_SetUndefined(&pair);
  F_NewProperty(pair, nullptr, nullptr, 2, args);
  ASSERT_TRUE(Property_IsAccessor(&pair));
  RValue text = Str("assigned");
  EXPECT_EQ(script_test::ErrorOf([&] { Accessor_Set(Struct_New(), &text, &pair); }), "read only");
  // One reference is left, the one held by text itself. A copy still held by the abandoned call
  // would make it 2.
  EXPECT_EQ(text.str->refcount, 1);
  RValue_Free(&text);
}

}  // namespace
