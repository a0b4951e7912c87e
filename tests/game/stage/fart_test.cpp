// The Fart map's hot potato on the real data file: a pellop gives a free
// player a four-second clock, the clock ticks and announces every whole
// second and ends in the closing picture, the holder hands it on to the
// puppets it touches once 30 steps have passed, and the server's message 139
// shows a holder's seconds on its puppet and gives the local player a
// handed-on potato.
#include <algorithm>

#include "../draw_recorder.h"
#include "game/stage/fart.h"
#include "stage_fixture.h"

void kwl_Object_obj_fart_controller_Draw_72(CInstance* self, CInstance* other);
void kwl_Object_obj_fart_controller_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using game::stage::FartController;
using kwl::Value;

constexpr int kPotato = 139;
constexpr int32_t kPellop = 93, kTile = 96;

double FartNum(const kwl::Num& n) { return n.real(); }

struct Shown : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sx"> sx{*this};
  Field<"sy"> sy{*this};
  Field<"potater"> potater{*this};
  Field<"potatoTimer"> potatoTimer{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"alarm"> alarm{*this};
  Field<"depth"> depth{*this};
  Field<"canStuck"> canStuck{*this};
};

class FartTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_controller = Make(obj::obj_fart_controller, 0, 0);
  }
  FartController Controller() const { return FartController(m_controller); }
  void Hold(double timer) {
    Controller().potater = true;
    Controller().potatoTimer = timer;
  }
  void DrawBegin() { kwl_Object_obj_fart_controller_Draw_72(m_controller, m_controller); }
  // A puppet of that player standing where the local player stands.
  CInstance* TouchingPuppet(int nid) {
    CInstance* puppet = MakePuppet(nid, 2);
    // The body the puppet's draw gives it, which is what a touch meets.
    struct Body : kwl::View {
      using View::View;
      Field<"sprite_index"> sprite_index{*this};
    };
    Body(puppet).sprite_index = kwl::SpriteRef(601);
    Shown(puppet).x = Shown(player()).x.value();
    Shown(puppet).y = Shown(player()).y.value();
    return puppet;
  }
  static std::vector<int> Clock(int nid, int seconds) {
    return {1, kPotato, 0, nid & 0xFF, nid >> 8, seconds};
  }
  static std::vector<int> Release(int nid) { return {1, kPotato, 1, nid & 0xFF, nid >> 8}; }

  CInstance* m_controller = nullptr;
};

TEST_F(FartTest, APellopGivesAFreePlayerAFullClockAndNothingWhileHolding) {
  CInstance* p = StandOnFloor(kTails, 600);
  CInstance* pellop = Make(kPellop, 600, kStanding);
  Recorded().messages.clear();
  Step(1);
  const Shown shaking(pellop);
  EXPECT_EQ(FartNum(shaking.sx), 600);
  EXPECT_LE(std::abs(FartNum(shaking.x) - 600), 3);
  EXPECT_LE(std::abs(FartNum(shaking.y) - kStanding), 3);
  EXPECT_TRUE(Controller().potater.value().truthy());
  EXPECT_EQ(FartNum(Controller().potatoTimer), 240);
  EXPECT_TRUE(Recorded().messages.empty());  // the first tick tells the others
  // Holding: another touch starts nothing.
  Controller().potatoTimer = 100;
  Step(1);
  EXPECT_EQ(FartNum(Controller().potatoTimer), 100);
  // Without a player the pellop still shakes but gives nothing.
  Controller().potater = false;
  game::global.player = kwl::Noone();
  Step(3);
  EXPECT_FALSE(Controller().potater.value().truthy());
  EXPECT_LE(std::abs(FartNum(shaking.x) - 600), 3);
  (void)p;
}

TEST_F(FartTest, TheClockTicksEveryWholeSecondAndEndsInTheClosingPicture) {
  StandOnFloor(kTails, 600);
  Hold(240);
  Recorded().messages.clear();
  std::vector<double> tickedAt;
  for (int f = 0; f < 240; ++f) {
    const size_t before = Sent(kPotato).size();
    DrawBegin();
    if (Sent(kPotato).size() > before) tickedAt.push_back(FartNum(Controller().potatoTimer));
    if (f == 0) {
      EXPECT_EQ(FartNum(Shown(player()).sprite_index), 601);
      EXPECT_TRUE(All(obj::obj_fart_ass).empty());
    }
  }
  EXPECT_EQ(tickedAt, (std::vector<double>{180, 120, 60, 0}));
  // The seconds the figure shows next; at the end -1, sent as 255.
  const auto sent = Sent(kPotato);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], Clock(kLocalNetId, 2));
  EXPECT_EQ(sent[1], Clock(kLocalNetId, 1));
  EXPECT_EQ(sent[2], Clock(kLocalNetId, 0));
  EXPECT_EQ(sent[3], Clock(kLocalNetId, 255));
  EXPECT_EQ(Sent(108).size(), 4u);  // the tick, for the others
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(183)));
  // Run out: the picture, with its sound, closes the game 30 steps on; every
  // further clock step makes another.
  const auto ends = All(obj::obj_fart_ass);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(Shown(ends[0]).alarm[0].value().num().real(), 30);
  EXPECT_EQ(FartNum(Shown(ends[0]).depth), -999);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(59)));
  DrawBegin();
  EXPECT_EQ(All(obj::obj_fart_ass).size(), 2u);
  for (CInstance* i : All(obj::obj_fart_ass)) Shown(i).alarm[0] = -1;  // the test's game goes on
}

TEST_F(FartTest, TheFigureShowsTheWholeSecondsAtTheHolder) {
  StandOnFloor(kTails, 600);
  DrawRecorder recorder;
  kwl_Object_obj_fart_controller_Draw_0(m_controller, m_controller);
  EXPECT_TRUE(DrawRecorder::Of(441).empty());  // nobody holds it
  Hold(150);
  Shown(player()).sprite_index = 5;
  kwl_Object_obj_fart_controller_Draw_0(m_controller, m_controller);
  const auto drawn = DrawRecorder::Of(441);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].frame, 2.5);
  EXPECT_EQ(drawn[0].x, FartNum(Shown(player()).x));
  EXPECT_EQ(drawn[0].y, FartNum(Shown(player()).y));
  EXPECT_EQ(FartNum(Shown(player()).sprite_index), 601);
}

TEST_F(FartTest, TheHolderHandsItOnToEveryPuppetTouchedOnceThirtyStepsHavePassed) {
  struct Case {
    const char* what;
    double timer;
    int puppets;
    bool handed;
  };
  const Case cases[] = {
      {"29 steps held", 211, 1, false},
      {"30 steps held", 210, 1, true},
      {"run out", 0, 1, true},
      {"two puppets at once", 150, 2, true},
      {"no puppet", 150, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    m_controller = Make(obj::obj_fart_controller, 0, 0);
    StandOnFloor(kTails, 600);
    for (int k = 0; k < c.puppets; ++k) TouchingPuppet(20 + k);
    MakePuppet(30, 4);  // far away: never handed anything
    Hold(c.timer);
    Recorded().messages.clear();
    Step(1);
    EXPECT_EQ(Controller().potater.value().truthy(), !c.handed);
    EXPECT_EQ(FartNum(Controller().potatoTimer), c.handed ? 0 : c.timer);
    std::vector<std::vector<int>> expected;
    if (c.handed) {
      for (int k = 0; k < c.puppets; ++k) {
        expected.push_back(Clock(20 + k, 4));
        expected.push_back(Release(kLocalNetId));
      }
    }
    // Puppets in the order the walk meets them: compared as a set of pairs.
    auto sent = Sent(kPotato);
    std::sort(sent.begin(), sent.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);
  }
}

TEST_F(FartTest, TheServersMessageShowsHoldersAndHandsThePotatoToTheLocalPlayer) {
  struct Case {
    const char* what;
    std::vector<int> message;
    bool puppetHolds;
    double puppetSeconds;
    bool localHolds;
  };
  const Case cases[] = {
      {"a holder's seconds", Clock(20, 2), true, 2, false},
      {"the local player's own seconds", Clock(kLocalNetId, 3), false, 0, false},
      {"handed to the local player", Clock(kLocalNetId, 4), false, 0, true},
      {"handed to a puppet", Clock(20, 4), true, 4, false},
      {"a holder lets go", Release(20), false, 0, false},
      {"an unknown player", Clock(999, 4), false, 0, false},
      {"an unknown kind", {1, kPotato, 9, 20, 0}, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    m_controller = Make(obj::obj_fart_controller, 0, 0);
    StandOnFloor(kTails, 600);
    const Shown puppet(MakePuppet(20, 2));
    puppet.potater = true;
    puppet.potatoTimer = 1;
    if (c.message[2] == 0) puppet.potater = false, puppet.potatoTimer = 0;
    Deliver(c.message);
    EXPECT_EQ(puppet.potater.value().truthy(), c.puppetHolds);
    EXPECT_EQ(FartNum(puppet.potatoTimer), c.puppetSeconds);
    EXPECT_EQ(Controller().potater.value().truthy(), c.localHolds);
    EXPECT_EQ(FartNum(Controller().potatoTimer), c.localHolds ? 240 : 0);
  }
  // A new hand-on while holding sets the clock back to 240.
  Hold(35);
  Deliver(Clock(kLocalNetId, 4));
  EXPECT_EQ(FartNum(Controller().potatoTimer), 240);
}

TEST_F(FartTest, WithoutAPuppetOrAControllerTheMessageIsIgnored) {
  StandOnFloor(kTails, 600);
  EXPECT_FALSE(Deliver(Clock(kLocalNetId, 4)));
  EXPECT_FALSE(Controller().potater.value().truthy());
  EXPECT_EQ(ReadPosition(), 6);  // every field read, then left
  // On another map (no controller), a hand-on to the local player is no error.
  MakePuppet(20, 2);
  Instance_Destroy(m_controller);
  g_RunRoom->RemoveDestroyedInstances(true);
  Deliver(Clock(kLocalNetId, 4));
  EXPECT_TRUE(All(obj::obj_fart_controller).empty());
}

TEST_F(FartTest, TheFloorTilesHoldAPlayer) {
  CInstance* tile = Make(kTile, 0, 0);
  EXPECT_TRUE(Shown(tile).canStuck.value().truthy());
}

}  // namespace
