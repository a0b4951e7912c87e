// The minigame's player: steering with the direction keys inside the field,
// the attack and its cooldown, the score an attack cashes in, the fall after
// game over, and doing nothing while no game runs.
#include "game/minigame/minigame_fixture.h"

namespace {

using gametest::MinigameTest;
namespace mg = game::minigame;

// Every case begins in a running game, with the start cooldown still on the player's alarm 0; a
// case that needs an attack at once must clear it.
class MinigamePlayer : public MinigameTest {
 protected:
  void SetUp() override {
    MinigameTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // StartGame would run on a fixture that was not fully set up.
    if (HasFatalFailure()) return;
    StartGame();
    // No hazard comes while a case runs.
    Host().interval = 100000;
  }
  // Looks the key up in the game's own globals at each call, so the cases follow the current key
  // settings. A name other than up, down or left gives the right key. The qualified call is needed
  // because this method hides the base's Key.
  static int Key(const char* name) {
    const game::Globals& g = game::global;
    const std::string n = name;
    return MinigameTest::Key(n == "up"     ? g.KeyUp.value()
                             : n == "down" ? g.KeyDown.value()
                             : n == "left" ? g.KeyLeft.value()
                                           : g.KeyRight.value());
  }
};

TEST_F(MinigamePlayer, MovesByTheDirectionKeysUpAndLeftWinningAndStaysInTheField) {
  struct Case {
    const char* name;
    std::vector<const char*> keys;
    double x, y;      // before
    double toX, toY;  // after one step
    double xspd;
  };
  // The field keeps 11 pixels free at both sides, and its height runs from 34 to 115.
  const double right = Num(kwl::builtin.room_width.value()) - 11;
  // A step moves 3 pixels vertically or 2 horizontally and is then clamped: from y 35, up gives 32
  // and ends at 34. The xspd keeps the steered speed even where the margin cuts the move short, so
  // 12 to 11 still reports -2.
  const Case cases[] = {
      {"up", {"up"}, 100, 70, 100, 67, 0},
      {"down", {"down"}, 100, 70, 100, 73, 0},
      {"up and down", {"up", "down"}, 100, 70, 100, 67, 0},
      {"left", {"left"}, 100, 70, 98, 70, -2},
      {"right", {"right"}, 100, 70, 102, 70, 2},
      {"left and right", {"left", "right"}, 100, 70, 98, 70, -2},
      {"nothing", {}, 100, 70, 100, 70, 0},
      {"up to the top", {"up"}, 100, 37, 100, 34, 0},
      {"past the top", {"up"}, 100, 35, 100, 34, 0},
      {"past the bottom", {"down"}, 100, 114, 100, 115, 0},
      {"past the left margin", {"left"}, 12, 70, 11, 70, -2},
      {"past the right margin", {"right"}, right - 1, 70, right, 70, 2},
  };
  for (const Case& c : cases) {
    Player().x = c.x;
    Player().y = c.y;
    for (const char* k : c.keys) IO_KeyDownCode(Key(k));
    Frames(1);
    // Released before the checks, so that no key is still held when the next case begins.
    for (const char* k : c.keys) IO_KeyUpCode(Key(k));
    EXPECT_NEAR(Num(Player().x.value()), c.toX, 1e-4) << c.name;
    EXPECT_NEAR(Num(Player().y.value()), c.toY, 1e-4) << c.name;
    EXPECT_EQ(Num(Player().xspd.value()), c.xspd) << c.name;
  }
}

TEST_F(MinigamePlayer, AnAttackStartsOnlyOnceTheCooldownIsOverAndAnEarlyPressIsLost) {
  // The new game's 10-step cooldown: presses before its last step are lost.
  int steps = 0;
  // Stops with the alarm at 1, because the next frame brings it to 0 and already accepts a press.
  // From 10 that takes 9 frames, or 8 if the start has counted one down.
  while (Num(Player().alarm[0].value()) > 1 && steps < 20) {
    Tap(KeyA());
    Frames(1);
    EXPECT_LE(Num(Player().alarm[1].value()), 0) << "step " << steps;
    ++steps;
  }
  EXPECT_GE(steps, 8);
  EXPECT_LE(steps, 9);
  Tap(KeyA());  // the cooldown reaches 0 in the step that reads this press
  Frames(1);
  // Alarm 1 times the attack and alarm 0 the cooldown. Both start together, so 120 steps remain
  // between the end of one attack and the next.
  EXPECT_EQ(Num(Player().alarm[1].value()), 60);
  EXPECT_EQ(Num(Player().alarm[0].value()), 180);
  EXPECT_EQ(Num(Player().sprite_index.value()), mg::sprite::spr_durazezo_attack);
  Frames(60);
  EXPECT_EQ(Num(Player().sprite_index.value()), mg::sprite::spr_durazezo);
  EXPECT_EQ(Num(Host().cscore.value()), 100);  // an attack that smashed nothing
}

TEST_F(MinigamePlayer, TheEndOfAnAttackPaysTwoHundredAnAsteroidForACombo) {
  struct Case {
    int row;
    double points;
    int popups;
  };
  // A row of 0 or 1 pays the flat 100; from 2 on it is 200 for each, so 5 pays 1000 and shows one
  // popup, not one for each asteroid.
  const Case cases[] = {{0, 100, 0}, {1, 100, 0}, {2, 400, 1}, {5, 1000, 1}};
  for (const Case& c : cases) {
    Destroy(mg::object::obj_durazezo_fade);
    Host().cscore = 0;
    Player().row = c.row;
    On(PlayerInstance(), kwl_Object_obj_durazezo_Alarm_1);
    EXPECT_EQ(Num(Host().cscore.value()), c.points) << c.row;
    EXPECT_EQ(Num(Player().row.value()), 0) << c.row;
    int popups = 0;
    // Afterimages are instances of the same object, so only the sprite tells a combo popup from
    // them.
    ForEach(mg::object::obj_durazezo_fade, [&](CInstance* i) {
      popups += mg::Player(i).sprite_index == mg::sprite::spr_durazezo_combo ? 1 : 0;
      return true;
    });
    EXPECT_EQ(popups, c.popups) << c.row;
  }
}

TEST_F(MinigamePlayer, TheDeadPlayerSpinsAndFallsUnclampedAndIgnoresTheKeys) {
  Player().x = 100;
  Player().y = 70;
  Run([] { return kwl::CallMethod(Host().dead.value()); });
  IO_KeyDownCode(Key("up"));
  Frames(1);
  IO_KeyUpCode(Key("up"));
  EXPECT_EQ(Num(Player().sprite_index.value()), mg::sprite::spr_durazezo_dead);
  EXPECT_NEAR(Num(Player().hspeed.value()), -0.125, 1e-6);
  // Game over throws the player up at -4, and the step adds 0.24 before the move: y goes from 70
  // to 66.24, where the held up key would have given 67.
  EXPECT_NEAR(Num(Player().vspeed.value()), -4 + 0.24, 1e-6);
  EXPECT_NEAR(Num(Player().image_angle.value()), 25, 1e-4);
  EXPECT_NEAR(Num(Player().y.value()), 70 - 4 + 0.24, 1e-4);
  Frames(60);
  EXPECT_GT(Num(Player().y.value()), 115);  // not held in the field
}

TEST_F(MinigamePlayer, OutOfAGameTheKeysDoNothingButAnAttackStillPays) {
  // Clears the new game's cooldown, so that the press starts an attack in the very next step.
  Player().alarm[0] = kwl::Value(0);
  Tap(KeyA());
  Frames(1);
  ASSERT_EQ(Num(Player().alarm[1].value()), 60);
  // The game ends in the middle of the attack; its 60-step timer runs on and still pays the flat
  // 100.
  Host().ingame = false;
  Host().cscore = 0;
  Player().x = 100;
  IO_KeyDownCode(Key("right"));
  Frames(60);
  IO_KeyUpCode(Key("right"));
  EXPECT_EQ(Num(Player().x.value()), 100);
  EXPECT_EQ(Num(Host().cscore.value()), 100);
}

}  // namespace
