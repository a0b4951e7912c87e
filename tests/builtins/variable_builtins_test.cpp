// Variables by name and id, struct members and statics, struct_foreach, deep
// copies (shared parts, cycles, depth, method rebinding) and the collector's
// switches.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "builtin_test_support.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/builtins/variable_builtins.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "value/instance_fixture.h"

using namespace builtin_test;

namespace {

// Collects one entry for each member visited. SeeMember only appends, so a test must clear it
// before each struct_foreach.
std::string g_Seen;
// The callback gets the member's name first and its value second. A member x holding 1 adds
// "x=1;". The unset test comes before the conversion, so an unset value is written as a word and
// never converted to a number.
void SeeMember(RValue&, CInstance*, CInstance*, int, RValue* args) {
  g_Seen += Text(&args[0]) + "=" +
            (RValue_IsUnset(&args[1]) ? std::string("unset") : std::to_string(Real_ToInt32(RValue_ToReal(&args[1])))) + ";";
}
// Gives the clone test a function to bind. It is never expected to run there.
void NoOp(RValue&, CInstance*, CInstance*, int, RValue*) {}

class VariableBuiltins : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    SetUpBuiltins();
    if (Function_FindBuiltin("test_see_member") < 0) Function_Add("test_see_member", SeeMember, 2, false);
    if (Function_FindBuiltin("test_no_op") < 0) Function_Add("test_no_op", NoOp, 0, false);
  }
  // A plain struct with real members.
  static QkObjectBase* Struct(std::initializer_list<std::pair<const char*, double>> members) {
    QkObjectBase* s = Struct_New();
    for (const auto& [name, value] : members) s->AddRealMember(name, value, 7);
    return s;
  }
  // Looks at the struct's own members only, not its prototype's. A member that is missing or not a
  // real gives -999, so a comparison fails with a readable number instead of reading through a
  // null pointer.
  static double Member(QkObjectBase* s, const char* name) {
    const RValue* slot = s->FindMember(name);
    return slot != nullptr && RValue_Kind(slot) == VALUE_REAL ? slot->real : -999;
  }
};

TEST_F(VariableBuiltins, GlobalsByName) {
  // Reading a global that nobody has set gives undefined and raises no error.
  EXPECT_EQ(RValue_Kind(Call("variable_global_get", {Str("never_set_anywhere")}).get()), VALUE_UNDEFINED);
  // Relies on nothing in the process having set this name before, so it should stay unique to this
  // test.
  EXPECT_EQ(Call("variable_global_exists", {Str("g_test_score")}).v.real, 0);
  Call("variable_global_set", {Str("g_test_score"), Real(42)});
  EXPECT_EQ(Call("variable_global_exists", {Str("g_test_score")}).v.real, 1);
  EXPECT_EQ(Call("variable_global_get", {Str("g_test_score")}).v.real, 42);
  // Reading the global object directly shows where variable_global_set puts its value, and with
  // which flags.
  const RValue* slot = g_GlobalObject->FindMember("g_test_score");
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->flags, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
}

// Reads fall back to the prototype, while sets and removals touch only the struct itself. The
// steps build on each other, so moving one changes which members the later ones find.
TEST_F(VariableBuiltins, StructMembersByNameAndId) {
  QkObjectBase* prototype = Struct({{"inherited", 5}});
  QkObjectBase* s = Struct({{"a", 1}});
  s->m_prototype = prototype;
  EXPECT_EQ(Call("struct_get", {Obj(s), Str("a")}).v.real, 1);
  EXPECT_EQ(Call("struct_get", {Obj(s), Str("inherited")}).v.real, 5);
  EXPECT_EQ(Call("struct_exists", {Obj(s), Str("inherited")}).v.real, 1);
  EXPECT_EQ(Call("variable_struct_exists", {Obj(s), Str("missing")}).v.real, 0);
  EXPECT_EQ(RValue_Kind(Call("variable_struct_get", {Obj(s), Str("missing")}).get()), VALUE_UNDEFINED);
  Call("struct_remove", {Obj(s), Str("inherited")});  // prototypes are never touched
  EXPECT_EQ(Call("struct_get", {Obj(s), Str("inherited")}).v.real, 5);
  // Removing an own member that shadows the prototype's uncovers the prototype's.
  Call("struct_set", {Obj(s), Str("inherited"), Real(6)});
  EXPECT_EQ(Call("struct_get", {Obj(s), Str("inherited")}).v.real, 6);
  Call("struct_remove", {Obj(s), Str("inherited")});
  // FindMember does not follow the prototype, so it finds nothing here, while struct_get on the
  // next line still reaches the prototype's 5.
  EXPECT_EQ(s->FindMember("inherited"), nullptr);
  EXPECT_EQ(Call("struct_get", {Obj(s), Str("inherited")}).v.real, 5);
  EXPECT_EQ(Call("struct_exists", {Obj(s), Str("inherited")}).v.real, 1);
  EXPECT_EQ(GetMember(Obj(s), "inherited").v.real, 5);
  EXPECT_EQ(Member(prototype, "inherited"), 5);

  Call("struct_set", {Obj(s), Str("b"), Real(2)});
  // The post form answers the value from before the write, the pre form the value just written.
  // Member b goes from 2 to 3 to 4, so the answers are 2 and 4.
  Held old = Call("variable_struct_set_post", {Obj(s), Str("b"), Real(3)});
  Held now = Call("variable_struct_set_pre", {Obj(s), Str("b"), Real(4)});
  EXPECT_EQ(old.v.real, 2);
  EXPECT_EQ(now.v.real, 4);
  EXPECT_EQ(Member(s, "b"), 4);

  // The number stands for the member's name and can be used in its place by the _from_hash
  // builtins below, which set, read, test and remove the same member.
  Held hash = Call("variable_get_hash", {Str("test_hashed_member")});
  EXPECT_GE(hash.v.real, 100000);
  // This internal name gets -1 instead of a usable number.
  EXPECT_EQ(Call("variable_get_hash", {Str("@@Dispose@@")}).v.real, -1);
  Call("struct_set_from_hash", {Obj(s), Real(hash.v.real), Real(9)});
  EXPECT_EQ(Call("struct_get_from_hash", {Obj(s), Real(hash.v.real)}).v.real, 9);
  EXPECT_EQ(Call("struct_exists_from_hash", {Obj(s), Real(hash.v.real)}).v.real, 1);
  // A negative number names no member, and the question is simply answered with 0.
  EXPECT_EQ(Call("struct_exists_from_hash", {Obj(s), Real(-3)}).v.real, 0);
  Call("struct_remove_from_hash", {Obj(s), Real(hash.v.real)});
  EXPECT_EQ(Call("struct_exists_from_hash", {Obj(s), Real(hash.v.real)}).v.real, 0);

  // Names: own members that are set, in slot order.
  Call("struct_remove", {Obj(s), Str("a")});
  Held names = Call("struct_get_names", {Obj(s)});
  EXPECT_EQ(Items(names), "b");
  EXPECT_EQ(Call("struct_names_count", {Obj(s)}).v.real, 1);
  // A target that cannot be found gives a count of -1, but an empty array of names, so the two
  // builtins differ on failure.
  EXPECT_EQ(Call("struct_names_count", {Real(-4)}).v.real, -1);
  EXPECT_EQ(Items(Call("struct_get_names", {Real(-4)})), "");

  // The message names variable_struct_set although the script called struct_set, and the pre form
  // has no name in front at all. The texts are compared whole, so both wordings must stay as they
  // are.
  EXPECT_EQ(ErrorOf("struct_set", {Obj(s), Str(""), Real(1)}), "variable_struct_set: illegal to use empty names");
  EXPECT_EQ(ErrorOf("variable_struct_set_pre", {Obj(s), Str(""), Real(1)}), "illegal to use empty names");
  EXPECT_EQ(ErrorOf("struct_set", {Obj(s), Str("@@x"), Real(1)}),
            "illegal to use internal names (names that start with @@)");
}

TEST_F(VariableBuiltins, InstanceTargetsByIdAndObject) {
  AddObject(3);
  CInstance* first = Make(3);
  CInstance* second = Make(3);
  auto* secondObject = reinterpret_cast<QkObjectBase*>(second);
  // Added straight to the second instance, so the first lacks it and only a search through all the
  // object's instances can find it.
  secondObject->AddRealMember("only_second", 1, 7);
  Call("variable_instance_set", {Real(first->i_id), Str("hp"), Real(10)});
  EXPECT_EQ(Call("variable_instance_get", {Real(first->i_id), Str("hp")}).v.real, 10);
  // Exists looks at every instance of the object; get at the first only.
  EXPECT_EQ(Call("variable_instance_exists", {Real(3), Str("only_second")}).v.real, 1);
  // A deactivated instance is passed over. It was the only one with the member, so the answer
  // turns to 0 although the member is still there.
  second->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  EXPECT_EQ(Call("variable_instance_exists", {Real(3), Str("only_second")}).v.real, 0);
  // Instance builtin variables read through their getters.
  EXPECT_EQ(Call("variable_instance_exists", {Real(first->i_id), Str("x")}).v.real, 1);
}

// Compiled code keeps an instance's own slots in a cache; a removed member's
// recycled slot must not stay there.
TEST_F(VariableBuiltins, RemovingAnInstanceMemberLeavesNoCachedSlot) {
  AddObject(4);
  CInstance* instance = Make(4);
  const int32_t id = Variable_GetOrAddId("test_cached_member");
  Call("variable_instance_set", {Real(instance->i_id), Str("test_cached_member"), Real(3)});
  uint32_t layout = 0;
  int32_t position = -1;
  // Finds the member and also enters it in the instance's slot cache, giving back the place it
  // used. The position starts at -1, so a value of 0 or more shows that there is a cache entry for
  // the removal to clear.
  RValue* slot = instance->FindSlotCaching(id, &layout, &position);
  ASSERT_NE(slot, nullptr);
  ASSERT_GE(position, 0);
  Call("struct_remove", {Real(instance->i_id), Str("test_cached_member")});
  EXPECT_EQ(instance->FindSlot(id), nullptr);
  // The entry itself must be null. The lookup by id above could fail correctly while a stale
  // pointer still sat in the cache.
  EXPECT_EQ(instance->i_slotcache.slots[position], nullptr);
  EXPECT_EQ(Call("variable_instance_exists", {Real(instance->i_id), Str("test_cached_member")}).v.real, 0);
}

TEST_F(VariableBuiltins, StaticsAndForeach) {
  QkObjectBase* a = Struct({});
  QkObjectBase* b = Struct({});
  // Makes b the prototype of a, which is what static_get then reads back.
  Call("static_set", {Obj(a), Obj(b)});
  EXPECT_EQ(a->m_prototype, b);
  EXPECT_EQ(Call("static_get", {Obj(a)}).v.obj, b);
  // With b already the prototype of a, this would make the chain run from a to b and back to a,
  // and a search for a missing member would never end. Setting a struct as its own prototype is
  // the same loop in one step.
  EXPECT_EQ(ErrorOf("static_set", {Obj(b), Obj(a)}), "static_set :: infinite loop detected, unable to set");
  EXPECT_EQ(ErrorOf("static_set", {Obj(a), Obj(a)}), "static_set :: infinite loop detected, unable to set");
  EXPECT_EQ(ErrorOf("static_set", {Real(1), Obj(a)}), "static_set argument 1 incorrect type (number) needs to be a struct");
  EXPECT_EQ(RValue_Kind(Call("static_get", {Real(5)}).get()), VALUE_UNDEFINED);

  QkObjectBase* s = Struct({{"x", 1}, {"y", 2}});
  g_Seen.clear();
  Held callback = Call("method", {Undef(), Real(Function_FindBuiltin("test_see_member"))});
  Call("struct_foreach", {Obj(s), callback.Copy()});
  // The order of the visits is not fixed here, so both are accepted. With only x left, the later
  // checks can compare the whole text.
  EXPECT_TRUE(g_Seen == "x=1;y=2;" || g_Seen == "y=2;x=1;") << g_Seen;
  // A removed member is not visited; an unset one is, with its unset value.
  Call("struct_remove", {Obj(s), Str("y")});
  g_Seen.clear();
  Call("struct_foreach", {Obj(s), callback.Copy()});
  EXPECT_EQ(g_Seen, "x=1;");
  // Setting the value to unset keeps the member in the struct, unlike struct_remove, which takes
  // it out.
  RValue_SetUnset(s->FindMember("x"));
  g_Seen.clear();
  Call("struct_foreach", {Obj(s), callback.Copy()});
  EXPECT_EQ(g_Seen, "x=unset;");
  EXPECT_EQ(ErrorOf("struct_foreach", {Real(1), callback.Copy()}), "struct_foreach :: argument 0 should be of type struct");
}

TEST_F(VariableBuiltins, CloneKeepsSharingAndCyclesAndRebindsMethods) {
  // A struct holding one array twice: the copy holds one new array twice.
  QkObjectBase* s = Struct({});
  // One array stored under two names. A copier that treated each member by itself would make two
  // arrays, and a later change through p would no longer show through q.
  Held shared(Arr({Real(1)}));
  s->AddValueMember("p", &shared.v, 7);
  s->AddValueMember("q", &shared.v, 7);
  Held copy = Call("variable_clone", {Obj(s)});
  ASSERT_EQ(copy.v.kind, VALUE_OBJECT);
  ASSERT_NE(copy.v.obj, s);
  const RValue* p = copy.v.obj->FindMember("p");
  const RValue* q = copy.v.obj->FindMember("q");
  ASSERT_TRUE(p != nullptr && q != nullptr);
  EXPECT_EQ(p->arr, q->arr);
  EXPECT_NE(p->arr, shared.v.arr);

  // A struct that refers to itself gives a copy that refers to the copy.
  QkObjectBase* loop = Struct({});
  RValue self = Obj(loop);
  // The struct is now its own member, so a copier that kept no record of what it had already
  // copied would never finish here.
  loop->AddValueMember("me", &self, 7);
  Held loopCopy = Call("variable_clone", {Obj(loop)});
  EXPECT_EQ(loopCopy.v.obj->FindMember("me")->obj, loopCopy.v.obj);

  // Depth 0 copies the outer array only.
  Held inner(Arr({Real(1)}));
  Held outer(Arr({inner.Copy()}));
  Held shallow = Call("variable_clone", {outer.Copy(), Real(0)});
  EXPECT_NE(shallow.v.arr, outer.v.arr);
  // The outer array is new, but its item is still the very same inner array. Without a depth, the
  // call below copies the inner one too.
  EXPECT_EQ(shallow.v.arr->items[0].arr, inner.v.arr);
  Held deep = Call("variable_clone", {outer.Copy()});
  EXPECT_NE(deep.v.arr->items[0].arr, inner.v.arr);
  EXPECT_EQ(Items(deep), "[1]");

  // A method bound to the struct is bound to the copy.
  QkObjectBase* owner = Struct({});
  Held bound = Call("method", {Obj(owner), Real(Function_FindBuiltin("test_no_op"))});
  owner->AddValueMember("act", &bound.v, 7);
  Held ownerCopy = Call("variable_clone", {Obj(owner)});
  const RValue* act = ownerCopy.v.obj->FindMember("act");
  ASSERT_TRUE(Method_IsMethod(act));
  // The copy gets a method object of its own. Changing the original in place would have turned the
  // owner's own method towards the copy, which the last check here rules out.
  EXPECT_NE(act->obj, bound.v.obj);
  EXPECT_EQ(Method_BoundSelf(reinterpret_cast<CScriptRef*>(act->obj)), ownerCopy.v.obj);
  EXPECT_EQ(Method_BoundSelf(reinterpret_cast<CScriptRef*>(bound.v.obj)), owner);

  // Instances are only shared, with a console line.
  AddObject(0);
  CInstance* instance = Make(0);
  // Set up before the clone, so that the line it prints is caught.
  CaptureConsole console;
  Held sameInstance = Call("variable_clone", {Obj(reinterpret_cast<QkObjectBase*>(instance))});
  EXPECT_EQ(sameInstance.v.obj, reinterpret_cast<QkObjectBase*>(instance));
  EXPECT_NE(console.text.find("variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n"),
            std::string::npos);

  RValue unset;
  RValue_SetUnset(&unset);
  EXPECT_EQ(ErrorOf("variable_clone", {unset}), "variable_clone :: argument is unset");
  // A null object pointer has its own message, separate from unset above and from the static
  // structure below.
  EXPECT_EQ(ErrorOf("variable_clone", {Obj(nullptr)}),
            "variable_clone(): Trying to clone variable of object type but object pointer is null");
  EXPECT_EQ(ErrorOf("variable_clone", {Obj(Struct_CreateBasePrototype())}),
            "variable_clone(): Unable to clone a static structure");

  // A copy being filled is the collector's owner only while it is filled: one
  // that raises part-way leaves no entry behind.
  QkObjectBase* holder = Struct({});
  // This struct cannot be cloned, but it sits inside others, so the error comes only after the
  // copy of the outer one has begun.
  RValue broken = Obj(Struct_CreateBasePrototype());
  holder->AddValueMember("inner", &broken, 7);
  Held inArray(Arr({Real(1), Obj(holder)}));
  // Counted after all the values are built, so that a difference can come only from the clones.
  // The first attempt fails inside a struct, the second inside a struct within an array, and both
  // must return to this count.
  const int owners = GC_OwnerCount();
  EXPECT_EQ(ErrorOf("variable_clone", {Obj(holder)}), "variable_clone(): Unable to clone a static structure");
  EXPECT_EQ(GC_OwnerCount(), owners);
  EXPECT_EQ(ErrorOf("variable_clone", {inArray.Copy()}), "variable_clone(): Unable to clone a static structure");
  EXPECT_EQ(GC_OwnerCount(), owners);
}

// The destination comes first, the source second. With depth 1 the array held by a member is
// copied as well, so the two structs do not share it.
TEST_F(VariableBuiltins, CloneVariablesCopiesOneLevel) {
  QkObjectBase* source = Struct({{"n", 3}});
  Held list(Arr({Real(1)}));
  source->AddValueMember("list", &list.v, 7);
  QkObjectBase* destination = Struct({});
  Object_CloneVariables(destination, source, 1);
  EXPECT_EQ(Member(destination, "n"), 3);
  const RValue* copied = destination->FindMember("list");
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->arr, list.v.arr);
  EXPECT_EQ(Items(copied), "1");
}

// The collector's switches, as scripts see them.
TEST_F(VariableBuiltins, CollectorControls) {
  // The switch holds for the whole collector, not for one struct, so it must be turned on again
  // below or whatever runs next would go without collection.
  Call("gc_enable", {Real(0)});
  Held off = Call("gc_is_enabled");
  // The answer is a real of 0 or 1, not a bool.
  EXPECT_EQ(off.v.kind, VALUE_REAL);
  EXPECT_EQ(off.v.real, 0.0);
  EXPECT_FALSE(GC_IsEnabled());
  Call("gc_enable", {Real(1)});
  EXPECT_TRUE(GC_IsEnabled());
  Call("gc_target_frame_time", {Real(250)});
  Held budget = Call("gc_get_target_frame_time");
  // Set as a real, the budget is read back as an int64, so the check must use the i64 field.
  EXPECT_EQ(budget.v.kind, VALUE_INT64);
  EXPECT_EQ(budget.v.i64, 250);
  Call("gc_target_frame_time", {Real(100)});
  Held stats = Call("gc_get_stats");
  ASSERT_EQ(stats.v.kind, VALUE_OBJECT);
  EXPECT_EQ(stats.v.obj->FindMember("num_generations")->real, 5.0);
  // Without any flags the member is not enumerable, unlike a global set by a script, which has
  // three.
  EXPECT_EQ(stats.v.obj->FindMember("objects_touched")->flags, 0u);
  const RValue* counts = stats.v.obj->FindMember("num_objects_in_generation");
  ASSERT_NE(counts, nullptr);
  ASSERT_EQ(RValue_Kind(counts), VALUE_ARRAY);
  EXPECT_EQ(counts->arr->length, 5);
  double total = 0;
  for (int i = 0; i < 5; ++i) total += counts->arr->items[i].real;
  // The counts were taken before the struct and the array that report them were made. If the table
  // now holds 40 objects, the generations add up to 38.
  EXPECT_EQ(total, double(GCObjectTable_Count() - 2)) << "all but the stats struct and its array";
}

}  // namespace
