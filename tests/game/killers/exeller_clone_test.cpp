// The exeller's clone by its own events: its starting values on the killer's
// and the survivors' side, the ground and idle pose of its step, the push out
// of the door object, the marker of its slot pointed at the nearest living
// survivor within 240 pixels, the lift out of the terrain on the one map that
// does it, and what its GUI layer draws: the slot number on the killer's side,
// the player's name (measured once, coloured by the map, hidden by the
// interior rule) on the survivors' side.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/instances.h"
#include "../draw_recorder.h"
#include "game/killers/exeller.h"
#include "game/puppets/puppet.h"
#include "killer_fixture.h"
#include "runtime/run/room.h"
#include "runtime/script/exception.h"

namespace {

using namespace killertest;
using kwl::Value;

constexpr int32_t kClone = 79, kSlot1Marker = 80, kSlot0Marker = 81, kDoor = 108, kCameraObject = 34;
constexpr int32_t kInteriorController = 62, kInteriorArea = 65;
constexpr int32_t kSprStanding = 380, kSprFalling = 381, kSprIdle = 390, kSprSlot = 382;

struct Marker : kwl::View {
  using View::View;
  Field<"show"> show{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
};
struct Located : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"coll"> coll{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_blend"> image_blend{*this};
};

double CloneNum(const Value& v) { return v.num().real(); }
std::string Name(const Value& v) {
  return RValue_Kind(&v) == VALUE_STRING && v.str != nullptr ? v.str->text : "<not text>";
}

// scr_text_spr as the GUI layer calls it: each call recorded, every name 30 wide.
std::vector<std::string> g_texts;
RValue* RecordText(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string call;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) call += " ";
    if (RValue_Kind(args[i]) == VALUE_STRING) {
      call += "\"" + std::string(args[i]->str->text) + "\"";
    } else if (RValue_Kind(args[i]) == VALUE_UNDEFINED) {
      call += "undefined";
    } else {
      char number[32];
      std::snprintf(number, sizeof number, "%.10g", RValue_ToReal(args[i]));
      call += number;
    }
  }
  g_texts.push_back(call);
  RValue_Free(result);
  RValue_SetReal(result, argc > 2 && RValue_Kind(args[2]) == VALUE_STRING && args[2]->str->text[0] != 0 ? 30 : 0);
  return result;
}

class ExellerCloneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_room = g_CurrentRoomIndex;
    g_texts.clear();
  }
  void TearDown() override {
    g_CurrentRoomIndex = m_room;
    SceneTest::TearDown();
  }
  static CInstance* Make(int32_t object, double x, double y) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
  // A survivor's (or, with character 0, the killer's) puppet drawn with the
  // clone's own sprite, so that distances between the two are of equal boxes.
  static CInstance* Puppet(int character, double x, double y, double hp = 100, double revivalTimes = 0) {
    CInstance* i = Make(game::object::obj_player_puppet, x, y);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.character = character;
    p.hp = hp;
    p.revivalTimes = revivalTimes;
    p.state = 0;
    p.sprite_index = kwl::SpriteRef(kSprStanding);
    return i;
  }
  static CInstance* Clone(double x, double y, double pindex = 0) {
    CInstance* i = Make(kClone, x, y);
    game::ExellerClone(i).pindex = pindex;
    return i;
  }
  static void Run(void (*event)(CInstance*, CInstance*), CInstance* i) {
    try {
      kwl::Frame frame("test", i, i);
      event(i, i);
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in a clone's event";
    }
  }
  static void Step(CInstance* clone) { Run(kwl_Object_obj_exeller_clone_Step_0, clone); }
  static bool Shows(CInstance* clone, int32_t sprite) {
    return kwl::Equal(game::ExellerClone(clone).sprite_index.value(), kwl::SpriteRef(sprite));
  }
  // The killer's side: the exeller played here, its two slot markers hidden.
  CInstance* KillerSide() {
    CInstance* eller = Spawn(kExeller, 1000, 200);
    for (int32_t object : {kSlot0Marker, kSlot1Marker}) {
      const Marker m(kwl::Place::Target(object));
      m.show = false;
      m.sprX = 0;
      m.sprY = 0;
    }
    return eller;
  }
  static std::vector<double> MarkerOf(int32_t object) {
    const Marker m(kwl::Place::Target(object));
    return {double(m.show.value().truthy()), m.sprX.num().real(), m.sprY.num().real()};
  }
  // The bounding-box distance from the puppet to the clone.
  static double Distance(CInstance* puppet, CInstance* clone) {
    kwl::Frame frame("test", puppet, puppet);
    return kwl::Call(kwl::kFn<"distance_to_object">, Value(double(clone->i_id))).num().real();
  }

  int32_t m_room = -1;
};

TEST_F(ExellerCloneTest, CreationGivesItsValuesAndOnTheSurvivorsSideTheKillersPuppet) {
  struct Case {
    const char* what;
    int character;
    std::vector<int> puppets;  // characters, in instance order
    bool target;               // a killer's puppet is the target
  };
  const Case cases[] = {
      {"killer's side", 0, {0, 1}, false},
      {"survivors' side", 2, {1, 0, 3}, true},
      {"two killer puppets: the last in instance order", 2, {0, 1, 0}, true},
      {"the killer left", 2, {1, 3}, false},
      {"no puppet at all", 2, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int character : c.puppets) Puppet(character, 300, 300);
    double target = -4;
    for (CInstance* i : gametest::InstancesOf(game::object::obj_player_puppet))
      if (c.target && game::Puppet(i).character == 0) target = double(i->i_id);
    game::global.character = c.character;
    const game::ExellerClone clone(Clone(100, 200));
    EXPECT_EQ(CloneNum(clone.nid.value()), 0);
    EXPECT_EQ(Name(clone.pname.value()), "");
    EXPECT_EQ(CloneNum(clone.pindex.value()), 0);
    EXPECT_EQ(CloneNum(clone.nicknameWidth.value()), 0);
    EXPECT_EQ(CloneNum(clone.depth.value()), 8);
    EXPECT_EQ(CloneNum(clone.target.value()), target);
    EXPECT_EQ(CloneNum(clone.image_blend.value()), 16777215);  // not the dark map
    ClearScene();
  }
  // On the dark map the clone is black.
  g_CurrentRoomIndex = 0;
  EXPECT_EQ(CloneNum(game::ExellerClone(Clone(100, 200)).image_blend.value()), 0);
}

TEST_F(ExellerCloneTest, ItStandsInTheKillersIdlePoseOnlyOnGround) {
  struct Case {
    const char* what;
    int character;     // the local player's side
    double killerState;
    bool ground;
    int32_t sprite;
  };
  const Case cases[] = {
      {"killer's side, idle, on ground", 0, 0, true, kSprIdle},
      {"killer's side, running, on ground", 0, 1, true, kSprStanding},
      {"killer's side, idle, no ground", 0, 0, false, kSprFalling},
      {"survivors' side, idle killer, on ground", 1, 0, true, kSprIdle},
      {"survivors' side, running killer", 1, 4, true, kSprStanding},
      {"survivors' side, idle killer, no ground", 1, 0, false, kSprFalling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ground under the clone: its top 18 pixels below the origin, or far below.
    Block(0, c.ground ? 318 : 500, 400, 32);
    if (c.character == 0) {
      game::Killer(KillerSide()).state = c.killerState;
    } else {
      game::global.character = c.character;
      game::Puppet(Puppet(0, 800, 300)).state = c.killerState;
    }
    CInstance* clone = Clone(100, 300);
    Step(clone);
    EXPECT_TRUE(Shows(clone, c.sprite));
    // The next step tests the ground again rather than keeping the pose.
    Step(clone);
    EXPECT_TRUE(Shows(clone, c.sprite));
    ClearScene();
  }
}

TEST_F(ExellerCloneTest, APlacementInsideTheDoorObjectIsPushedRightUntilClear) {
  game::global.character = 1;
  CInstance* door = Make(kDoor, 100, 200);
  door->SetImageXScale(3);  // 96 pixels wide
  door->SetImageYScale(4);
  CInstance* clone = Clone(110, 250);
  Step(clone);
  const double x = CloneNum(game::ExellerClone(clone).x.value());
  EXPECT_GT(x, 110);
  kwl::Frame frame("test", clone, clone);
  EXPECT_FALSE(kwl::place_meeting(x, 250, kwl::ObjectRef(kDoor)));
  EXPECT_TRUE(kwl::place_meeting(x - 1, 250, kwl::ObjectRef(kDoor)));
}

TEST_F(ExellerCloneTest, TheSlotsMarkerPointsAtTheNearestLivingSurvivorWithin240) {
  KillerSide();
  struct Survivor {
    double x, hp, revivalTimes;
  };
  struct Case {
    const char* what;
    double pindex;
    std::vector<Survivor> survivors;
    int marked;  // index into survivors, -1 none; -2 the first in instance order of survivors 0 and 1
  };
  // The clone stands at x 1000; equal boxes, so the distance is the gap of 40 less.
  const Case cases[] = {
      {"slot 1: the nearer of two", 1, {{1190, 100, 0}, {1140, 100, 0}}, 1},
      {"slot 0: the nearer of two", 0, {{1140, 100, 0}, {1190, 100, 0}}, 0},
      {"a tie: the first in instance order", 0, {{1100, 100, 0}, {900, 100, 0}}, -2},
      {"downed and demon survivors are ignored", 0, {{1050, 0, 0}, {1060, 100, 2}, {1200, 100, 1}}, 2},
      {"too far", 0, {{1400, 100, 0}}, -1},
      {"no survivor", 1, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CInstance*> puppets;
    for (const Survivor& s : c.survivors) puppets.push_back(Puppet(1, s.x, 300, s.hp, s.revivalTimes));
    CInstance* clone = Clone(1000, 300, c.pindex);
    Step(clone);
    const int32_t mine = c.pindex == 0 ? kSlot0Marker : kSlot1Marker;
    const int32_t other = c.pindex == 0 ? kSlot1Marker : kSlot0Marker;
    int marked = c.marked;
    if (marked == -2) marked = gametest::InstancesOf(game::object::obj_player_puppet)[0] == puppets[0] ? 0 : 1;
    if (marked >= 0) {
      EXPECT_EQ(MarkerOf(mine), (std::vector<double>{1, c.survivors[size_t(marked)].x, 300}));
    } else {
      EXPECT_EQ(MarkerOf(mine), (std::vector<double>{0, 0, 0}));
    }
    EXPECT_EQ(MarkerOf(other), (std::vector<double>{0, 0, 0}));
    for (CInstance* p : puppets) Instance_Destroy(p);
    Instance_Destroy(clone);
    for (int32_t object : {kSlot0Marker, kSlot1Marker}) {
      const Marker m(kwl::Place::Target(object));
      m.show = false;
      m.sprX = 0;
      m.sprY = 0;
    }
  }
}

TEST_F(ExellerCloneTest, ASurvivorExactly240AwayIsNotMarked) {
  KillerSide();
  CInstance* clone = Clone(1000, 300, 0);
  CInstance* puppet = Puppet(1, 1300, 300);
  game::Puppet p(puppet);
  Step(clone);  // the clone's own sprite gives it its box
  p.x = 1300 - (Distance(puppet, clone) - 240);
  ASSERT_EQ(Distance(puppet, clone), 240);
  Step(clone);
  EXPECT_FALSE(Marker(kwl::Place::Target(kSlot0Marker)).show.value().truthy());
  p.x = p.x.num().real() - 1;
  Step(clone);
  EXPECT_TRUE(Marker(kwl::Place::Target(kSlot0Marker)).show.value().truthy());
}

TEST_F(ExellerCloneTest, WithoutItsMarkersTheSearchChangesNothing) {
  // The killer's side with no markers (their killer gone): no script error.
  game::global.character = 0;
  Puppet(1, 1050, 300);
  CInstance* clone = Clone(1000, 300, 1);
  Step(clone);
  EXPECT_EQ(CountOf(kSlot1Marker), 0);
}

TEST_F(ExellerCloneTest, OnTheOneMapThatLiftsItTheCloneRisesOutOfTheTerrain) {
  for (int32_t room : {19, 7}) {
    SCOPED_TRACE(room);
    g_CurrentRoomIndex = room;
    Block(0, 400, 400, 64);
    CInstance* clone = Clone(100, 387);  // its rectangle reaches y 405: 5 pixels into the block
    Run(kwl_Object_obj_exeller_clone_Draw_76, clone);
    EXPECT_EQ(CloneNum(game::ExellerClone(clone).y.value()), room == 19 ? 382 : 387);
    ClearScene();
  }
}

TEST_F(ExellerCloneTest, TheGuiLayerShowsTheSlotOrTheName) {
  ScriptDouble text("kwl_Script_scr_text_spr", &RecordText);
  gametest::DrawRecorder draws;
  CInstance* camera = Make(kCameraObject, 0, 0);
  Located(camera).x = 40;
  Located(camera).y = 20;
  // The killer's side: the slot's number 35 pixels over the clone, bobbing by a pixel.
  KillerSide();
  CInstance* clone = Clone(100.5, 200.25, 1);
  Run(kwl_Object_obj_exeller_clone_Draw_64, clone);
  auto drawn = gametest::DrawRecorder::Of(kSprSlot);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].frame, 1);
  EXPECT_EQ(drawn[0].x, 60);
  EXPECT_GE(drawn[0].y, 144);
  EXPECT_LE(drawn[0].y, 146);
  EXPECT_TRUE(g_texts.empty());
  // The survivors' side: the name measured once, centred 43 pixels over the clone, red.
  game::global.character = 1;
  game::ExellerClone(clone).pname = "sonic";
  for (int frame = 0; frame < 2; ++frame) Run(kwl_Object_obj_exeller_clone_Draw_64, clone);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"0 0 \"sonic\" undefined undefined", "45 137 \"sonic\" 255 1",
                                               "45 137 \"sonic\" 255 1"}));
  EXPECT_EQ(CloneNum(game::ExellerClone(clone).nicknameWidth.value()), 30);
  // On the dark map the name is dark grey; an empty name is measured every frame.
  g_texts.clear();
  g_CurrentRoomIndex = 0;
  CInstance* nameless = Clone(100, 200);
  for (int frame = 0; frame < 2; ++frame) Run(kwl_Object_obj_exeller_clone_Draw_64, nameless);
  EXPECT_EQ(g_texts, (std::vector<std::string>{"0 0 \"\" undefined undefined", "60 137 \"\" 4210752 1",
                                               "0 0 \"\" undefined undefined", "60 137 \"\" 4210752 1"}));
  EXPECT_EQ(gametest::DrawRecorder::Of(kSprSlot).size(), 1u);
}

TEST_F(ExellerCloneTest, OnAnInteriorMapTheNameShowsOnlyOnTheViewsSide) {
  ScriptDouble text("kwl_Script_scr_text_spr", &RecordText);
  Make(kCameraObject, 0, 0);
  game::global.character = 1;
  CInstance* controller = Make(kInteriorController, 0, 0);
  Make(kInteriorArea, 500, 500);
  struct Case {
    const char* what;
    bool viewInside, cloneInside, shown;
  };
  const Case cases[] = {
      {"view inside, clone inside", true, true, true},
      {"view inside, clone outside", true, false, false},
      {"view outside, clone inside", false, true, false},
      {"view outside, clone outside", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Located(controller).coll = c.viewInside;
    CInstance* clone = c.cloneInside ? Clone(504, 504) : Clone(100, 100);
    game::ExellerClone(clone).pname = "tails";
    g_texts.clear();
    Run(kwl_Object_obj_exeller_clone_Draw_64, clone);
    EXPECT_EQ(g_texts.size(), c.shown ? 2u : 0u);
    Instance_Destroy(clone);
  }
}

// The interior controller's own events are not written yet: while it has not
// told which side the view is on, no name is hidden and nothing is read of it.
TEST_F(ExellerCloneTest, AFreshInteriorControllerHasTheViewOutside) {
  // Its Create tells the outside before its first step: a clone inside a
  // building is hidden, one outside is named.
  ScriptDouble text("kwl_Script_scr_text_spr", &RecordText);
  Make(kCameraObject, 0, 0);
  game::global.character = 1;
  Make(kInteriorController, 0, 0);
  Make(kInteriorArea, 500, 500);
  for (bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "clone inside" : "clone outside");
    CInstance* clone = inside ? Clone(504, 504) : Clone(100, 100);
    game::ExellerClone(clone).pname = "tails";
    g_texts.clear();
    Run(kwl_Object_obj_exeller_clone_Draw_64, clone);
    EXPECT_EQ(g_texts.size(), inside ? 0u : 2u);
    Instance_Destroy(clone);
  }
}

TEST_F(ExellerCloneTest, WithoutACameraTheGuiLayerDrawsNothing) {
  ScriptDouble text("kwl_Script_scr_text_spr", &RecordText);
  gametest::DrawRecorder draws;
  g_texts.clear();
  for (int character : {0, 1}) {
    game::global.character = character;
    Run(kwl_Object_obj_exeller_clone_Draw_64, Clone(100, 100));
  }
  EXPECT_TRUE(gametest::DrawRecorder::Drawn().empty());
  EXPECT_TRUE(g_texts.empty());
}

}  // namespace
