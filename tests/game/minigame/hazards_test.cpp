// The asteroids: the plain one kills and scores past the left edge, the
// breakable one kills or bursts into pieces for an attacking player, the
// pieces fall; a dead player is left alone.
#include <cmath>

#include "game/minigame/minigame_fixture.h"

namespace {

using gametest::MinigameTest;
namespace mg = game::minigame;

// Starts each test in a running game with the player at (100, 70), the spot where the collision
// tests put their rocks.
class Asteroids : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    // An ASSERT that fails in the base SetUp returns only from that function, so without this
    // check StartGame would go on to use a host that may not exist.
    if (HasFatalFailure()) return;
    StartGame();
    Player().x = 100;
    Player().y = 70;
  }
  // Runs the rock's step event alone rather than a whole frame, so the rock is judged at the exact
  // place it was made. Any object but the plain asteroid gets the breakable one's step.
  void StepRock(CInstance* rock) {
    On(rock, rock->i_objindex == mg::object::obj_asteroid ? kwl_Object_obj_asteroid_Step_0
                                                              : kwl_Object_obj_asteroid_breakable_Step_0);
  }
};

TEST_F(Asteroids, LeaveTheFieldAtMinusSixtyAndOnlyThePlainOneScores) {
  struct Case {
    const char* name;
    int32_t object;
    double x;
    bool gone;
    double points;
  };
  const Case cases[] = {
      {"plain at -60", mg::object::obj_asteroid, -60, true, 100},
      {"plain at -59", mg::object::obj_asteroid, -59, false, 0},
      {"breakable at -60", mg::object::obj_asteroid_breakable, -60, true, 0},
      {"breakable at -61", mg::object::obj_asteroid_breakable, -61, true, 0},
  };
  for (const Case& c : cases) {
    // Without the reset the 100 points of the first case would still stand in the second, which
    // expects 0.
    Host().cscore = 0;
    CInstance* rock = Make(c.object, c.x, 40);
    // mg::Player serves here as a view of the rock's built-in variables; the speed is read before
    // the step, as creation left it.
    const double speed = Num(mg::Player(rock).hspeed.value());
    EXPECT_GE(speed, -4) << c.name;
    EXPECT_LE(speed, -2) << c.name;
    StepRock(rock);
    EXPECT_EQ(Num(Host().cscore.value()), c.points) << c.name;
    Run_ProcessDeferred();
    EXPECT_EQ(Count(c.object), c.gone ? 0 : 1) << c.name;
    Destroy(c.object);
  }
}

TEST_F(Asteroids, TouchingTheLivingPlayerEndsTheGameUnlessAnAttackSmashesABreakableOne) {
  struct Case {
    const char* name;
    int32_t object;
    bool attacking, dead;
    bool gameOver;
    int row;
  };
  // Death outranks the attack: the last case has both, and still neither ends the game nor raises
  // row.
  const Case cases[] = {
      {"plain, flying", mg::object::obj_asteroid, false, false, true, 0},
      {"plain, attacking", mg::object::obj_asteroid, true, false, true, 0},
      {"breakable, flying", mg::object::obj_asteroid_breakable, false, false, true, 0},
      {"breakable, attacking", mg::object::obj_asteroid_breakable, true, false, false, 1},
      {"plain, the player already dead", mg::object::obj_asteroid, false, true, false, 0},
      {"breakable, the player already dead", mg::object::obj_asteroid_breakable, true, true, false, 0},
  };
  for (const Case& c : cases) {
    Player().dead = c.dead;
    Player().row = 0;
    // A running alarm[1] is what makes the player count as attacking; -1 stops it.
    Player().alarm[1] = kwl::Value(c.attacking ? 30 : -1);
    Host().alarm[0] = kwl::Value(-1);
    CInstance* rock = Make(c.object, 100, 70);
    StepRock(rock);
    // Both alarms are set afresh for each case, so a 120 here can only come from this step; the
    // comparison also fails when a game ends that should not.
    EXPECT_EQ(Num(Host().alarm[0].value()) == 120, c.gameOver) << c.name;
    EXPECT_EQ(Num(Player().row.value()), c.row) << c.name;
    Run_ProcessDeferred();
    EXPECT_EQ(Count(mg::object::obj_asteroid_part) > 0, c.row > 0) << c.name;
    for (int32_t o : {mg::object::obj_asteroid, mg::object::obj_asteroid_breakable, mg::object::obj_asteroid_part}) {
      Destroy(o);
    }
    Run_ProcessDeferred();
  }
}

TEST_F(Asteroids, ABurstThrowsFourToSixPiecesThatTakeThePlayersMotion) {
  struct Case {
    const char* name;
    double xspd, low, high;
  };
  // The bounds are -2 to 2 shifted by 1.2 times xspd: for xspd 2 the shift is 2.4, giving 0.4 to
  // 4.4.
  const Case cases[] = {{"standing still", 0, -2, 2}, {"moving right", 2, 0.4, 4.4}, {"moving left", -2, -4.4, -0.4}};
  for (const Case& c : cases) {
    // The pieces are drawn at random, so one burst would say little about the ranges; each speed
    // gets twenty.
    for (int round = 0; round < 20; ++round) {
      Player().alarm[1] = kwl::Value(30);
      Player().xspd = c.xspd;
      CInstance* rock = Make(mg::object::obj_asteroid_breakable, 100, 70);
      StepRock(rock);
      const int pieces = Count(mg::object::obj_asteroid_part);
      EXPECT_GE(pieces, 4) << c.name;
      EXPECT_LE(pieces, 6) << c.name;
      ForEach(mg::object::obj_asteroid_part, [&](CInstance* i) {
        const mg::Player p(i);
        EXPECT_GE(Num(p.hspeed.value()), c.low - 1e-4) << c.name;
        EXPECT_LE(Num(p.hspeed.value()), c.high + 1e-4) << c.name;
        EXPECT_GE(Num(p.vspeed.value()), -4 - 1e-4) << c.name;
        EXPECT_LE(Num(p.vspeed.value()), -2 + 1e-4) << c.name;
        EXPECT_LE(std::abs(Num(p.x.value()) - 100), 4 + 1e-4) << c.name;
        return true;
      });
      // Pieces left over would join the next round's count and break its limit of six.
      Destroy(mg::object::obj_asteroid_part);
    }
  }
  // Two bursts in one attack count two.
  Player().row = 0;
  // No whole frame has run since the last round set alarm[1] to 30, so one attack covers both
  // rocks.
  StepRock(Make(mg::object::obj_asteroid_breakable, 100, 70));
  StepRock(Make(mg::object::obj_asteroid_breakable, 100, 70));
  EXPECT_EQ(Num(Player().row.value()), 2);
}

// With a fixed seed a burst's pieces stand where the script's draws put them:
// the count, then for each piece its x offset, its y offset and its speeds.
TEST_F(Asteroids, ABurstDrawsItsRandomNumbersInTheScriptsOrder) {
  Player().alarm[1] = kwl::Value(30);
  Player().xspd = 0;
  CInstance* rock = Make(mg::object::obj_asteroid_breakable, 100, 70);
  kwl::Frame frame("test", nullptr, nullptr);
  // Seeded after Make, so that nothing drawn while creating the rock can shift the burst's
  // sequence.
  kwl::Call(kwl::kFn<"random_set_seed">, 7);
  StepRock(rock);
  CInstance* first = nullptr;
  ForEach(mg::object::obj_asteroid_part, [&](CInstance* i) {
    // The lowest id is the piece made first, whatever order the visit takes; its draws come
    // straight after the count.
    if (first == nullptr || i->i_id < first->i_id) first = i;
    return true;
  });
  ASSERT_NE(first, nullptr);
  kwl::Call(kwl::kFn<"random_set_seed">, 7);
  // The result is dropped, but the call must stay: it uses up the count's draw, without which dx
  // would take that number.
  kwl::Call(kwl::kFn<"irandom_range">, 4, 6);
  const double dx = kwl::Call(kwl::kFn<"random_range">, -4, 4).num().real();
  const double dy = kwl::Call(kwl::kFn<"random_range">, -4, 4).num().real();
  // With xspd 0 the player adds nothing, so the piece's hspeed is the bare draw.
  const double hspeed = kwl::Call(kwl::kFn<"random_range">, -2, 2).num().real();
  const mg::Player p(first);
  // Positions and speeds are single-precision.
  EXPECT_NEAR(Num(p.x.value()), 100 + dx, 1e-4);
  EXPECT_NEAR(Num(p.y.value()), 70 + dy, 1e-4);
  EXPECT_NEAR(Num(p.hspeed.value()), hspeed, 1e-4);
  Destroy(mg::object::obj_asteroid_part);
}

TEST_F(Asteroids, OnlyTheFirstBreakableOneOfAGameShowsTheHint) {
  Host().alarm[1] = kwl::Value(-1);
  Make(mg::object::obj_asteroid_breakable, 400, 40);
  EXPECT_EQ(Num(Host().alarm[1].value()), 120);
  EXPECT_FALSE(Host().firstGray.value().truthy());
  // Set back to -1 so that a second hint would show as 120; the first rock has already cleared
  // firstGray.
  Host().alarm[1] = kwl::Value(-1);
  Make(mg::object::obj_asteroid_breakable, 400, 40);
  EXPECT_EQ(Num(Host().alarm[1].value()), -1);
}

TEST_F(Asteroids, APieceFallsUnderAConstantPullAndGoesTwentyPixelsBelowTheRoom) {
  const mg::Player piece(Make(mg::object::obj_asteroid_part, 100, 50));
  piece.vspeed = -3;
  Frames(10);
  // Ten frames at 0.128 take the speed from -3 to -1.72.
  EXPECT_NEAR(Num(piece.vspeed.value()), -3 + 10 * 0.128, 1e-4);
  const double height = Num(kwl::builtin.room_height.value());
  // Starting at rest 19 pixels below, the piece sinks at most 0.128 in the first frame and stays.
  // The fall adds up to 1.28 by the fourth or fifth frame, past the 20 pixel mark, so eight frames
  // in all leave some to spare.
  piece.y = height + 19;
  piece.vspeed = 0;
  Frames(1);
  EXPECT_EQ(Count(mg::object::obj_asteroid_part), 1);
  Frames(7);  // falls the last pixel
  EXPECT_EQ(Count(mg::object::obj_asteroid_part), 0);
}

}  // namespace
