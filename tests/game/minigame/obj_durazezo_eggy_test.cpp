// The boss: its start, the flight in, the hits of asteroid pieces (a freeze,
// one point each, the fifth sends it down), the fall that sets the host's
// count for the next boss, its deadly touch, its shots and the afterimages.
#include "game/minigame/minigame_fixture.h"

namespace {

using gametest::MinigameTest;
namespace mg = game::minigame;

class MinigameBoss : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    if (HasFatalFailure()) return;
    StartGame();
    Host().interval = 100000;
    Player().x = 20;
    Player().y = 68;
    boss = Make(mg::object::obj_durazezo_eggy, 0, 0);
    ASSERT_NE(boss, nullptr);
  }
  mg::Boss Boss() const { return mg::Boss(boss); }
  void StepBoss() { On(boss, kwl_Object_obj_durazezo_eggy_Step_0); }
  // The boss at rest in the field, past its entry and its first wait.
  void Entered() {
    Boss().x = 400;
    Boss().y = 70;
    Boss().cantattack = 0;
  }
  CInstance* boss = nullptr;
};

TEST_F(MinigameBoss, StartsRightOfTheFieldAndFliesInAPixelAStep) {
  const mg::Boss b = Boss();
  EXPECT_EQ(Num(b.x.value()), 500);
  EXPECT_GE(Num(b.y.value()), 54);
  EXPECT_LE(Num(b.y.value()), 95);
  EXPECT_EQ(Num(b.y.value()), std::floor(Num(b.y.value())));
  EXPECT_EQ(Num(b.hp.value()), 5);
  EXPECT_EQ(Num(b.cantattack.value()), 120);
  EXPECT_EQ(Num(b.alarm[0].value()), 420);
  EXPECT_TRUE(Host().boss.value().truthy());
  const double stop = 480 - Num(b.sprite_width.value()) * 1.5;
  int steps = 0;
  while (Num(b.x.value()) > stop && steps < 1000) {
    StepBoss();
    ++steps;
  }
  EXPECT_EQ(steps, int(std::ceil(500 - stop)));
  EXPECT_EQ(Num(b.cantattack.value()), 120);  // not counted while flying in
}

TEST_F(MinigameBoss, APieceCostsOneHitPointAndFreezesItForThirtySteps) {
  Entered();
  for (int i = 0; i < 3; ++i) Make(mg::object::obj_asteroid_part, 400, 70);
  StepBoss();
  EXPECT_EQ(Num(Boss().hp.value()), 4);
  EXPECT_EQ(Num(Boss().hit.value()), 30);
  EXPECT_EQ(Num(Boss().cantattack.value()), 89);  // 90, and this step's count
  Run_ProcessDeferred();
  EXPECT_EQ(Count(mg::object::obj_asteroid_part), 2);
  // Frozen: the pieces pass through it for 30 steps, the frame showing the counter.
  for (int step = 0; step < 30; ++step) StepBoss();
  EXPECT_EQ(Num(Boss().hp.value()), 4);
  EXPECT_EQ(Count(mg::object::obj_asteroid_part), 2);
  StepBoss();
  EXPECT_EQ(Num(Boss().hp.value()), 3);
}

TEST_F(MinigameBoss, TheFifthHitSendsItDownAndTheFallSetsTheHostsCount) {
  Entered();
  Boss().hp = 1;
  Make(mg::object::obj_asteroid_part, 400, 70);
  StepBoss();
  EXPECT_TRUE(Boss().dead.value().truthy());
  const double yspd = Num(Boss().yspd.value());
  EXPECT_GE(yspd, -5);
  EXPECT_LE(yspd, -2);
  EXPECT_EQ(yspd, std::floor(yspd));
  Host().cscore = 7777;
  StepBoss();
  EXPECT_EQ(Num(Host().last.value()), 7777);
  EXPECT_NEAR(Num(Boss().yspd.value()), yspd + 0.26, 1e-9);
  EXPECT_EQ(Num(Boss().x.value()), 398);
  EXPECT_EQ(Count(mg::object::obj_durazezo_pil), 1);  // the counter (90) divides by 3
  // It falls until 10 pixels below the room, where it goes and the host is free again.
  Host().elapsed = 40;
  for (int step = 0; step < 1000 && Count(mg::object::obj_durazezo_eggy) > 0; ++step) {
    Frames(1);
  }
  EXPECT_EQ(Count(mg::object::obj_durazezo_eggy), 0);
  EXPECT_FALSE(Host().boss.value().truthy());
  EXPECT_EQ(Num(Host().elapsed.value()), 20);
  EXPECT_EQ(Count(mg::object::obj_durazezo_eggy2), 0);  // a falling boss never shoots
}

TEST_F(MinigameBoss, TouchingItEndsTheGameInEveryStateWhileThePlayerLives) {
  struct Case {
    const char* name;
    int hit;
    bool dead;
    bool playerDead;
    bool gameOver;
  };
  const Case cases[] = {
      {"patrolling", 0, false, false, true},
      {"frozen", 20, false, false, true},
      {"falling", 0, true, false, true},
      {"the player already dead", 0, false, true, false},
  };
  for (const Case& c : cases) {
    Boss().x = 20;
    Boss().y = 68;
    Boss().hit = c.hit;
    Boss().dead = c.dead;
    Player().dead = c.playerDead;
    Host().alarm[0] = kwl::Value(-1);
    StepBoss();
    EXPECT_EQ(Num(Host().alarm[0].value()) == 120, c.gameOver) << c.name;
  }
}

TEST_F(MinigameBoss, ShootsInBothModesOnceItMayAndChoosesItsModeOnlyInAGame) {
  for (const bool follow : {false, true}) {
    Destroy(mg::object::obj_durazezo_eggy2);
    Entered();
    Boss().shooting = follow;
    Boss().moved = 0;
    StepBoss();
    EXPECT_EQ(Count(mg::object::obj_durazezo_eggy2), 1) << follow;
    const double next = Num(Boss().moved.value());
    EXPECT_GE(next, follow ? 30 : 40) << follow;
    EXPECT_LE(next, follow ? 70 : 50) << follow;
  }
  // Following: two pixels a step towards the player's height, within 34 to 113.
  Entered();
  Boss().shooting = true;
  Player().y = 100;
  StepBoss();
  EXPECT_EQ(Num(Boss().y.value()), 72);
  Boss().y = 113;
  Player().y = 115;
  StepBoss();
  EXPECT_EQ(Num(Boss().y.value()), 113);
  // The mode is chosen anew every 420 steps while a game runs.
  On(boss, kwl_Object_obj_durazezo_eggy_Alarm_0);
  EXPECT_EQ(Num(Boss().alarm[0].value()), 420);
  Boss().alarm[0] = kwl::Value(-1);
  Host().ingame = false;
  On(boss, kwl_Object_obj_durazezo_eggy_Alarm_0);
  EXPECT_EQ(Num(Boss().alarm[0].value()), -1);
}

TEST_F(MinigameBoss, PatrolsBetweenTheBandsEndsSpendingAStepAtEach) {
  Entered();
  Boss().shooting = false;
  Boss().cantattack = 1000;
  Boss().side = true;
  Boss().y = 111;
  std::vector<double> ys;
  for (int step = 0; step < 5; ++step) {
    StepBoss();
    ys.push_back(Num(Boss().y.value()));
  }
  EXPECT_EQ(ys, (std::vector<double>{112, 113, 112, 111, 110}));
}

TEST_F(MinigameBoss, AShotKillsTheLivingPlayerFliesOnAndScoresTenAtTheLeftEdge) {
  CInstance* shot = Make(mg::object::obj_durazezo_eggy2, 24, 68);
  Host().alarm[0] = kwl::Value(-1);
  On(shot, kwl_Object_obj_durazezo_eggy2_Step_0);
  EXPECT_EQ(Num(Host().alarm[0].value()), 120);
  EXPECT_EQ(Num(mg::Player(shot).x.value()), 20);
  // After the game it still flies and scores.
  Host().ingame = false;
  Host().cscore = 0;
  mg::Player(shot).x = 4;
  On(shot, kwl_Object_obj_durazezo_eggy2_Step_0);
  EXPECT_EQ(Num(Host().cscore.value()), 10);
  Run_ProcessDeferred();
  EXPECT_EQ(Count(mg::object::obj_durazezo_eggy2), 0);
}

TEST_F(MinigameBoss, AnAfterimageFadesOverEightStepsDriftingLeft) {
  CInstance* fade = Make(mg::object::obj_durazezo_fade, 100, 50);
  const mg::Player f(fade);
  for (int step = 1; step <= 7; ++step) {
    On(fade, kwl_Object_obj_durazezo_fade_Step_0);
    EXPECT_NEAR(fade->i_imagealpha, 1 - 0.128 * step, 1e-5) << step;
    EXPECT_EQ(Num(f.x.value()), 100 - step) << step;
  }
  On(fade, kwl_Object_obj_durazezo_fade_Step_0);
  Run_ProcessDeferred();
  EXPECT_EQ(Count(mg::object::obj_durazezo_fade), 0);
}

TEST_F(MinigameBoss, DustRisesAndLivesOneOrTwoSeconds) {
  for (int i = 0; i < 10; ++i) Make(mg::object::obj_durazezo_pil, 100, 100);
  ForEach(mg::object::obj_durazezo_pil, [&](CInstance* i) {
    const mg::Player p(i);
    const double life = Num(p.alarm[0].value());
    EXPECT_TRUE(life == 60 || life == 120) << life;
    EXPECT_GE(Num(p.vspeed.value()), -4 - 1e-4);
    EXPECT_LE(Num(p.vspeed.value()), -1 + 1e-4);
    return true;
  });
  Frames(120);
  EXPECT_EQ(Count(mg::object::obj_durazezo_pil), 0);
}

}  // namespace
