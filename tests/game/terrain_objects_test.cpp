// The terrain objects' own events: the `canStuck` each one starts with (a
// child's Create replaces its parent's; a child without one keeps the
// parent's), which of them draw themselves, and the wall a dashing chaos
// killer runs into: it sticks where the wall allows it, and walls that set no
// flag end nothing.
#include "scene.h"

#include <string>

#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/object_event.h"

namespace {

using namespace gametest;

struct TerrainVars : kwl::View {
  using View::View;
  Field<"canStuck"> canStuck{*this};
  Field<"depth"> depth{*this};
  Field<"image_speed"> image_speed{*this};
};

bool HasVariable(CInstance* i, const char* name) {
  return kwl::Call(kwl::kFn<"variable_instance_exists">, kwl::Value(double(i->i_id)), name).truthy();
}

struct Flag {
  const char* name;
  int32_t object;
  bool canStuck;
};
const Flag kFlags[] = {
    {"obj_floor_parent", 95, true},
    // Children without a Create of their own: the parent's.
    {"obj_solid_parent", 213, true},
    {"obj_platform", 221, true},
    {"obj_solid_block2", 212, false},
    {"obj_ghz_slope", 99, false},
    {"obj_ghz_slope2", 100, false},
    {"obj_ghz_slope3", 101, false},
    {"obj_ghz_slope4", 102, false},
    {"obj_ghz_slope5", 104, false},
    {"obj_hn2_slope1", 110, false},
    {"obj_hn2_slope2", 115, false},
    {"obj_kaf_slope1", 116, false},
    {"obj_kaf_slope2", 117, false},
    {"obj_marijuna_slops", 145, false},
    {"obj_weed_slope", 254, false},
    {"obj_weed_slopus", 255, false},
    {"obj_ycr_slope", 256, false},
    {"obj_ycr_slope2", 257, false},
    {"obj_spike", 260, false},
    {"obj_movingspike", 195, false},
};

TEST_F(SceneTest, EachTerrainObjectStartsWithItsOwnStickFlag) {
  for (const Flag& f : kFlags) {
    SCOPED_TRACE(f.name);
    CInstance* i = Instance_CreateDepth(f.object, 0, nullptr, nullptr, 100, 100);
    ASSERT_TRUE(HasVariable(i, "canStuck"));
    EXPECT_EQ(bool(TerrainVars(i).canStuck), f.canStuck);
    Instance_Destroy(i);
  }
  // The moving spike's frame is the server's: it never advances by itself.
  CInstance* spike = Instance_CreateDepth(195, 0, nullptr, nullptr, 100, 100);
  EXPECT_EQ(Num(TerrainVars(spike).image_speed), 0);
  // Hiding spots draw in front of every character.
  CInstance* spot = Instance_CreateDepth(114, 0, nullptr, nullptr, 100, 100);
  EXPECT_EQ(Num(TerrainVars(spot).depth), -60);
}

// draw_self calls counted for the life of the counter.
class DrawSelfCounter {
 public:
  DrawSelfCounter() {
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("draw_self"), &found, &m_saved, &argc);
    Function_Replace("draw_self", &Count);
    Calls() = 0;
  }
  ~DrawSelfCounter() { Function_Replace("draw_self", m_saved); }
  static int& Calls() {
    static int calls = 0;
    return calls;
  }

 private:
  static void Count(RValue&, CInstance*, CInstance*, int, RValue*) { ++Calls(); }
  BuiltinFn m_saved = nullptr;
};

TEST_F(SceneTest, OnlyTheSeenSlopesAndTheSpikesDrawThemselves) {
  struct Case {
    const char* name;
    int32_t object;
    bool drawn;
  };
  const Case cases[] = {
      {"obj_floor_parent", 95, false}, {"obj_solid_parent", 213, false}, {"obj_solid_block2", 212, false},
      {"obj_ghz_slope", 99, false},    {"obj_platform", 221, false},     {"obj_hn2_slope1", 110, true},
      {"obj_hn2_slope2", 115, true},   {"obj_spike", 260, true},         {"obj_movingspike", 195, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CInstance* i = Instance_CreateDepth(c.object, 0, nullptr, nullptr, 100, 100);
    const DrawSelfCounter counter;
    // Every one has a Draw event (its own or its parent's): the engine's
    // default drawing never runs for terrain.
    EXPECT_TRUE(Instance_PerformEvent(i, i, EVENT_DRAW, 0));
    EXPECT_EQ(DrawSelfCounter::Calls(), c.drawn ? 1 : 0);
    Instance_Destroy(i);
  }
}

// The chaos killer dashing in the air into a wall: it sticks where the wall
// allows it; a wall that does not, or one whose own Create is not written yet
// (it sets no flag), only stops it.
TEST_F(SceneTest, ADashingChaosKillerSticksOnlyInWallsThatAllowIt) {
  struct Case {
    const char* name;
    int32_t wall;
    bool sticks;
  };
  const Case cases[] = {
      {"a solid wall, as the parent leaves it", 213, true},
      {"a block", 212, false},
      {"a slope's high side", 100, false},
      {"an ice block, whose Create is not written", 198, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block(0, kFloor, 2048, 64);
    CInstance* wall = Instance_CreateDepth(c.wall, 0, nullptr, nullptr, 600, 100);
    wall->SetImageXScale(1);
    wall->SetImageYScale(float(300 / 32.0));
    const game::Player p(Spawn(kChaos, 560, 250));
    struct Dash : kwl::View {
      using View::View;
      Field<"dashedIntoPussy"> dashedIntoPussy{*this};
      Field<"stuckTimer"> stuckTimer{*this};
    } dash(player());
    p.state = 15;
    p.isGrounded = false;
    p.image_xscale = 1;
    dash.dashedIntoPussy = 24;
    Hold(kKeyRight);
    for (int n = 0; n < 30 && Num(dash.stuckTimer) <= 0; ++n) {
      p.state = 15;
      p.xspd = 8;
      p.yspd = 0;
      Step(1);
    }
    Release(kKeyRight);
    EXPECT_EQ(Num(dash.stuckTimer) > 0, c.sticks);
    // Stopped at the wall's face either way.
    EXPECT_LE(Num(p.x), 600 - 8 + 1);
    ClearScene();
  }
}

}  // namespace
