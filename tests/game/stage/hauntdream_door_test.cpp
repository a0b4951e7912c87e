// HauntDream's doors on the real data file: the server's toggle opens and
// closes both kinds a pixel an end step, the door's sound fades with the
// view's distance, a closing door kills the survivor it meets and moves the
// killer and a twice-revived survivor to the nearest safe spot, a horizontal
// door spares the top and bottom two rows of its edge, and a vertical door
// pushes a dead player out to the right.
#include "game/stage/hauntdream.h"
#include "stage_fixture.h"

void kwl_Object_obj_hd_door_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_hd_door_Step_2(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::HdDoor;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kDoorPassages = 73;
constexpr double kDoorH = 64, kDoor2W = 64;

double HauntdreamDoorNum(const kwl::Num& n) { return n.real(); }

struct DoorCamera : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Victim : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

class HauntDoorTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_camera = All(obj::obj_camera).empty() ? Make(obj::obj_camera, 0, 0) : All(obj::obj_camera)[0];
  }
  // A door of that kind that the server has told to close, left open at `at`
  // (y for a vertical door, x for a horizontal one) from its closed place (x, y).
  static CInstance* Closing(int32_t kind, double x, double y, double at) {
    CInstance* d = Make(kind, x, y);
    kwl::Frame frame("test", d, d);
    const HdDoor door(d);
    if (kind == obj::obj_hd_door) door.y = at;
    else door.x = at;
    door.state = false;
    return d;
  }
  static double Gain(CInstance* d) {
    kwl::Frame frame("test", d, d);
    return HauntdreamDoorNum(kwl::Call(kwl::kFn<"audio_emitter_get_gain">, HdDoor(d).emitter.value()).num());
  }
  CInstance* m_camera = nullptr;
};

TEST_F(HauntDoorTest, TheToggleOpensBothKindsAPixelAnEndStepAndClosesThemBack) {
  CInstance* door = Make(obj::obj_hd_door, 600, 200);
  CInstance* door2 = Make(obj::obj_hd_door2, 800, 200);
  Deliver({0, kDoorPassages, 0, 1});
  EXPECT_FALSE(HdDoor(door).state.value().truthy()) << "no crystal in the room: the toggle is not applied";
  Make(obj::obj_hd_crystal, 1000, 200);
  Deliver({0, kDoorPassages, 0, 1});
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(HdDoor(door).state.value().truthy());
  EXPECT_TRUE(HdDoor(door2).state.value().truthy());
  Step(1);
  EXPECT_EQ(door->i_y, 199);
  EXPECT_EQ(door2->i_x, 799);
  Step(int(kDoorH) - 1);
  EXPECT_EQ(door->i_y, 200 - kDoorH) << "a full height above its closed place";
  EXPECT_EQ(door2->i_x, 800 - kDoor2W) << "a full width left of it";
  Step(5);
  EXPECT_EQ(door->i_y, 200 - kDoorH) << "and there it stops";
  EXPECT_EQ(door2->i_x, 800 - kDoor2W);
  Deliver({0, kDoorPassages, 0, 0});
  Step(10);
  EXPECT_EQ(door->i_y, 200 - kDoorH + 10);
  Deliver({0, kDoorPassages, 0, 1});  // reversed half-way
  Step(3);
  EXPECT_EQ(door->i_y, 200 - kDoorH + 7);
  Deliver({0, kDoorPassages, 0, 0});
  Step(100);
  EXPECT_EQ(door->i_y, 200);
  EXPECT_EQ(door2->i_x, 800);
  kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_camera));
  Deliver({0, kDoorPassages, 0, 1});
  Step(3);
  EXPECT_EQ(door->i_y, 200) << "without a camera a door stands still";
}

TEST_F(HauntDoorTest, TheDoorIsHeardFullInsideItsBoxHalfAt350PixelsAndNotAt700) {
  CInstance* d = Make(obj::obj_hd_door, 1000, 300);
  struct Case {
    double listenX, gain;
  };
  // The listening point is 213 px right of and 120 px below the view's corner.
  const Case cases[] = {{1010, 1}, {1032 + 350, 0.5}, {1032 + 700, 0}, {1032 + 900, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listenX);
    {
      kwl::Frame frame("test", m_camera, m_camera);
      DoorCamera(m_camera).x = c.listenX - 213;
      DoorCamera(m_camera).y = 330 - 120;
    }
    kwl_Object_obj_hd_door_Step_2(d, d);
    EXPECT_NEAR(Gain(d), c.gain, 0.003);
  }
}

TEST_F(HauntDoorTest, AClosingDoorKillsASurvivorAndMovesTheKillerAndTheTwiceRevivedToASafeSpot) {
  struct Case {
    const char* what;
    Character who;
    double revivals;
    bool killed;
  };
  const Case cases[] = {{"a survivor", kTails, 0, true},
                        {"a survivor revived once", kTails, 1, true},
                        {"a survivor revived twice", kTails, 2, false},
                        {"the killer", kExe, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    if (All(obj::obj_camera).empty()) m_camera = Make(obj::obj_camera, 0, 0);
    Block(0, kFloor, 4096, 64);
    CInstance* p = Spawn(c.who, 1100, kStanding);
    Step(1);
    {
      kwl::Frame frame("test", p, p);
      if (c.who < kExe) Victim(p).revivalTimes = c.revivals;
    }
    Make(obj::obj_respawn_fallback, 3000, 300);  // farther
    Make(obj::obj_respawn_fallback, 1500, 300);
    // Open above the head, closing down onto it.
    Closing(obj::obj_hd_door, 1090, 330, 330 - kDoorH);
    Recorded().calls.clear();
    Step(int(kDoorH));
    kwl::Frame frame("test", p, p);
    EXPECT_EQ(Calls("instakill") > 0, c.killed);
    // Moved to the nearest safe spot, from where it fell back to the floor.
    EXPECT_EQ(HauntdreamDoorNum(Victim(p).x), c.killed ? 1100 : 1500);
  }
}

TEST_F(HauntDoorTest, ADoorAtRestOrOpeningHarmsNobody) {
  Block(0, kFloor, 4096, 64);
  CInstance* p = Spawn(kTails, 1100, kStanding);
  Step(1);
  // Closed, its edge inside the player's body.
  Make(obj::obj_hd_door, 1090, 310);
  // Opening from just above the head.
  CInstance* opening = Closing(obj::obj_hd_door, 1090, 330, 300);
  {
    kwl::Frame frame("test", opening, opening);
    HdDoor(opening).state = true;
  }
  Recorded().calls.clear();
  Step(5);
  EXPECT_EQ(Calls("instakill"), 0);
  kwl::Frame frame("test", p, p);
  EXPECT_EQ(HauntdreamDoorNum(Victim(p).x), 1100);
}

TEST_F(HauntDoorTest, AHorizontalDoorSparesTheTopAndBottomTwoRowsOfItsEdge) {
  // The survivor's box: 16 x 36 around its origin, rows 364 to 400.
  struct Case {
    double doorY;
    bool killed;
  };
  const Case cases[] = {{350, false}, {351, true}, {398, true}, {399, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doorY);
    ClearScene();
    if (All(obj::obj_camera).empty()) m_camera = Make(obj::obj_camera, 0, 0);
    Block(0, kFloor, 4096, 64);
    Spawn(kTails, 1100, kStanding);
    Step(1);
    // Closing right towards x = 1040: its edge (x + 65) reaches the box's left side (1092) at x = 1027.
    Closing(obj::obj_hd_door2, 1040, c.doorY, 1010);
    Recorded().calls.clear();
    Step(30);
    EXPECT_EQ(Calls("instakill") > 0, c.killed);
  }
}

TEST_F(HauntDoorTest, AVerticalDoorPushesADeadPlayerInsideItOutToTheRightWithinOneStep) {
  Block(0, kFloor, 4096, 64);
  CInstance* p = Spawn(kTails, 1100, kStanding);
  Step(1);
  CInstance* door = Make(obj::obj_hd_door, 1090, 340);
  kwl::Frame frame("test", door, door);
  const Value body(double(p->i_id));
  ASSERT_TRUE(kwl::place_meeting(1090, 340, body));
  kwl_Object_obj_hd_door_Step_0(door, door);
  EXPECT_EQ(HauntdreamDoorNum(Victim(p).x), 1100) << "a living player is left to the collision code";
  Victim(p).isDead = true;
  kwl_Object_obj_hd_door_Step_0(door, door);
  EXPECT_GT(HauntdreamDoorNum(Victim(p).x), 1100);
  EXPECT_FALSE(kwl::place_meeting(1090, 340, body)) << "free of the door";
  Victim(p).x -= 1;
  EXPECT_TRUE(kwl::place_meeting(1090, 340, body)) << "by a single pixel";
}

}  // namespace
