// YouCantRun's smoke on the real data file: the grid of puffs a burst lays
// over its area, the fade out when the smoke is switched off, the arming, and
// the area's penalties for the local survivor in the smoke: the red-ring
// status, then a ring lost every 60 steps, or a hurt without rings.
#include "game/stage/smoke.h"
#include "stage_fixture.h"

namespace {

using namespace gametest;
using game::stage::SmokeArea;
using game::stage::SmokePuff;
namespace obj = game::stage::object;
using kwl::Value;

// Each test places smoke areas, switches the smoke with message 54 (on or off, then the area's
// number) or arms an area with message 55, and steps the game to watch the puffs and the player. A
// burst creates puffs that refer back to their area, and the area then works on the local player
// standing in it. The hurt script is replaced by a recorder, so a hurt shows up as a recorded
// call. Both messages need a first byte of 0 to be obeyed.
constexpr int kBurst = 54, kArmed = 55;
inline constexpr char kSmokeHurt[] = "hurt";

double SmokeNum(const kwl::Num& n) { return n.real(); }

struct Breather : kwl::View {
  using View::View;
  Field<"rings"> rings{*this};
  Field<"redRingTimer"> redRingTimer{*this};
};

class SmokeTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kSmokeHurt>));
    // The stage may already hold a camera; one is added only when there is none.
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  // An area whose box is w x h from (x, y).
  CInstance* Area(int nid, double x, double y, double w, double h) {
    // The area's box is 16 px wide and high at scale 1, so a width of 500 needs a scale of 31.25.
    // The nid is what the server's messages name it by.
    CInstance* a = Make(obj::obj_ycr_smokearea, x, y);
    kwl::Frame frame("test", a, a);
    SmokeArea(a).nid = nid;
    a->SetImageXScale(float(w / 16));
    a->SetImageYScale(float(h / 16));
    return a;
  }
};

TEST_F(SmokeTest, ABurstLaysAGridOverItsAreaAndTheSwitchOffFadesEveryPuff) {
  CInstance* wide = Area(3, 1000, 100, 500, 200);
  Area(5, 3000, 100, 228, 178);
  Area(4, 2000, 100, 228, 178);
  Deliver({1, kBurst, 1, 3});  // relayed: ignored
  Deliver({0, kBurst, 1, 9});  // no such area
  EXPECT_TRUE(All(obj::obj_ycr_smoke).empty());
  Deliver({0, kBurst, 1, 3});
  const auto puffs = All(obj::obj_ycr_smoke);
  ASSERT_EQ(puffs.size(), 6u);
  kwl::Frame frame("test", nullptr, nullptr);
  std::vector<std::pair<double, double>> at;
  for (CInstance* i : puffs) {
    const SmokePuff puff(i);
    at.emplace_back(SmokeNum(puff.xP) - 1000, SmokeNum(puff.y) - 100);
    EXPECT_EQ(SmokeNum(puff.depth), -21);
    EXPECT_EQ(SmokeNum(puff.image_alpha), 0);
    EXPECT_EQ(SmokeNum(puff.area), wide->i_id);
  }
  // The order of the instances is not part of the test. Sorted pairs run by x, then y, so the grid
  // is listed column by column. Puffs start every 228 px across and 178 px down while still inside
  // the box: 0, 228 and 456 fit in 500, 0 and 178 fit in 200, which makes six.
  std::sort(at.begin(), at.end());
  const std::vector<std::pair<double, double>> grid = {{0, 0}, {0, 178}, {228, 0}, {228, 178}, {456, 0}, {456, 178}};
  EXPECT_EQ(at, grid);

  Deliver({0, kArmed, 4});
  // Area 3 has smoke but was not armed, so it must read as not activated; only number 4 does.
  for (CInstance* a : All(obj::obj_ycr_smokearea)) {
    EXPECT_EQ(SmokeArea(a).activated.value().truthy(), SmokeNum(SmokeArea(a).nid) == 4) << SmokeNum(SmokeArea(a).nid);
  }
  Step(10);
  const double shown = SmokeNum(SmokePuff(puffs[0]).image_alpha);
  EXPECT_NEAR(shown, 0.025, 1e-6) << "fading in by 0.0025 a step (image_alpha is single precision)";
  Deliver({0, kBurst, 0, 77});  // off: the number is not used
  for (CInstance* a : All(obj::obj_ycr_smokearea)) EXPECT_FALSE(SmokeArea(a).activated.value().truthy());
  // From 0.025 two steps leave 0.005, so the puffs still exist; the third step uses that up and
  // they are gone by the fourth.
  Step(2);
  EXPECT_EQ(All(obj::obj_ycr_smoke).size(), 6u);
  Step(2);
  EXPECT_TRUE(All(obj::obj_ycr_smoke).empty()) << "fading out by 0.01 a step";
}

TEST_F(SmokeTest, TheSmokeGivesTheRedRingStatusThenCostsARingEverySixtySteps) {
  Block(0, kFloor, 4096, 64);
  CInstance* p = Spawn(kTails, 1100, kStanding);
  Step(1);
  // The box is exactly one puff in size, so the burst lays a single one: a start right on the far
  // edge is not used.
  Area(1, 1000, kStanding - 150, 228, 178);
  Deliver({0, kBurst, 1, 1});
  ASSERT_EQ(All(obj::obj_ycr_smoke).size(), 1u);
  kwl::Frame frame("test", nullptr, nullptr);
  const Breather player(p);
  // Two rings allow two losses before the step that finds none and hurts instead.
  player.rings = 2;
  player.redRingTimer = 0;
  Step(1);
  EXPECT_GT(SmokeNum(player.redRingTimer), 170) << "a fresh area starts the status at once";
  Step(59);
  EXPECT_EQ(SmokeNum(player.rings), 2);
  Step(1);
  EXPECT_EQ(SmokeNum(player.rings), 1) << "the 61st step in the smoke costs a ring";
  Step(60);
  EXPECT_EQ(SmokeNum(player.rings), 0);
  // Only a hurt from the last sixty steps may count.
  Recorded().calls.clear();
  Step(60);
  EXPECT_EQ(Calls("hurt 20 -4 "), 1) << "without rings the smoke hurts";
}

TEST_F(SmokeTest, OnlyALivingSurvivorBreathesIt) {
  struct Case {
    const char* what;
    Character who;
    double revivals;
  };
  const Case cases[] = {{"the killer", kExe, 0}, {"a demon survivor", kTails, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    // ClearScene may have taken away the camera that SetUp provided.
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    Block(0, kFloor, 4096, 64);
    CInstance* p = Spawn(c.who, 1100, kStanding);
    Step(1);
    kwl::Frame frame("test", nullptr, nullptr);
    struct Revived : kwl::View {
      using View::View;
      Field<"revivalTimes"> revivalTimes{*this};
    };
    // Only characters below kExe get the revivals; for the killer the value in the table is not
    // used.
    if (c.who < kExe) Revived(p).revivalTimes = c.revivals;
    Area(1, 1000, kStanding - 150, 228, 178);
    Deliver({0, kBurst, 1, 1});
    const Breather player(p);
    // Starting from zero, a status given by the smoke would show as a positive timer.
    player.redRingTimer = 0;
    Step(5);
    EXPECT_LE(SmokeNum(player.redRingTimer), 0);
    // The area's timer still stands at -60 after five steps over the player, so the wait for a
    // penalty has not even begun.
    EXPECT_EQ(SmokeNum(SmokeArea(All(obj::obj_ycr_smokearea).at(0)).timer), -60);
  }
}

}  // namespace
