// The façade compiled game code is written against (game/kwl): comparisons with
// the script's epsilon, stores of each kind, the paths to a target's instances,
// names resolved at load, and error reports that point at the game's source.
#include <malloc.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/globals/globals.h"
#include "game/kwl/kwl.h"
#include "runtime/rollback/rollback_flags.h"
#include "runtime/run/instance_create.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/exception.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/instance.h"
#include "scene.h"
#include "support/raised_error.h"

namespace {

using namespace gametest;
using kwl::Num;
using kwl::Value;

struct Probe : kwl::View {
  using View::View;
  Field<"kwl_probe_a"> a{*this};
  Field<"kwl_probe_b"> b{*this};
  Field<"x"> x{*this};
};

TEST(KwlNum, ComparisonsTreatNumbersWithinTheEpsilonAsEqual) {
  struct Case {
    double a, b;
    bool eq, lt, le, gt;
  };
  const Case cases[] = {
      {1.0, 1.000009, true, false, true, false},  {1.0, 1.00002, false, true, true, false},
      {0.0, -0.00001, true, false, true, false},  {-0.00002, 0.0, false, true, true, false},
      {2.0, 1.99998, false, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num(c.a) == Num(c.b), c.eq) << c.a << " " << c.b;
    EXPECT_EQ(Num(c.a) != Num(c.b), !c.eq) << c.a << " " << c.b;
    EXPECT_EQ(Num(c.a) < Num(c.b), c.lt) << c.a << " " << c.b;
    EXPECT_EQ(Num(c.a) <= Num(c.b), c.le) << c.a << " " << c.b;
    EXPECT_EQ(Num(c.a) > Num(c.b), c.gt) << c.a << " " << c.b;
  }
  // abs gives a plain number the game's code compares exactly.
  EXPECT_FALSE(kwl::abs(Num(0.000001)) <= 0);
  EXPECT_TRUE(Num(0.000001) <= 0);
  // The maths the game relies on: ceil rounds up for both signs, mod keeps the
  // dividend's sign.
  EXPECT_EQ(kwl::ceil(-0.4).real(), 0);
  EXPECT_EQ(kwl::mod(-61, 60).real(), -1);
  EXPECT_EQ(kwl::sign(-3).real(), -1);
}

class KwlTest : public SceneTest {};

TEST_F(KwlTest, FieldsStoreEachKindAndCompareAsTheScriptDoes) {
  CInstance* i = Instance_CreateDepth(0, 0, nullptr, nullptr, 10, 20);
  kwl::Frame frame("kwl test", i, i);
  Probe p(i);
  p.a = 0;
  EXPECT_EQ(p.a.value().kindOf(), uint32_t(VALUE_REAL));  // an integer literal is a real, not a bool
  p.a = true;
  EXPECT_EQ(p.a.value().kindOf(), uint32_t(VALUE_BOOL));
  p.a = "text";
  EXPECT_EQ(p.a.value().kindOf(), uint32_t(VALUE_STRING));
  p.a = 5;
  p.a += 0.5;
  p.a -= 1;
  p.a *= 2;
  EXPECT_EQ(p.a.num().real(), 9);
  p.b = p.a;
  EXPECT_TRUE(p.a == p.b);
  p.b = 9.000001;
  EXPECT_TRUE(p.a == p.b);
  EXPECT_FALSE(p.a < p.b);
  EXPECT_TRUE(p.a == 9);
  EXPECT_TRUE(9 == p.a);
  EXPECT_TRUE(8 < p.a);
  // An undefined value is comparable with no number.
  p.b = Value();
  EXPECT_FALSE(p.b == 0);
  EXPECT_FALSE(p.b < 0);
  EXPECT_FALSE(p.b > 0);
  // Builtin instance variables go through their setters (x is single precision).
  p.x = 1.1;
  EXPECT_EQ(p.x.num().real(), double(1.1f));
  EXPECT_EQ(double(i->i_x), double(1.1f));
}

TEST_F(KwlTest, AnObjectsFieldsReadTheFirstInstanceAndWriteEveryInstance) {
  CInstance* first = Instance_CreateDepth(0, 0, nullptr, nullptr, 1, 1);
  CInstance* second = Instance_CreateDepth(0, 0, nullptr, nullptr, 2, 2);
  kwl::Frame frame("kwl test", first, first);
  const Probe all(kwl::Place::Target(0));
  const Probe one(first), two(second);
  two.a = 7;
  one.a = 3;
  EXPECT_EQ(all.a.num().real(), 3);
  all.a = 4;
  EXPECT_EQ(one.a.num().real(), 4);
  EXPECT_EQ(two.a.num().real(), 4);
  all.a += 1;  // read from the first, written to all
  EXPECT_EQ(two.a.num().real(), 5);
}

// A handle of an object keeps the one instance it found only while that is
// what the checked paths would reach: instances that come, go or are
// deactivated between accesses are seen at the next one.
TEST_F(KwlTest, AnObjectsHandleFollowsItsInstancesAsTheyComeAndGo) {
  CInstance* first = Instance_CreateDepth(0, 0, nullptr, nullptr, 1, 1);
  kwl::Frame frame("kwl test", first, first);
  const Probe all(kwl::Place::Target(0));
  const Probe one(first);
  const auto missing = [&] { return RaisedErrorOf([&] { (void)all.a.num(); }); };
  // One instance: script variables and builtins, reads, stores and +=.
  all.a = 2;
  all.a += 0.5;
  all.x += 3;
  EXPECT_EQ(one.a.num().real(), 2.5);
  EXPECT_EQ(all.x.num().real(), 4);
  EXPECT_EQ(double(first->i_x), 4);
  // A second instance: writes reach both again, reads the first.
  CInstance* second = Instance_CreateDepth(0, 0, nullptr, nullptr, 9, 9);
  const Probe two(second);
  two.a = 8;
  EXPECT_EQ(all.a.num().real(), 2.5);
  all.a += 1;
  EXPECT_EQ(one.a.num().real(), 3.5);
  EXPECT_EQ(two.a.num().real(), 3.5);
  // The first gone: the second alone.
  Instance_Destroy(first);
  two.a = 6;
  EXPECT_EQ(all.a.num().real(), 6);
  all.x = 20;
  EXPECT_EQ(double(second->i_x), 20);
  // The only one deactivated, then destroyed: no instance, reported.
  second->Deactivate();
  EXPECT_NE(missing().find("Unable to find any instance for object index '0'"), std::string::npos);
  second->Activate();
  EXPECT_EQ(all.a.num().real(), 6);
  Instance_Destroy(second);
  EXPECT_NE(missing().find("Unable to find any instance for object index '0'"), std::string::npos);
  // A new instance is found again, as is one named by its id.
  CInstance* third = Instance_CreateDepth(0, 0, nullptr, nullptr, 5, 5);
  all.a = 1;
  EXPECT_EQ(Probe(third).a.num().real(), 1);
  const Probe byId(kwl::Place::Target(third->i_id));
  byId.a += 2;
  byId.x += 1;
  EXPECT_EQ(all.a.num().real(), 3);
  EXPECT_EQ(double(third->i_x), 6);
  // A variable the instance does not have is reported as the checked read does.
  const std::string unset = RaisedErrorOf([&] { (void)all.b.num(); });
  EXPECT_NE(unset.find("Variable Get 0"), std::string::npos) << unset;
}

// x and y are moved in place on an instance and on a target's sole instance;
// while managed objects are read-only every such write is refused as the
// setters' checked path refuses it, and the instance stays where it was.
TEST_F(KwlTest, PositionWritesOnAManagedInstanceAreCheckedAsTheSettersAre) {
  CInstance* i = Instance_CreateDepth(0, 0, nullptr, nullptr, 10, 20);
  kwl::Frame frame("kwl test", i, i);
  const Probe self(i), all(kwl::Place::Target(0)), byId(kwl::Place::Target(i->i_id));
  CObjectDef* object = Object_Get(0);
  const uint32_t flags = object->m_flags;
  object->m_flags |= OBJECT_DEF_FLAG_MANAGED;
  g_RollbackManagedChecks = true;
  g_RollbackReadOnly = 1;
  g_RollbackReadOnlyReason = "read-only for the test";
  const std::function<void()> writes[] = {
      [&] { self.x = 5; }, [&] { self.x += 1; }, [&] { all.x = 5; },
      [&] { all.x -= 1; }, [&] { byId.x += 1; }, [&] { self.x = Value(5); },
  };
  for (const auto& write : writes) {
    const std::string message = RaisedErrorOf(write);
    EXPECT_NE(message.find("Writing to variable 'x' in managed object"), std::string::npos) << message;
  }
  EXPECT_EQ(double(i->i_x), 10);
  // Reads are not writes: they see the instance as it is.
  EXPECT_EQ(all.x.num().real(), 10);
  EXPECT_TRUE(self.x == 10);
  g_RollbackReadOnly = 0;
  g_RollbackReadOnlyReason = "No error";
  g_RollbackManagedChecks = false;
  object->m_flags = flags;
  // With the checks off the same writes move it.
  all.x += 2;
  self.x -= 1;
  EXPECT_EQ(double(i->i_x), 11);
}

TEST_F(KwlTest, WritingABuiltinOfAnObjectWithoutInstancesIsReportedWhereItHappens) {
  CInstance* self = Instance_CreateDepth(0, 0, nullptr, nullptr, 1, 1);
  // No instance of the sensor object exists in the scene.
  std::string message = RaisedErrorOf([&] {
    kwl::Frame frame("kwl_Test_missing_sensor", self, self);
    game::obj_player_sensorL.x = 5;
  });
  EXPECT_NE(message.find("Unable to find any instance for object index '228'"), std::string::npos) << message;
  // A builtin call records its line in the frame the report names.
  int line = 0;
  std::string trace;
  Code_SetVariableTablesReady(true);
  try {
    kwl::Frame frame("kwl_Test_bad_call", self, self);
    line = __LINE__ + 1;
    kwl::ds_list_find_value(Value("not a list"), 0);
  } catch (QkKwLException& e) {
    const RValue* v = Code_GetCaughtValue(e);
    const RValue* t = v->obj->FindSlot(Variable_GetOrAddId("stacktrace"));
    if (t != nullptr && RValue_Kind(t) == VALUE_ARRAY && t->arr->length > 0) trace = t->arr->items[0].str->text;
  }
  EXPECT_EQ(trace, "kwl_Test_bad_call (line " + std::to_string(line) + ")");
}

TEST_F(KwlTest, TheCollisionCallsAnswerAsTheBuiltinTableDoes) {
  // The game's loops call these straight, not through the table: every target
  // form and both answers must match what the table's builtin gives.
  CInstance* block = Block(100, 100, 64, 32);
  CInstance* self = Platform(400, 400, 32);
  kwl::Frame frame("kwl test", self, self);
  Value both = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  kwl::array_set(both, 0, kwl::Noone());
  kwl::array_set(both, 1, Value(double(block->i_id)));
  const Value targets[] = {kwl::ObjectRef(block->i_objindex), Value(double(block->i_id)), both, kwl::Noone(),
                           Value(-1), Value(double(block->i_objindex))};
  const double points[][2] = {{110, 110}, {163, 131}, {164, 110}, {50, 50}, {400, 400}, {90, 95}};
  int hits = 0;
  for (int t = 0; t < int(std::size(targets)); ++t) {
    const Value& target = targets[t];
    for (const auto& p : points) {
      const Num x = p[0], y = p[1];
      const std::string where = std::to_string(p[0]) + ", " + std::to_string(p[1]) + " target " + std::to_string(t);
      const bool meets = kwl::position_meeting(x, y, target);
      EXPECT_EQ(meets, kwl::Call(kwl::kFn<"position_meeting">, x, y, target).truthy()) << where;
      const Value at = kwl::instance_position(x, y, target);
      const Value tableAt = kwl::Call(kwl::kFn<"instance_position">, x, y, target);
      EXPECT_EQ(at.kindOf(), tableAt.kindOf()) << where;
      EXPECT_EQ(Variable_TargetNumber(&at), Variable_TargetNumber(&tableAt)) << where;
      const bool places = kwl::place_meeting(x, y, target);
      EXPECT_EQ(places, kwl::Call(kwl::kFn<"place_meeting">, x, y, target).truthy()) << where;
      hits += int(meets) + int(places);
    }
  }
  EXPECT_GT(hits, 0);
  // A handle of a foreign kind is refused with the builtin's own words.
  const std::string message = RaisedErrorOf([&] { kwl::instance_position(110, 110, kwl::SpriteRef(0)); });
  EXPECT_NE(message.find("instance_position being called with handle that isn't a tilemap, instance or object"),
            std::string::npos)
      << message;
}

TEST_F(KwlTest, HandlesAreTheIdsTheRuntimeGivesTheirNames) {
  // Script names of the game code, builtin names and function names alike.
  EXPECT_EQ(kwl::kVar<"gspd">.id(), Variable_FindId("gspd"));
  EXPECT_GE(kwl::kVar<"gspd">.id(), kVariableIdScriptBase);
  EXPECT_STREQ(Variable_GetName(kwl::kVar<"gspd">.id()), "gspd");
  EXPECT_EQ(kwl::kVar<"image_xscale">.id(), BuiltinVariable_Find("image_xscale"));
  EXPECT_EQ(kwl::kFn<"keyboard_check">.id(), Function_FindBuiltin("keyboard_check"));
  // A name the runtime meets later by text is the variable compiled code uses.
  CInstance* i = Instance_CreateDepth(0, 0, nullptr, nullptr, 1, 1);
  game::Player p(i);
  p.gspd = 2.5;
  kwl::Frame frame("kwl test", i, i);
  EXPECT_EQ(kwl::Call(kwl::kFn<"variable_instance_get">, double(i->i_id), "gspd").num().real(), 2.5);
}

// The link hands over the script variables sorted by name, then the builtin
// names: the script variables are the global names (the count a saved game
// carries) and take the ids from 100000 in name order, whatever order the
// program made their handles in.
TEST_F(KwlTest, ScriptVariablesTakeTheFirstIdsInNameOrder) {
  const int32_t globals = Variable_GetGlobalNameCount();
  ASSERT_GT(globals, 0);
  EXPECT_EQ(Variable_GetGlobalNameListCount(), globals);
  VariableRef** refs = Kwl_GameVariableRefs();
  int32_t count = 0;
  while (refs[count] != nullptr) ++count;
  ASSERT_GT(count, globals);
  for (int32_t i = 0; i < count; ++i) {
    const VariableRef& ref = *refs[i];
    if (i < globals) {
      EXPECT_EQ(ref.id, kVariableIdScriptBase + i) << ref.name;
      EXPECT_STREQ(Variable_GetName(ref.id), ref.name);
    } else {
      EXPECT_EQ(ref.id, BuiltinVariable_Find(ref.name)) << ref.name;
      EXPECT_GE(ref.id, 0) << ref.name;
    }
    if (i > 0 && i != globals) { EXPECT_LT(std::strcmp(refs[i - 1]->name, ref.name), 0) << ref.name; }
  }
  EXPECT_LT(kwl::kVar<"gspd">.id(), kVariableIdScriptBase + globals);
}

TEST_F(KwlTest, AHandleMadeAfterTheLinkStopsTheProgramNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(kwl::Var("kwl_made_too_late"), "\"kwl_made_too_late\" was first used after the game's code was linked");
  // A name the lists already hold is fine at any time.
  EXPECT_EQ(kwl::Var("gspd").id(), kwl::kVar<"gspd">.id());
}

// Bytes the process holds from the C allocator, small blocks and mapped ones.
size_t KwlHeldBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// A call with more arguments than the stack list holds keeps its list on the
// heap; a builtin that raises must not leave it there.
TEST_F(KwlTest, ACallWithManyArgumentsThatRaisesKeepsNothing) {
  CInstance* self = Instance_CreateDepth(0, 0, nullptr, nullptr, 1, 1);
  std::vector<Value> values(100000, Value(1.0));
  values[0] = Value("not a list");
  const auto raise = [&] {
    return RaisedErrorOf([&] {
      kwl::Frame frame("kwl test", self, self);
      kwl::CallWith(kwl::kFn<"ds_list_add">, values.data(), int(values.size()));
    });
  };
  EXPECT_NE(raise(), "");
  const size_t before = KwlHeldBytes();
  for (int i = 0; i < 40; ++i) raise();
  // 40 lists of 100,000 pointers would be 32 MB.
  EXPECT_LT(KwlHeldBytes(), before + (8u << 20));
}

// A row of the script table that no code is written for.
const kwl::Script unnamed("kwl_Script_unnamed_0");

TEST_F(KwlTest, AScriptWithoutCodeRunsTheStubThatNamesIt) {
  CInstance* i = Instance_CreateDepth(0, 0, nullptr, nullptr, 1, 1);
  kwl::Frame frame("kwl test", i, i);
  const Value result = unnamed(1, 2, 3);
  EXPECT_EQ(result.kindOf(), uint32_t(VALUE_UNDEFINED));
  EXPECT_NE(m_session.ConsoleText().find("Compiled code missing: kwl_Script_unnamed_0\n"), std::string::npos);
}

}  // namespace
