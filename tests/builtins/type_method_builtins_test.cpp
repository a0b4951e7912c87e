// Type checks, typeof / instanceof / is_instanceof on every value kind, and
// method values: making, binding, calling with array arguments, reading back.
#include <cmath>
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/script/code_execute.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/value/weak_ref.h"
#include "value/instance_fixture.h"

using namespace builtin_test;

namespace {

// Text of the last call RecordArgs took. Each call starts it afresh, so a test can compare it
// after every method_call without clearing it first.
std::string g_Args;
// Writes the arguments as text and answers how many came: 1, 2 and 3 give "f(1,2,3)" and the
// result 3, no arguments give "f()" and 0. It reads the real field without checking the kind, so
// tests must pass it plain reals.
void RecordArgs(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  g_Args = "f(";
  for (int i = 0; i < argc; ++i) g_Args += (i > 0 ? "," : "") + std::to_string(Real_ToInt32(args[i].real));
  g_Args += ")";
  Result_SetReal(result, argc);
}
// Does nothing when called. The tests need only its name and index in the function table, to stand
// as the constructor that is_instanceof is asked about.
void Vec2Constructor(RValue&, CInstance*, CInstance*, int, RValue*) {}

class TypeAndMethodBuiltins : public InstanceFixture {
 protected:
  // The lookups come first because the function table can outlast one test, and a second
  // Function_Add would register the same name twice. The count of -1 lets test_record_args take
  // any number of arguments, so what it records is what the call really passed.
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
    if (Function_FindBuiltin("test_record_args") < 0) Function_Add("test_record_args", RecordArgs, -1, false);
    if (Function_FindBuiltin("Vec2") < 0) Function_Add("Vec2", Vec2Constructor, 0, false);
  }
  // Returned as a double so it can go straight into Real(). A name that is not registered gives a
  // negative number.
  static double Index(const char* name) { return Function_FindBuiltin(name); }
};

// One value of every kind, and what each check and typeof say of it.
struct KindRow {
  // Used only in failure messages, to tell which row went wrong.
  const char* what;
  const char* typeName;
  const char* trueChecks;  // the is_* builtins that hold, space-separated
};

// Runs all fifteen checks on every row, so a check missing from a row's list is tested too: it
// must answer false. A new kind needs a row here, and a new check needs a place in the checks
// array and in each row where it holds.
TEST_F(TypeAndMethodBuiltins, TypeChecksAndTypeofOnEveryKind) {
  AddObject(0);
  CInstance* instance = Make(0);
  QkObjectBase* plain = Struct_New();
  Held method = Call("method", {Undef(), Real(Index("test_record_args"))});
  // Only its address matters, as a pointer that is not null for the ptr row.
  static int pointee = 0;
  std::vector<std::pair<KindRow, RValue>> rows = {
      {{"real", "number", "is_real is_numeric is_callable"}, Real(1.5)},
      {{"nan", "number", "is_real is_numeric is_nan"}, Real(std::nan(""))},
      {{"infinity", "number", "is_real is_numeric is_infinity"}, Real(-INFINITY)},
      {{"string", "string", "is_string is_nan"}, Str("abc")},
      {{"numeric string", "string", "is_string"}, Str("12")},
      {{"array", "array", "is_array is_nan"}, Arr({})},
      {{"ptr", "ptr", "is_ptr"}, Ptr(&pointee)},
      {{"undefined", "undefined", "is_undefined is_nan"}, Undef()},
      {{"struct", "struct", "is_struct is_nan"}, Obj(plain)},
      {{"method", "method", "is_struct is_method is_callable is_nan"}, method.Copy()},
      {{"instance", "struct", "is_nan"}, Obj(reinterpret_cast<QkObjectBase*>(instance))},
      {{"struct holding no object", "struct", "is_nan"}, Obj(nullptr)},
      {{"int32", "int32", "is_numeric is_int32 is_callable"}, I32(7)},
      {{"int64", "int64", "is_numeric is_int64 is_callable"}, I64(7)},
      {{"bool", "bool", "is_numeric is_bool is_callable"}, Bool(true)},
      {{"ref", "ref", "is_numeric is_handle"}, Ref(0x01000001, 3)},
  };
  const char* const checks[] = {"is_real",   "is_numeric", "is_bool",   "is_array",  "is_string",
                                "is_ptr",    "is_undefined", "is_int32", "is_int64",  "is_struct",
                                "is_method", "is_callable", "is_handle", "is_nan",    "is_infinity"};
  for (const auto& [row, value] : rows) {
    // The spaces at both ends let the first and last names match like the middle ones. The search
    // is for " is_real " with its spaces, which would not be found at the very start of "is_real
    // is_numeric".
    const std::string trueChecks = std::string(" ") + row.trueChecks + " ";
    for (const char* check : checks) {
      // The row keeps its own value for the checks still to come, and each call is given a
      // separate copy.
      RValue copy;
      RValue_CopyNew(&copy, &value);
      Held answer = Call(check, {copy});
      EXPECT_EQ(answer.v.kind, VALUE_BOOL) << check;
      const bool expected = trueChecks.find(std::string(" ") + check + " ") != std::string::npos;
      // A bool holds its answer in the real field, as 1.0 or 0.0, so it is compared there after
      // the kind is checked.
      EXPECT_EQ(answer.v.real == 1.0, expected) << check << " of " << row.what;
    }
    RValue copy;
    RValue_CopyNew(&copy, &value);
    EXPECT_EQ(Text(Call("typeof", {copy})), row.typeName) << row.what;
  }
  // The rows' own values are released once, after the last copy has been taken from them.
  for (auto& row : rows) RValue_Free(&row.second);
  // Unset is a different state from undefined: typeof names undefined but raises an error for
  // unset.
  RValue unset;
  RValue_SetUnset(&unset);
  EXPECT_EQ(ErrorOf("typeof", {unset}), "typeof : argument is unset");
}

TEST_F(TypeAndMethodBuiltins, InstanceofNamesTheClass) {
  QkObjectBase* plain = Struct_New();
  QkObjectBase* prototype = Struct_New();
  // The class is read from the prototype, and the "kwl_Script_" in front is dropped, so this one
  // is reported as "Vec2".
  prototype->m_className = "kwl_Script_Vec2";
  QkObjectBase* vector = Struct_New();
  vector->m_prototype = prototype;
  // The object gets a name to show that instanceof does not use it: the answer for its instance is
  // plain "instance".
  AddObject(0)->SetName("obj_player");
  CInstance* instance = Make(0);
  Held weak = Call("weak_ref_create", {Obj(plain)});
  Held method = Call("method", {Undef(), Real(Index("test_record_args"))});
  EXPECT_EQ(Text(Call("instanceof", {Obj(plain)})), "struct");
  EXPECT_EQ(Text(Call("instanceof", {Obj(vector)})), "Vec2");
  EXPECT_EQ(Text(Call("instanceof", {Obj(reinterpret_cast<QkObjectBase*>(instance))})), "instance");
  EXPECT_EQ(Text(Call("instanceof", {weak.Copy()})), "weakref");
  EXPECT_EQ(Text(Call("instanceof", {method.Copy()})), "function");
  // A value that is no struct gives undefined and raises nothing. Only a wrong number of arguments
  // is an error.
  EXPECT_EQ(RValue_Kind(Call("instanceof", {Real(3)}).get()), VALUE_UNDEFINED);
  EXPECT_EQ(ErrorOf("instanceof", {Real(1), Real(2)}), "too many arguments to instanceof");

  // is_instanceof walks the prototype chain (not the struct's own class).
  prototype->m_className = "Vec2";
  EXPECT_EQ(Call("is_instanceof", {Obj(vector), Real(Index("Vec2"))}).v.real, 1);
  EXPECT_EQ(Call("is_instanceof", {Obj(prototype), Real(Index("Vec2"))}).v.real, 0);
  EXPECT_EQ(Call("is_instanceof", {Obj(plain), Real(Index("Vec2"))}).v.real, 0);
  EXPECT_EQ(Call("is_instanceof", {Obj(reinterpret_cast<QkObjectBase*>(instance)), Real(Index("Vec2"))}).v.real, 0);
  EXPECT_EQ(Call("is_instanceof", {weak.Copy(), Real(0x01000000)}).v.real, 0);
  // A constructor run by the interpreter is named by its bytecode unit.
  CCode* unit = Code_NewBytecodeUnit("Vec2", nullptr, 0);
  RValue constructor;
  CScriptRef_CreateBytecode(&constructor, unit, nullptr);
  EXPECT_EQ(Call("is_instanceof", {Obj(vector), constructor}).v.real, 1);
  // Deleted only after the call above, since the constructor value was made from this unit and the
  // class name comes from it.
  delete unit;
}

TEST_F(TypeAndMethodBuiltins, MethodsAreCachedUnboundAndFreshWhenBound) {
  const double f = Index("test_record_args");
  Held a = Call("method", {Undef(), Real(f)});
  Held b = Call("method", {Undef(), Real(f)});
  ASSERT_TRUE(Method_IsMethod(a.get()));
  // Both requests name the same function with no context, so the second gets the very object the
  // first one made.
  EXPECT_EQ(a.v.obj, b.v.obj);
  EXPECT_EQ(RValue_Kind(Call("method_get_self", {a.Copy()}).get()), VALUE_UNDEFINED);
  Held index = Call("method_get_index", {a.Copy()});
  EXPECT_EQ(index.v.kind, VALUE_REF);
  // The handle carries its type tag in the upper 32 bits and the function's index in the lower 32.
  // Index 7, for example, would read 0x0100000500000007.
  EXPECT_EQ(uint64_t(index.v.i64) >> 32, 0x01000005u);
  EXPECT_EQ(int32_t(uint32_t(index.v.bits)), int32_t(f));

  // A builtin's method given a context comes back as it is, unbound.
  QkObjectBase* target = Struct_New();
  Held same = Call("method", {Obj(target), a.Copy()});
  EXPECT_EQ(same.v.obj, a.v.obj);
  // Bound to a struct by index: a new method each time, self is the struct.
  Held bound = Call("method", {Obj(target), Real(f)});
  Held bound2 = Call("method", {Obj(target), Real(f)});
  EXPECT_NE(bound.v.obj, bound2.v.obj);
  Held self = Call("method_get_self", {bound.Copy()});
  EXPECT_EQ(self.v.obj, target);

  // Bound to an instance: self reads back as a handle to it.
  AddObject(0);
  CInstance* instance = Make(0);
  Held onInstance = Call("method", {Real(instance->i_id), Real(f)});
  Held handle = Call("method_get_self", {onInstance.Copy()});
  EXPECT_EQ(handle.v.kind, VALUE_REF);
  EXPECT_EQ(int32_t(uint32_t(handle.v.bits)), instance->i_id);

  // No instance may have this id, or the call would bind to it and raise nothing.
  EXPECT_EQ(ErrorOf("method", {Real(12345), Real(f)}), "Unable to find instance for id 12345");
  EXPECT_EQ(RValue_Kind(Call("method_get_index", {Real(1)}).get()), VALUE_UNDEFINED);
  // The C++ accessor gives the bare index, where the builtin above wraps it in a handle.
  EXPECT_EQ(Method_GetIndex(a.get()), int32_t(f));
}

// The two optional numbers are a start and a count. A negative start counts from the end, so -1
// begins at the 3, and one too far back, such as -9, begins at the first item. A negative count
// walks backwards and stops at the front: start 1 with count -5 passes 2, then 1.
TEST_F(TypeAndMethodBuiltins, MethodCallTakesArgumentsFromAnArrayRange) {
  Held f = Call("method", {Undef(), Real(Index("test_record_args"))});
  // Builds a new array for each case, so no case depends on what an earlier call did with its
  // arguments.
  auto nums = [] { return Arr({Real(1), Real(2), Real(3)}); };
  struct Case {
    std::vector<double> range;
    const char* call;
  };
  const Case cases[] = {
      {{}, "f(1,2,3)"},       {{-1}, "f(3)"},    {{1, -5}, "f(2,1)"}, {{3}, "f()"},
      {{3, -1}, "f(3)"},      {{0, 2}, "f(1,2)"}, {{-9, 1}, "f(1)"},
  };
  for (const Case& c : cases) {
    std::vector<RValue> args = {f.Copy(), nums()};
    for (double d : c.range) args.push_back(Real(d));
    Held n = Call("method_call", args);
    // The loop variable refers into the array itself, so the pointer difference is the case's
    // position, counted from 0.
    EXPECT_EQ(g_Args, c.call) << "case " << (&c - cases);
  }
  // Walking backwards in an empty array has no item to begin with, and the call must still happen
  // with no arguments. The last case left "f(1)" behind, so "f()" proves that this call ran.
  Call("method_call", {f.Copy(), Arr({}), Real(0), Real(-1)});
  EXPECT_EQ(g_Args, "f()");
  // A builtin called with fewer arguments than it declares reads undefined for the rest.
  Held length = Call("method", {Undef(), Real(Index("string_length"))});
  EXPECT_EQ(Call("method_call", {length.Copy(), Arr({})}).v.real, 9);  // the text "undefined"
  EXPECT_EQ(ErrorOf("method_call", {}), "method_call : wrong number of arguments");
  EXPECT_EQ(ErrorOf("method_call", {f.Copy(), Real(1)}), "method_call : argument 1 must be an array");
}

// The first number is the type tag from a handle's upper half, the second the index from its lower
// half. How the index is judged depends on the tag.
TEST_F(TypeAndMethodBuiltins, HandleValidity) {
  EXPECT_TRUE(Ref_IsValid(0x04000001, -4));
  EXPECT_FALSE(Ref_IsValid(0x04000001, 5));
  EXPECT_TRUE(Ref_IsValid(0x08000006, 123));  // layers are not checked
  // Indices nothing has made, whatever other tests of the process made.
  EXPECT_FALSE(Ref_IsValid(0x08000001, 1000000));  // no such buffer
  EXPECT_FALSE(Ref_IsValid(0x01000001, 1000000));  // no such sprite
}

}  // namespace
