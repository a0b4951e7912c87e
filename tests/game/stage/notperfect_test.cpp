// NotPerfect's turning map on the real data file: the server's message 52
// moves the local player and the exeller's clones from the previous turn's
// place to the new one's, flashes, hides the decorative tiles and wakes the
// pushers; without the flash it only shows the tiles again.
#include "game/stage/notperfect.h"
#include "stage_fixture.h"

namespace {

using namespace gametest;
using kwl::Value;

constexpr int kMapTurn = 52;
constexpr int32_t kNpClone = 79, kNpLeftPusher = 122, kNpRightPusher = 247, kNpController = 207, kNpWhite = 209, kNpTile = 273;

double NotperfectNum(const kwl::Num& n) { return n.real(); }

// One view over several kinds of object: the tests read depth, isVis and image_alpha on tiles,
// active on pushers, tid on the controller, and the glide and ring fields on the player.
struct Turned : kwl::View {
  using View::View;
  Field<"depth"> depth{*this};
  Field<"isVis"> isVis{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"active"> active{*this};
  Field<"tid"> tid{*this};
  Field<"isStuck"> isStuck{*this};
  Field<"isGliding"> isGliding{*this};
  Field<"glideTimer"> glideTimer{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"ringsTimer"> ringsTimer{*this};
  Field<"ringsSpawn"> ringsSpawn{*this};
};

class NotPerfectTest : public StageTest {
 protected:
  // A decorative tile (depth 90) and one of another depth, shown.
  std::pair<CInstance*, CInstance*> Tiles() {
    CInstance* decor = Make(kNpTile, 0, 0);
    CInstance* other = Make(kNpTile, 64, 0);
    kwl::Frame frame("test", nullptr, nullptr);
    // Both start shown and opaque, so a hidden tile or a zero alpha seen later must come from the
    // message.
    for (CInstance* t : {decor, other}) {
      Turned(t).isVis = true;
      Turned(t).image_alpha = 1;
    }
    Turned(decor).depth = 90;
    Turned(other).depth = 80;
    return {decor, other};
  }
};

TEST_F(NotPerfectTest, ATurnMovesThePlayerAndTheClonesBetweenThePlaces) {
  struct Case {
    int previous, turn;
    double dx, dy;
  };
  // The shift is the new turn's place minus the previous one's. With place 0 as the origin, 1 lies
  // at (2904, 0) and 3 at (2904, 1368), so 1 to 3 gives (0, 1368) and 3 to 0 gives (-2904, -1368).
  // An unchanged turn shifts nothing, and neither does turn 7, though the flash, the tiles, the
  // pushers and tid are still expected to change.
  const Case cases[] = {{1, 3, 0, 1368}, {3, 0, -2904, -1368}, {0, 1, 2904, 0}, {2, 2, 0, 0}, {0, 7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.turn);
    // Without this, the flash left by the previous case would break the count of one below.
    ClearScene();
    CInstance* p = Spawn(kTails, 3000, 1500);
    CInstance* clone = Make(kNpClone, 3100, 1600);
    CInstance* left = Make(kNpLeftPusher, 0, 0);
    CInstance* right = Make(kNpRightPusher, 0, 0);
    CInstance* controller = Make(kNpController, 0, 0);
    const auto [decor, other] = Tiles();
    {
      kwl::Frame frame("test", nullptr, nullptr);
      // Both are disarmed first, so finding them active afterwards proves that the message armed
      // them.
      Turned(left).active = false;
      Turned(right).active = false;
    }
    // After the message id come the flash flag, the new turn and then the previous one, the
    // reverse of the order in Case.
    Deliver({0, kMapTurn, 1, c.turn, c.previous});
    EXPECT_EQ(p->i_x, 3000 + c.dx);
    EXPECT_EQ(p->i_y, 1500 + c.dy);
    EXPECT_EQ(clone->i_x, 3100 + c.dx);
    EXPECT_EQ(clone->i_y, 1600 + c.dy);
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_EQ(All(kNpWhite).size(), 1u) << "the flash";
    EXPECT_FALSE(Turned(decor).isVis.value().truthy());
    EXPECT_EQ(NotperfectNum(Turned(decor).image_alpha), 0);
    EXPECT_TRUE(Turned(other).isVis.value().truthy()) << "only the depth-90 tiles hide";
    EXPECT_TRUE(Turned(left).active.value().truthy());
    EXPECT_TRUE(Turned(right).active.value().truthy());
    EXPECT_EQ(NotperfectNum(Turned(controller).tid), c.turn);
  }
}

TEST_F(NotPerfectTest, TheTurnResetsTheGlideOfAStuckKnucklesAndCreamsRingTimer) {
  struct Case {
    Character character;
    double revivals;
    bool stuck;
    double glideTimer, ringsTimer;
  };
  // Only a Knuckles who is stuck gets glideTimer 900; a stuck Tails keeps his 5 and stays stuck.
  // Cream's ringsTimer depends on her revivals: 1800 with two, 2400 with one.
  const Case cases[] = {
      {kKnux, 0, true, 900, 55}, {kKnux, 0, false, 5, 55}, {kCream, 2, false, 5, 1800}, {kCream, 1, false, 5, 2400},
      {kTails, 0, true, 5, 55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << c.character << ", revivals " << c.revivals);
    ClearScene();
    CInstance* p = Spawn(c.character, 300, kStanding);
    {
      kwl::Frame frame("test", nullptr, nullptr);
      Turned(p).isStuck = c.stuck;
      Turned(p).isGliding = c.stuck;
      // The starting 5, 55 and 3 differ from every reset value, so an untouched field can be told
      // from a reset one.
      Turned(p).glideTimer = 5;
      Turned(p).revivalTimes = c.revivals;
      Turned(p).ringsTimer = 55;
      Turned(p).ringsSpawn = 3;
    }
    // Turn 0 from turn 0 has no shift, which leaves just the resets to observe.
    Deliver({0, kMapTurn, 1, 0, 0});
    kwl::Frame frame("test", nullptr, nullptr);
    // A glideTimer still at 5 marks the rows without a glide reset, so of the two stuck rows only
    // Tails is expected to remain stuck.
    EXPECT_EQ(Turned(p).isStuck.value().truthy(), c.stuck && c.glideTimer == 5);
    EXPECT_EQ(NotperfectNum(Turned(p).glideTimer), c.glideTimer);
    EXPECT_EQ(NotperfectNum(Turned(p).ringsTimer), c.ringsTimer);
    EXPECT_EQ(NotperfectNum(Turned(p).ringsSpawn), c.character == kCream ? 0 : 3);
  }
}

TEST_F(NotPerfectTest, WithoutTheFlashTheTilesShowAgainAndNothingMoves) {
  CInstance* p = Spawn(kTails, 3000, 1500);
  const auto [decor, other] = Tiles();
  Deliver({0, kMapTurn, 1, 1, 0});
  // Had this turn moved the player, 1 to 3 would have added 1368 to y.
  Deliver({0, kMapTurn, 0, 3, 1});
  EXPECT_EQ(p->i_x, 3000 + 2904) << "only the flash's turn moved it";
  EXPECT_EQ(p->i_y, 1500);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(Turned(decor).isVis.value().truthy());
  // Showing the tile again restores isVis alone; the alpha stays at the 0 the flash gave it.
  EXPECT_EQ(NotperfectNum(Turned(decor).image_alpha), 0);
  EXPECT_EQ(NotperfectNum(Turned(other).image_alpha), 1);
}

TEST_F(NotPerfectTest, ARelayedTurnOrOneWithoutALocalPlayerMovesNoOne) {
  CInstance* clone = Make(kNpClone, 3100, 1600);
  const auto [decor, other] = Tiles();
  // The leading 1 marks the message as relayed. It is otherwise a full flash turn, yet neither the
  // shift nor the flash happens.
  Deliver({1, kMapTurn, 1, 3, 0});
  EXPECT_EQ(clone->i_x, 3100);
  EXPECT_TRUE(All(kNpWhite).empty());
  game::global.player = kwl::Noone();
  // With no local player the flash and the hiding of the tiles still take place; only the shift is
  // skipped.
  Deliver({0, kMapTurn, 1, 3, 0});
  EXPECT_EQ(clone->i_x, 3100) << "the clones move with the local player only";
  EXPECT_EQ(All(kNpWhite).size(), 1u);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_FALSE(Turned(decor).isVis.value().truthy());
}

}  // namespace
