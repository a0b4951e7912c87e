// Activation builtins on the running room: regions inside and outside (edges
// count as inside), objects and single instances, notme, and what a room change
// carries of a deactivated persistent instance.
#include <algorithm>
#include <string>

#include "builtins/live_game_fixture.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"

using namespace builtin_test;

namespace {

// room0 holds 100001 (obj_a at 10,10), 100002 (obj_a at 20,20) and 100003
// (persistent obj_p at 30,30); none has a sprite, so boxes are their positions.
class ActivationBuiltins : public LiveGame {
 protected:
  static std::string Deactivated() {
    std::string out;
    for (int32_t id : {100001, 100002, 100003}) {
      const CInstance* i = CInstance_Find(id);
      if (i != nullptr && (i->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) out += (out.empty() ? "" : ",") + std::to_string(id);
    }
    return out;
  }
  static CInstance* Self() { return CInstance_Find(100001); }
};

TEST_F(ActivationBuiltins, RegionsInsideAndOutside) {
  const struct {
    const char* what;
    double left, top, width, height;
    bool inside, notme;
    const char* deactivated;
  } cases[] = {
      {"inside", 0, 0, 15, 15, true, false, "100001"},
      {"outside", 0, 0, 15, 15, false, false, "100002,100003"},
      {"edges count as inside", 10, 10, 10, 10, true, false, "100001,100002"},
      {"edges are not outside", 10, 10, 10, 10, false, false, "100003"},
      {"notme keeps the caller", 0, 0, 100, 100, true, true, "100002,100003"},
      {"nothing there", 200, 200, 10, 10, true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CallWith(Self(), Self(), "instance_deactivate_region",
             {Real(c.left), Real(c.top), Real(c.width), Real(c.height), Bool(c.inside), Bool(c.notme)});
    EXPECT_EQ(Deactivated(), c.deactivated);
    CallWith(Self(), Self(), "instance_activate_all", {});
    EXPECT_EQ(Deactivated(), "");
  }
}

TEST_F(ActivationBuiltins, ActivateRegionUsesThePositionOfInstancesWithoutASprite) {
  CallWith(Self(), Self(), "instance_deactivate_all", {Bool(false)});
  EXPECT_EQ(Deactivated(), "100001,100002,100003");
  CallWith(Self(), Self(), "instance_activate_region", {Real(15), Real(15), Real(20), Real(20), Bool(true)});
  EXPECT_EQ(Deactivated(), "100001");
  CallWith(Self(), Self(), "instance_activate_region", {Real(15), Real(15), Real(20), Real(20), Bool(false)});
  EXPECT_EQ(Deactivated(), "");
}

TEST_F(ActivationBuiltins, ObjectsAndSingleInstances) {
  CallWith(Self(), Self(), "instance_deactivate_all", {Bool(true)});
  EXPECT_EQ(Deactivated(), "100002,100003");
  CallWith(Self(), Self(), "instance_activate_object", {Real(100003)});
  EXPECT_EQ(Deactivated(), "100002");
  CallWith(Self(), Self(), "instance_deactivate_object", {Real(runtest::OBJ_P)});
  CallWith(Self(), Self(), "instance_activate_object", {Real(runtest::OBJ_A)});
  EXPECT_EQ(Deactivated(), "100003");
  // A deactivated instance is no longer found by the instance builtins.
  EXPECT_EQ(RValue_ToReal(CallWith(Self(), Self(), "instance_exists", {Real(100003)}).get()), 0);
  EXPECT_EQ(RValue_ToReal(CallWith(Self(), Self(), "instance_number", {Real(runtest::OBJ_P)}).get()), 0);
}

TEST_F(ActivationBuiltins, ADeactivatedPersistentInstanceStaysBehind) {
  for (const bool deactivate : {false, true}) {
    SCOPED_TRACE(deactivate);
    if (deactivate) {  // a fresh game for the second case
      TearDown();
      SetUp();
    }
    if (deactivate) CallWith(Self(), Self(), "instance_deactivate_object", {Real(100003)});
    Room_Goto(1);
    Run_ApplyRoomChange();
    const std::vector<std::string> lines = Take();
    const bool carried = std::find(lines.begin(), lines.end(), "p.roomstart:100003") != lines.end();
    EXPECT_EQ(carried, !deactivate);
  }
}

}  // namespace
