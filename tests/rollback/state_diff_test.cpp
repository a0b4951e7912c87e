/*
 * Saves the same room twice with a change in between and checks the text the state comparison
 * prints. Most tests go through the session listener, which works on serialized bytes, so a
 * difference must survive saving and reading back to be reported. The last two hand single values
 * to StateDiff directly. The fixture holds one managed instance whose members the tests change,
 * and the console is captured to read the result.
 */
#include "runtime/rollback/glue/state_diff.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/rollback/glue/glue_state.h"
#include "runtime/rollback/glue/kw_session_listener.h"
#include "runtime/script/array_access.h"
#include "runtime/script/code_error.h"
#include "runtime/value/arguments.h"
#include "runtime/value/instance.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "runtime/sequence/anim_curve.h"
#include "runtime/sequence/sequence_script.h"
#include "support/capture_console.h"
#include "support/raised_error.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

// One managed instance stands in the room, and its members are what Diff compares before and after
// a change.
class RollbackStateDiff : public InstanceFixture {
 protected:
  void SetUp() override {
    InstanceFixture::SetUp();
    // Reader errors are printed, not raised, as before the script tables are
    // ready (another fixture in this process may have left raising on): the
    // tests read what the diff says of an unreadable side.
    Code_SetVariableTablesReady(false);
    AddObject(0);
    Resolve();
    g_Glue = GlueState();
    instance = Make(0, 1, 2);
    instance->i_flags |= INSTANCE_FLAG_MANAGED;
    InRoom(instance);
  }
  void TearDown() override {
    g_Glue = GlueState();
    InstanceFixture::TearDown();
  }
  // Copies the saved bytes into a vector and frees both buffers that SaveGameState handed over,
  // including the id list, which the diff does not use.
  std::vector<uint8_t> Save() {
    uint8_t *bytes = nullptr, *ids = nullptr;
    int32_t length = 0, idsSize = 0;
    EXPECT_TRUE(Rollback_Listener()->SaveGameState(&bytes, &length, &ids, &idsSize));
    std::vector<uint8_t> out(bytes, bytes + length);
    delete[] bytes;
    delete[] ids;
    return out;
  }
  // The diff lines between the state before and after the change.
  std::string Diff(const std::function<void()>& before, const std::function<void()>& change) {
    before();
    std::vector<uint8_t> a = Save();
    change();
    std::vector<uint8_t> b = Save();
    // Capture starts after both saves, so the text holds only what the diff prints.
    CaptureConsole console;
    Rollback_Listener()->DiffGameStates(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
    std::string text = console.text;
    // The heading and the byte position are printed even for equal states, so they are checked
    // here and cut off.
    EXPECT_EQ(text.rfind("============= Diff =============\nDiff at byte position ", 0), 0u) << text;
    // The returned text starts on the line after the byte position and stops before the closing
    // heading, so an empty string means that no difference was named.
    size_t start = text.find('\n', text.find("Diff at byte position")) + 1;
    size_t end = text.rfind("=========== End Diff ===========\n");
    EXPECT_NE(end, std::string::npos) << text;
    return text.substr(start, end - start);
  }
  static RValue Array(std::initializer_list<double> items) {
    RValue v;
    v.kind = VALUE_ARRAY;
    v.flags = 0;
    v.arr = ArrayRef_Create();
    ArrayRef_Reserve(v.arr, int32_t(items.size()));
    // The length starts at 0 and grows with each write, after space for all items has been
    // reserved.
    for (double d : items) RValue_SetReal(&v.arr->items[v.arr->length++], d);
    return v;
  }
  void SetArray(const char* name, std::initializer_list<double> items) {
    RValue v = Array(items);
    instance->AddValueMember(name, &v, 0);
    // Releases the local array value once the member has been set.
    RValue_Free(&v);
  }
  void SetStruct(const char* name, QkObjectBase* object) {
    RValue v;
    v.kind = VALUE_OBJECT;
    v.flags = 0;
    v.obj = object;
    instance->AddValueMember(name, &v, 0);
  }
  // A curve of one channel with two points, the second at `value`.
  void SetCurve(const char* name, float value) {
    auto* curve = new CAnimCurve();
    auto* channel = new CAnimCurveChannel();
    // The points sit at 0 and at the given value, so changing the argument moves only points[1].
    for (float v : {0.0f, value}) {
      auto* point = new CCurvePoint();
      point->posx = v;
      channel->AddPoint(point);
    }
    curve->channels.push_back(channel);
    // Wraps the curve as a script value, so it can be stored in a member like a struct.
    SetStruct(name, SequenceScript_Wrap(curve, true));
  }
  CInstance* instance = nullptr;
};

TEST_F(RollbackStateDiff, NamesEachDifferenceByFieldAndPath) {
  // Used by both struct cases: the first leaves its n at 5, and the second depends on that.
  QkObjectBase* shared = Struct_New();
  // The cases share one instance and build on each other. Members such as hp and list stay on it,
  // so the state lengths of 339 and 426 bytes include what earlier cases added, and moving or
  // adding a case changes them. When an array grows, only the two lengths are reported, although
  // the second item also differs. A real that differs by 1e-12 changes the bytes but gives no
  // line.
  struct Case {
    const char* what;
    std::function<void()> before, change;
    std::string lines;
  } cases[] = {
      {"identical", [] {}, [] {}, ""},
      {"frame only", [] { g_Glue.currentFrame = 1; }, [] { g_Glue.currentFrame = 2; },
       "Diff in current frame: base: 1 rollback: 2\n"},
      {"alarm", [&] { instance->i_timer[3] = 3; }, [&] { instance->i_timer[3] = 4; },
       "Instance 0 (<undefined>) diff in timer[]: 3 4\n"},
      {"x", [] {}, [&] { instance->i_x = 1.5f; }, "Instance 0 (<undefined>) diff in i_x: 1.000000 1.500000\n"},
      {"real below float precision", [&] { instance->AddRealMember("hp", 1.0, 0); },
       [&] { instance->AddRealMember("hp", 1.0 + 1e-12, 0); }, ""},
      {"real", [&] { instance->AddRealMember("hp", 1.0, 0); }, [&] { instance->AddRealMember("hp", 2.0, 0); },
       "Instance 0 (<undefined>) diff in varMap.hp: 1.000000 2.000000\n"},
      {"array item", [&] { SetArray("list", {1, 2}); }, [&] { SetArray("list", {1, 3}); },
       "Instance 0 (<undefined>) diff in varMap.list[1]: 2.000000 3.000000\n"},
      {"array grows", [&] { SetArray("list", {1, 2}); }, [&] { SetArray("list", {1, 3, 4}); },
       "Diff in state len: base: 339 rollback: 351\n"
       "Instance 0 (<undefined>) diff in varMap.list array lengths: 2 3\n"},
      {"struct member", [&] { shared->AddRealMember("n", 1, 0); SetStruct("s", shared); },
       [&] { shared->AddRealMember("n", 5, 0); }, "Instance 0 (<undefined>) diff in varMap.s.varMap.n: 1.000000 5.000000\n"},
      {"sharing lost",
       [&] { SetStruct("a", shared); SetStruct("b", shared); },
       [&] {
         // The copy also has n at 5, so every value compares equal and only the sharing differs.
         // Writing a second struct in place of a repeat makes the state 18 bytes longer.
         QkObjectBase* copy = Struct_New();
         copy->AddRealMember("n", 5, 0);
         SetStruct("b", copy);
       },
       "Diff in state len: base: 426 rollback: 444\n"
       "Instance 0 (<undefined>) diff in graph structure: orig instance seen: 1 rollback instance seens: 0\n"},
      {"curve point", [&] { SetCurve("c", 0.5f); }, [&] { SetCurve("c", 0.75f); },
       "Instance 0 (<undefined>) diff in varMap.c.channels[0].points[1]: 0.500000 0.750000\n"},
  };
  // Must run in the listed order, since later cases use what earlier ones left behind.
  for (const Case& c : cases) {
    EXPECT_EQ(Diff(c.before, c.change), c.lines) << c.what;
  }
}

TEST_F(RollbackStateDiff, FirstDifferingByteAndUnreadableStatesAreReported) {
  // 0x100 and 0x200 have the same low byte and differ in the next one. The frame number is stored
  // first with its low byte leading, so the first difference is at position 1.
  g_Glue.currentFrame = 0x100;
  std::vector<uint8_t> a = Save();
  g_Glue.currentFrame = 0x200;
  std::vector<uint8_t> b = Save();
  // Thirty bytes are too few to hold the instances, so the rollback side cannot be read in full.
  std::vector<uint8_t> cut(b.begin(), b.begin() + 30);
  CaptureConsole console;
  // Equal states have no differing byte, so the position reported is the full length.
  Rollback_Listener()->DiffGameStates(a.data(), int32_t(a.size()), a.data(), int32_t(a.size()));
  Rollback_Listener()->DiffGameStates(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
  Rollback_Listener()->DiffGameStates(a.data(), int32_t(a.size()), cut.data(), int32_t(cut.size()));
  EXPECT_NE(console.text.find("Diff at byte position " + std::to_string(a.size()) + "\n"), std::string::npos);
  EXPECT_NE(console.text.find("Diff at byte position 1\n"), std::string::npos) << console.text;
  EXPECT_NE(console.text.find("Diff in state len: base: " + std::to_string(a.size()) + " rollback: 30\n"),
            std::string::npos);
  EXPECT_NE(console.text.find("Couldn't deserialize rollback instances\n"), std::string::npos) << console.text;
}

// A function body that does nothing. Both methods in each case use it, so they can differ only in
// what they are bound to.
RValue* Nothing(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// A method is compared by what method_get_self gives for each side: a handle
// for an instance, the struct itself, undefined when unbound.
TEST_F(RollbackStateDiff, MethodsCompareTheirBoundSelvesAsScriptsSeeThem) {
  CInstance* other = Make(0, 3, 4);
  QkObjectBase* one = Struct_New();
  QkObjectBase* five = Struct_New();
  one->AddRealMember("n", 1, 0);
  five->AddRealMember("n", 5, 0);
  // Builds the decimal text of an instance handle, with the reference tag in the upper 32 bits and
  // the id in the lower 32. The id is cast to unsigned first, so a negative one could not spill
  // into the tag.
  const auto handle = [](CInstance* in) {
    return std::to_string((uint64_t(uint32_t(kRefTagInstance)) << 32) | uint32_t(in->i_id));
  };
  // A null self makes an unbound method. It reads as undefined, so the kinds differ before any
  // value can be compared.
  struct Case {
    const char* what;
    QkObjectBase *base, *rollback;
    std::string lines;
  } cases[] = {
      {"same instance", instance, instance, ""},
      {"two instances", instance, other,
       "Instance 0 (o) diff in varMap.m: " + handle(instance) + " " + handle(other) + "\n"},
      {"bound and unbound", instance, nullptr,
       "Instance 0 (o) diff in kind of rvalues of varMap.m: " + std::to_string(VALUE_REF) + " " +
           std::to_string(VALUE_UNDEFINED) + "\n"},
      {"two structs", one, five, "Instance 0 (o) diff in varMap.m.varMap.n: 1.000000 5.000000\n"},
  };
  for (const Case& c : cases) {
    RValue a, b;
    CScriptRef_CreateMethod(&a, Nothing, c.base);
    CScriptRef_CreateMethod(&b, Nothing, c.rollback);
    CaptureConsole console;
    StateDiff diff;
    // The id, the name and the path passed here are what the line shows: "Instance 0 (o) diff in
    // varMap.m".
    diff.DiffValues(0, "o", "varMap.m", &a, &b);
    // Only the start of the output is compared, so more text may follow. An empty expectation
    // would match anything, which is why it has its own check below.
    EXPECT_EQ(console.text.substr(0, c.lines.size()), c.lines) << c.what << ": " << console.text;
    if (c.lines.empty()) EXPECT_EQ(console.text, "") << c.what;
    EXPECT_EQ(console.text.find("ojbs"), std::string::npos) << c.what;
    RValue_Free(&a);
    RValue_Free(&b);
  }
}

TEST_F(RollbackStateDiff, AValueKindWithoutAComparisonIsARuntimeError) {
  RValue vec3;
  vec3.bits = 0;
  vec3.flags = 0;
  vec3.kind = VALUE_VEC3;
  // The copy has the same kind and bits, so the error comes from the kind itself and not from a
  // difference between the sides.
  RValue other = vec3;
  StateDiff diff;
  EXPECT_EQ(RaisedErrorOf([&] { diff.DiffValues(0, "o", "varMap.v", &vec3, &other); }), "Type unknown\n");
}

}  // namespace
}  // namespace Rollback
