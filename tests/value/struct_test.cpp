/*
 * Exercises the struct runtime: prototypes, default text, construction through new, instanceof,
 * typeof, delete and the builtins registered for them. Most cases derive from a fixture that
 * installs a fake script table, resets the prototypes and makes a new self object, then pass
 * RValue arrays straight to the runtime's F_ routines. Raised errors are compared as text through
 * ErrorOf, where an empty string means nothing was raised. Prototypes, ids and the global object
 * are shared by the whole process, so the test that forces constant collections does its work in a
 * child process.
 */
#include "runtime/value/struct.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "../script/script_test_support.h"
#include "support/capture_console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/function_registry.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/method_value.h"
#include "struct_test_scripts.h"

using script_test::ErrorOf;
using script_test::Real;
using script_test::Str;
using namespace struct_test;

namespace {

// Gives a marker instead of failing when the value holds no string, so a wrong kind shows up in
// the comparison's message. The text is copied into a std::string, which lets the caller free the
// value afterwards.
std::string Text(const RValue& v) {
  if (RValue_Kind(&v) != VALUE_STRING || v.str == nullptr || v.str->text == nullptr) return "<not a string>";
  return v.str->text;
}

// Calls the default toString routine with the object as self and no arguments. The text has to be
// copied out before RValue_Free, since the string belongs to the result.
std::string TextOf(QkObjectBase* o) {
  RValue result;
  RValue_SetUndefined(&result);
  Struct_DefaultToString(result, reinterpret_cast<CInstance*>(o), nullptr, 0, nullptr);
  std::string text = Text(result);
  RValue_Free(&result);
  return text;
}

class StructTest : public ScriptTableFixture {};

TEST_F(StructTest, PlainStructsAndTheBasePrototype) {
  RValue v;
  Struct_Construct(&v);
  ASSERT_EQ(RValue_Kind(&v), VALUE_OBJECT);
  QkObjectBase* o = v.obj;
  QkObjectBase* base = Struct_CreateBasePrototype();
  EXPECT_EQ(o->m_prototype, base);
  EXPECT_STREQ(o->m_className, "struct");
  EXPECT_EQ(o->m_objectKind, OBJECT_KIND_STRUCT);
  EXPECT_TRUE(o->m_flags & OBJECT_FLAG_EXTENSIBLE);
  EXPECT_EQ(o->m_getOwnProperty, &Struct_GetOwnPropertyHook);
  EXPECT_EQ(o->m_deleteProperty, &Struct_DeletePropertyHook);
  EXPECT_EQ(o->m_defineOwnProperty, &Struct_DefineOwnPropertyHook);

  // A second call hands back the same object: the base prototype is built once and kept until a
  // reset.
  EXPECT_EQ(base, Struct_CreateBasePrototype());
  EXPECT_EQ(base->m_objectKind, OBJECT_KIND_PROTOTYPE);
  // The base ends the prototype chain, so a member lookup that climbs from a struct stops here.
  EXPECT_EQ(base->m_prototype, nullptr);
  // The id is -1 after a reset and gets its value when the prototypes are built, so it may be read
  // only once they exist.
  const RValue* toString = base->FindSlot(g_StructToStringId);
  ASSERT_NE(toString, nullptr);
  // Ordinary members in these tests are added with flags 7; this one has the lowest bit clear.
  EXPECT_EQ(toString->flags, 6u);
  EXPECT_TRUE(Method_IsMethod(toString));
  EXPECT_STREQ(toString->obj->m_className, "Function");
  const RValue* length = toString->obj->FindSlot(g_StructLengthId);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length->real, 0.0);
}

// A game that ends forgets every prototype, so the next one builds its own under
// the ids it assigns (a kept one would carry the last game's ids and, no longer
// a root, be collected under it).
TEST_F(StructTest, AResetForgetsEveryPrototype) {
  QkObjectBase* base = Struct_CreateBasePrototype();
  QkObjectBase* shared = Struct_GetSharedPrototype();
  Struct_ResetPrototypes();
  EXPECT_EQ(g_StructToStringId, -1);
  QkObjectBase* newBase = Struct_CreateBasePrototype();
  QkObjectBase* newShared = Struct_GetSharedPrototype();
  // Comparing addresses works because the old objects have not been freed in between; a freed
  // block could be handed out again at the same address.
  EXPECT_NE(newBase, base);
  EXPECT_NE(newShared, shared);
  // Looks the id up by name rather than through g_StructToStringId, so the check also proves that
  // the rebuilt members sit under the id the variable table has now.
  const int32_t toString = Variable_GetOrAddId("toString");
  EXPECT_NE(newBase->FindSlot(toString), nullptr);
  EXPECT_NE(newShared->FindSlot(toString), nullptr);
}

// Fills both accessor columns of the probe row below. The test looks for the member's slot and
// does not read or write the property.
void NoAccess(CInstance*, CInstance*, RValue*, int, RValue**) {}

// Under a collection before every new object: the shared struct prototype and an
// engine class's prototype, made on first use, keep the members they are given.
bool PrototypesKeepTheirMembersUnderStress() {
  // Either object may already be there from earlier tests, so each is made only when absent.
  if (g_GlobalObject == nullptr) Variable_CreateGlobalObject(64);
  if (g_GCRootContainer == nullptr) GCRootContainer_Create(g_GlobalObject);
  // The base and function prototypes exist and what earlier tests left is
  // pinned: only what the prototypes make is at stake.
  Struct_CreateBasePrototype();
  Function_GetPrototype();
  // Static storage lets the root provider below name the container without a capture.
  static GCObjectContainer* pin = new GCObjectContainer();
  // Walks the whole object table and pins what is alive now. The container itself is skipped here
  // because the provider adds it as a root.
  for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
    QkObjectBase* o = GCObjectTable_Get(i);
    if (o != nullptr && o != pin) pin->Add(o);
  }
  g_GCRootProvider = [] { GC_AddRoot(pin); };
  g_GCSettings.useGCThread = g_GCSettings.useGCThreadRequested = false;
  // Has to come after the pinning and the root provider: from this point a new object triggers a
  // collection, which would otherwise free what earlier tests left behind.
  g_GCSettings.stress = true;
  // An object counts as alive while the table entry at its own m_tableSlot still points back to
  // it. The member's value gets the same check, because a prototype could survive while the
  // function it holds was collected.
  const auto whole = [](QkObjectBase* prototype, int32_t member) {
    const RValue* slot = prototype->FindSlot(member);
    return GCObjectTable_Get(prototype->m_tableSlot) == prototype && slot != nullptr &&
           RValue_Kind(slot) == VALUE_OBJECT && GCObjectTable_Get(slot->obj->m_tableSlot) == slot->obj;
  };
  // Dropping the kept prototype now, with stress on, makes the next call build it again under
  // collections. A kept one would simply be returned and nothing would be tested.
  Struct_ForgetSharedPrototype();
  QkObjectBase* shared = Struct_GetSharedPrototype();
  bool ok = whole(shared, g_StructToStringId);
  static const ClassPropertyRow rows[] = {{"probe_width", NoAccess, NoAccess}};
  QkObjectBase* holder = nullptr;
  QkObjectBase* object = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  // Nothing else the collector can see refers to this object yet, so it is pinned before
  // SetupClass allocates and sets off the next collection.
  pin->Add(object);
  // A null holder makes this the class's first use: SetupClass builds the prototype, stores it in
  // holder and adds a member for the single row.
  QkObjectBase::SetupClass(object, &holder, "Probe", "ProbePrototype", rows, 1);
  ok = ok && holder != nullptr && whole(holder, Variable_FindId("probe_width"));
  // A new object must not take the place of either.
  QkObjectBase* later = QkObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  return ok && later != shared && later != holder;
}

// Each prototype is rooted before its members are made. Run in a child, since
// the collections free what other tests left unrooted.
TEST(StructDeathTest, PrototypesSurviveACollectionAtEveryNewObject) {
  // The exit code carries the answer, 0 for kept and 1 for lost, and a crash fails too because it
  // is not a normal exit. _Exit skips static destructors and atexit handlers; the empty pattern
  // accepts whatever the child prints.
  EXPECT_EXIT(std::_Exit(PrototypesKeepTheirMembersUnderStress() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(StructTest, DefaultText) {
  QkObjectBase* empty = Struct_New();
  // The two spaces are the one after the opening brace and the one before the closing brace, with
  // no member between them.
  EXPECT_EQ(TextOf(empty), "{  }");

  QkObjectBase* o = Struct_New();
  o->AddRealMember("a", 1, 7);
  RValue undefinedValue;
  RValue_SetUndefined(&undefinedValue);
  o->AddValueMember("b", &undefinedValue, 7);
  o->AddStringMember("c", "hi", 7);
  // This member must not appear in the text below, although it is added with the same flags as the
  // others.
  o->AddRealMember("@@hidden@@", 3, 7);
  EXPECT_EQ(TextOf(o), "{ a : 1, b : undefined, c : \"hi\" }");
  // The text form of builtin arguments reaches the same routine through toString.
  RValue structValue = {{0}, 0, VALUE_OBJECT};
  structValue.obj = o;
  EXPECT_STREQ(QkGetString(&structValue, 0), "{ a : 1, b : undefined, c : \"hi\" }");

  QkObjectBase* loop = Struct_New();
  // The struct holds itself. The inner visit must yield the warning, quoted like any string
  // member, instead of recursing without end.
  loop->AddObjectMember("me", loop, 7);
  EXPECT_EQ(TextOf(loop), "{ me : \"Warning: recursive struct found\" }");
}

// Members print in the variable map's slot order, which follows their ids:
// neither the order they were added in nor the order of their names.
TEST_F(StructTest, DefaultTextListsMembersInTheMapsSlotOrder) {
  // Three new ids whose slots (id + 1, masked) are the map's first three.
  int32_t probe = Variable_GetOrAddId("dts_probe");
  // Uses up ids until the next new one falls in slot 0. With probe at 30, 32 % 16 is 0, so dts_z,
  // dts_y and dts_x get ids 31, 32 and 33 and slots 0, 1 and 2. This needs ids to be handed out in
  // sequence and the three names to be new.
  for (int k = 0; (probe + 2) % 16 != 0; ++k) probe = Variable_GetOrAddId(("dts_pad" + std::to_string(k)).c_str());
  for (const char* name : {"dts_z", "dts_y", "dts_x"}) Variable_GetOrAddId(name);
  QkObjectBase* o = Struct_New();
  // Added as x, z, y and sorted by name as x, y, z; the expected z, y, x matches neither, so only
  // slot order can produce it.
  o->AddRealMember("dts_x", 3, 7);
  o->AddRealMember("dts_z", 1, 7);
  o->AddRealMember("dts_y", 2, 7);
  EXPECT_EQ(TextOf(o), "{ dts_z : 1, dts_y : 2, dts_x : 3 }");
}

TEST_F(StructTest, ConstructorsShareTheirStaticStructAndRunTheirBody) {
  RValue point = MethodFor(kPoint);
  // The first element is the constructor and the rest are its arguments, so a count of 3 passes x
  // = 3 and y = 4.
  RValue args[3] = {point, Real(3), Real(4)};
  RValue first;
  RValue_SetUndefined(&first);
  F_NewKwLObject(first, Self(), nullptr, 3, args);
  RValue second;
  RValue_SetUndefined(&second);
  // A count of 2 covers the constructor and x only. The 4 still stands in the array but must not
  // be read, which leaves y undefined.
  F_NewKwLObject(second, Self(), nullptr, 2, args);
  ASSERT_EQ(RValue_Kind(&first), VALUE_OBJECT);
  QkObjectBase* staticStruct = Code_GetStaticStruct(kFunctionIndexScriptBase + kPoint);
  ASSERT_NE(staticStruct, nullptr);
  EXPECT_EQ(first.obj->m_prototype, staticStruct);
  EXPECT_EQ(second.obj->m_prototype, staticStruct);
  EXPECT_STREQ(first.obj->m_className, "struct");
  EXPECT_EQ(first.obj->FindMember("x")->real, 3.0);
  EXPECT_EQ(first.obj->FindMember("y")->real, 4.0);
  EXPECT_EQ(RValue_Kind(second.obj->FindMember("y")), VALUE_UNDEFINED);  // fewer arguments
  EXPECT_EQ(g_LastConstructorOther, Self());  // unbound: other is the caller's self
  // The count must return to zero once construction is over, as a constructor called with no new
  // pending has to be refused.
  EXPECT_EQ(g_NewPendingCount, 0);
  // This completes the chain: an instance points to Point's static struct, and that points to the
  // base. The static struct carries the constructor's name, while instances are called "struct".
  EXPECT_EQ(staticStruct->m_prototype, Struct_CreateBasePrototype());
  EXPECT_STREQ(staticStruct->m_className, "Point");
}

// Line's body runs a second new before the first has finished, so the pending count and the choice
// of static struct must both survive nesting.
TEST_F(StructTest, ConstructorThatBuildsAnotherStructInside) {
  RValue line = MethodFor(kLine);
  RValue args[1] = {line};
  RValue made;
  RValue_SetUndefined(&made);
  EXPECT_EQ(ErrorOf([&] { F_NewKwLObject(made, Self(), nullptr, 1, args); }), "");
  ASSERT_EQ(RValue_Kind(&made), VALUE_OBJECT);
  EXPECT_EQ(made.obj->m_prototype, Code_GetStaticStruct(kFunctionIndexScriptBase + kLine));
  const RValue* start = made.obj->FindMember("start");
  ASSERT_NE(start, nullptr);
  ASSERT_EQ(RValue_Kind(start), VALUE_OBJECT);
  // The inner struct must get Point's static struct, not that of the constructor whose body
  // created it.
  EXPECT_EQ(start->obj->m_prototype, Code_GetStaticStruct(kFunctionIndexScriptBase + kPoint));
  EXPECT_EQ(made.obj->FindMember("after")->real, 1.0);  // the outer body went on
  EXPECT_EQ(g_NewPendingCount, 0);
}

TEST_F(StructTest, ConstructorErrors) {
  RValue made;
  RValue_SetUndefined(&made);
  RValue helper = MethodFor(kHelper);
  RValue notFunction;
  Struct_Construct(&notFunction);
  struct Case {
    const char* what;
    RValue callee;
    const char* error;
  };
  // The callees fail for different reasons: helper is a real method whose script is not marked as
  // a constructor, while base + 50 lies past the four fake scripts, so FakeExists rejects it.
  const std::vector<Case> cases = {
      {"not a constructor", helper, "target function for 'new' must be a constructor"},
      {"struct, not a function", notFunction, "Trying to construct something that isn't a function"},
      {"a number below the script ids", Real(12), "Trying to construct something that isn't a function"},
      {"an unknown script id", Real(kFunctionIndexScriptBase + 50), "Trying to construct something that isn't a function"},
  };
  for (const Case& c : cases) {
    RValue args[1] = {c.callee};
    EXPECT_EQ(ErrorOf([&] { F_NewKwLObject(made, Self(), nullptr, 1, args); }), c.error) << c.what;
  }
  // Calling a compiled constructor directly.
  RValue result;
  RValue_SetUndefined(&result);
  // Zero means that no new is under way, the state in which a constructor body must refuse to run.
  g_NewPendingCount = 0;
  // Code_BeginConstructor raises this before the body adds a member, so the null argument array is
  // not read.
  EXPECT_EQ(ErrorOf([&] { PointConstructor(Self(), nullptr, &result, 0, nullptr); }),
            "calling a constructor directly - constructors should only be called using new\n");
  g_NewPendingCount = 0;
}

TEST_F(StructTest, NewByScriptIdMakesTheGlobalMethodVariable) {
  const int32_t id = Variable_FindId("Point");
  // An earlier test may have left this global behind. Unsetting it forces the coming new to make
  // the method value again; a negative id means the name was never registered and there is nothing
  // to clear.
  if (id >= 0) {
    if (RValue* slot = g_GlobalObject->FindSlot(id)) RValue_SetUnset(slot);
  }
  // The callee is a plain number here, not a method. The runtime resolves it to the script and,
  // besides building the struct, leaves a method value in the global named after that script.
  RValue args[2] = {Real(kFunctionIndexScriptBase + kPoint), Real(8)};
  RValue made;
  RValue_SetUndefined(&made);
  F_NewKwLObject(made, Self(), nullptr, 2, args);
  const RValue* global = g_GlobalObject->FindMember("Point");
  ASSERT_NE(global, nullptr);
  EXPECT_TRUE(Method_IsMethod(global));
  EXPECT_EQ(global->flags, 0u);
  EXPECT_EQ(made.obj->FindMember("x")->real, 8.0);
  EXPECT_EQ(made.obj->m_prototype, Code_GetStaticStruct(kFunctionIndexScriptBase + kPoint));
}

TEST_F(StructTest, StaticStructsByScriptId) {
  // An id that matches no script gives null, and no static struct is made for it.
  EXPECT_EQ(Code_GetStaticStruct(99999), nullptr);
  EXPECT_EQ(Code_GetStaticStruct(-1), nullptr);
  QkObjectBase* once = Code_GetStaticStruct(kFunctionIndexScriptBase + kHelper);
  ASSERT_NE(once, nullptr);
  // helper is not a constructor, so its static struct gets this general name, whereas Point's is
  // named after the script.
  EXPECT_STREQ(once->m_className, "[[Method]]");
  EXPECT_EQ(Code_GetStaticStruct(kFunctionIndexScriptBase + kHelper), once);
  // ScriptStaticField takes the plain index, without the script base. The runtime keeps the struct
  // in that field, which is why the second call above finds the same one.
  EXPECT_EQ(*ScriptStaticField(kHelper), once);  // stored on the script
}

TEST_F(StructTest, InstanceOf) {
  RValue point = MethodFor(kPoint);
  RValue args[1] = {point};
  RValue made;
  RValue_SetUndefined(&made);
  F_NewKwLObject(made, Self(), nullptr, 1, args);
  RValue plain;
  Struct_Construct(&plain);
  RValue nullStruct = {{0}, 0, VALUE_OBJECT};
  RValue unset;
  RValue_SetUnset(&unset);
  RValue number = Real(1);

  struct Case {
    const char* what;
    RValue constructor;
    RValue value;
    const char* error;
    int answer;  // -1: result untouched
  };
  // Each row gives the constructor before the value, the order F_InstanceOf takes them in. The two
  // rows with an error text still expect 0, since the result must already be false when the error
  // is raised.
  const std::vector<Case> cases = {
      {"made by it", point, made, "", 1},
      {"plain struct", point, plain, "", 0},
      {"a number", point, number, "", 0},
      {"struct with no object", nullStruct, made, "", 0},
      {"not a function", plain, made, "Trying to find instances of something which isn't a function (2)", 0},
      {"not an object", number, made, "Trying to look for instances of something which isn't an object", 0},
      // Reference errors: outside interpreted code nothing is raised.
      {"unset value", point, unset, "", -1},
      {"unset constructor", unset, made, "", -1},
  };
  for (const Case& c : cases) {
    RValue args2[2] = {c.constructor, c.value};
    // The string is a marker: the unset rows must leave it alone, and the other rows must replace
    // it with a bool.
    RValue result = Str("untouched");
    EXPECT_EQ(ErrorOf([&] { F_InstanceOf(result, Self(), nullptr, 2, args2); }), c.error) << c.what;
    if (c.answer < 0) {
      EXPECT_EQ(Text(result), "untouched") << c.what;
    } else {
      ASSERT_EQ(RValue_Kind(&result), VALUE_BOOL) << c.what;
      EXPECT_EQ(result.real, double(c.answer)) << c.what;
    }
    RValue_Free(&result);
  }
}

TEST_F(StructTest, TypeOf) {
  RValue unset;
  RValue_SetUnset(&unset);
  RValue undefinedValue;
  RValue_SetUndefined(&undefinedValue);
  RValue plain;
  Struct_Construct(&plain);
  RValue nullValue = {{0}, 0, VALUE_NULL};
  RValue nullStruct = {{0}, 0, VALUE_OBJECT};
  RValue yes = {{0}, 0, VALUE_BOOL};
  RValue array = {{0}, 0, VALUE_ARRAY};
  RValue int64Value = {{0}, 0, VALUE_INT64};
  RValue ptr = {{0}, 0, VALUE_PTR};
  struct Case {
    RValue value;
    const char* word;
  };
  // The table below holds a plain copy of this value that shares its string, so the string is
  // freed once, after the loop has used it.
  RValue text = Str("s");
  // A struct value with a null object is still "object", and so is the null kind, while unset
  // reads as "undefined". A method is stored as an object too but must be told apart as
  // "function".
  const std::vector<Case> cases = {
      {Real(1), "number"},         {int64Value, "number"},    {text, "string"},
      {undefinedValue, "undefined"}, {unset, "undefined"},    {plain, "object"},
      {nullStruct, "object"},      {nullValue, "object"},     {yes, "boolean"},
      {array, "[[unknown]]"},      {ptr, "[[unknown]]"},      {MethodFor(kPoint), "function"},
  };
  for (const Case& c : cases) {
    RValue args[1] = {c.value};
    RValue result;
    RValue_SetUndefined(&result);
    F_TypeOf(result, nullptr, nullptr, 1, args);
    EXPECT_EQ(Text(result), c.word) << RValue_Kind(&c.value);
    RValue_Free(&result);
  }
  RValue_Free(&text);
}

TEST_F(StructTest, ArrayAndObjectBuilders) {
  RValue result;
  RValue_SetUndefined(&result);
  F_NewKwLArray(result, Self(), nullptr, 0, nullptr);
  ASSERT_EQ(RValue_Kind(&result), VALUE_ARRAY);
  EXPECT_EQ(result.arr->length, 0);

  RValue values[3] = {Real(1), Str("two"), Real(3)};
  F_NewKwLArray(result, Self(), nullptr, 3, values);
  ASSERT_EQ(result.arr->length, 3);
  // Writing index 2 first makes room for all three elements at once. Filling upwards could grow
  // the array in steps and end with a different capacity.
  EXPECT_EQ(result.arr->capacity, 3);  // grown once, from the last element
  EXPECT_EQ(Text(result.arr->items[1]), "two");

  RValue literal;
  // Takes a count and then that many pointers to values, and keeps their order: values[2] comes
  // first, so the array reads 3, 1.
  Array_CreateLiteral(&literal, self_, 2, &values[2], &values[0]);
  ASSERT_EQ(literal.arr->length, 2);
  EXPECT_EQ(literal.arr->items[0].real, 3.0);
  EXPECT_EQ(literal.arr->items[1].real, 1.0);

  // Names and values alternate, so a count of 4 makes the two members p = 5 and q = "text".
  RValue pairs[4] = {Str("p"), Real(5), Str("q"), Str("text")};
  RValue object;
  RValue_SetUndefined(&object);
  F_NewObject(object, Self(), nullptr, 4, pairs);
  ASSERT_EQ(RValue_Kind(&object), VALUE_OBJECT);
  EXPECT_EQ(object.obj->FindMember("p")->real, 5.0);
  EXPECT_EQ(object.obj->FindMember("p")->flags, 7u);
  EXPECT_EQ(Text(*object.obj->FindMember("q")), "text");
  for (RValue& v : pairs) RValue_Free(&v);
  RValue_Free(&values[1]);
}

TEST_F(StructTest, NewThroughAConstructHook) {
  RValue constructible = {{0}, 0, VALUE_OBJECT};
  // The last argument decides whether the function gets a construct hook; the same call with false
  // makes the function that new must refuse.
  constructible.obj = Function_CreateNative(nullptr, 0, true);
  RValue plainFunction = {{0}, 0, VALUE_OBJECT};
  plainFunction.obj = Function_CreateNative(nullptr, 0, false);
  RValue plain;
  Struct_Construct(&plain);
  RValue unset;
  RValue_SetUnset(&unset);
  struct Case {
    const char* what;
    RValue first;
    const char* error;
  };
  // A number fails as a non-object here, although F_NewKwLObject accepts a number that is a known
  // script id.
  const std::vector<Case> cases = {
      {"constructible", constructible, ""},
      {"no hook", plainFunction, "Trying to construct something that does not have a constructor"},
      {"struct", plain, "Trying to construct something that isn't a function"},
      {"number", Real(1), "Trying to construct something which isn't an object"},
  };
  for (const Case& c : cases) {
    RValue args[1] = {c.first};
    RValue result;
    RValue_SetUndefined(&result);
    EXPECT_EQ(ErrorOf([&] { F_New(result, Self(), nullptr, 1, args); }), c.error) << c.what;
    if (*c.error == '\0') {
      ASSERT_EQ(RValue_Kind(&result), VALUE_OBJECT);
      // No script is involved, so the new struct hangs directly from the base prototype and not
      // from a static struct.
      EXPECT_EQ(result.obj->m_prototype, Struct_CreateBasePrototype());
    }
  }
  // A reference error: outside interpreted code nothing is raised or made.
  RValue args[1] = {unset};
  RValue result;
  RValue_SetUndefined(&result);
  EXPECT_EQ(ErrorOf([&] { F_New(result, Self(), nullptr, 1, args); }), "");
  EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
}

TEST_F(StructTest, DeleteAndRegistration) {
  RValue args[1] = {Str("gone")};
  // Starts as a number so that the check below can tell whether the call overwrote it.
  RValue result = Real(1);
  F_Delete(result, nullptr, nullptr, 1, args);
  // Delete works on the argument in place: the caller's own value becomes undefined.
  EXPECT_EQ(RValue_Kind(&args[0]), VALUE_UNDEFINED);
  EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);

  // The builtins may already be registered in this process. One name stands for the whole group,
  // so they are not registered twice.
  if (Function_FindBuiltin("@@NewKwLObject@@") < 0) Struct_RegisterBuiltins();
  for (const char* name : {"@@NewKwLObject@@", "@@NewKwLArray@@", "@@NewObject@@", "@@NewProperty@@", "@@new@@",
                           "@@instanceof@@", "@@typeof@@", "@@delete@@", "@@This@@", "@@Other@@", "@@Global@@",
                           "@@GlobalScope@@", "@@Null@@", "@@NullObject@@", "@@GetInstance@@", "@@SetStatic@@", "@@CopyStatic@@",
                           "$PRINT", "$FAIL", "$ERROR", "ERROR", "testFailed"}) {
    EXPECT_GE(Function_FindBuiltin(name), 0) << name;
  }
  // $PRINT writes the argument's text as it stands: a line end is the script's to give.
  {
    CaptureConsole console;
    RValue line = Str("no line end");
    RValue r;
    RValue_SetUndefined(&r);
    Function_CallBuiltin(Function_FindBuiltin("$PRINT"), r, nullptr, nullptr, 1, &line);
    RValue_Free(&line);
    EXPECT_EQ(console.text, "no line end");
  }
  // @@GetInstance@@ of self is self.
  RValue selfTarget = Real(-1);
  RValue found;
  RValue_SetUndefined(&found);
  Function_CallBuiltin(Function_FindBuiltin("@@GetInstance@@"), found, Self(), nullptr, 1, &selfTarget);
  ASSERT_EQ(RValue_Kind(&found), VALUE_OBJECT);
  EXPECT_EQ(found.obj, self_);
  RValue message = Str("it broke");
  // The argument's text must come back unchanged as the error message.
  EXPECT_EQ(ErrorOf([&] {
              RValue r;
              RValue_SetUndefined(&r);
              Function_CallBuiltin(Function_FindBuiltin("$FAIL"), r, nullptr, nullptr, 1, &message);
            }),
            "it broke");
  RValue_Free(&message);
}

}  // namespace
