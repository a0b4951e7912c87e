// The chaos killer's own behaviour: its record, the stuck state in which only
// its ability runs, the stun that ends the slime form and the stuck state, the
// slime form that passes through survivors, its animation state choice and
// the ends of its idle and taunt animations.
#include <functional>

#include "killer_fixture.h"
#include "runtime/input/input_state.h"

namespace {

using namespace killertest;
using kwl::Value;

// A view over a live instance: its fields read and write that instance's script variables, so a
// test can assign through a const Chaos and the event code sees the change.
struct Chaos : game::Killer {
  using Killer::Killer;
  Field<"image_speed"> image_speed{*this};
};

// The few variables the slime test has to set on a survivor before the killer's collision code can
// react to it.
struct Survivor : kwl::View {
  using View::View;
  Field<"sprite_index"> sprite_index{*this};
  Field<"character"> character{*this};
  Field<"state"> state{*this};
};

// Four scripts that the chaos events call are replaced by recorders, so a step leaves a list of
// calls in Recorded().calls instead of moving, hurting or shaking anything. A variable that still
// changes in a step was therefore changed by the event code itself.
class ChaosTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_move = std::make_unique<ScriptDouble>("kwl_Script_scr_move_basic", &RecordMove);
    m_special = std::make_unique<ScriptDouble>("kwl_Script_scr_chaos_special", &RecordSpecial);
    m_shake = std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordShake);
    m_hurt = std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordHurt);
  }
  void TearDown() override {
    // The doubles are dropped by hand while the scene still exists; left to the fixture's
    // destructor, they would outlast the base TearDown.
    m_move.reset();
    m_special.reset();
    m_shake.reset();
    m_hurt.reset();
    SceneTest::TearDown();
  }
  std::unique_ptr<ScriptDouble> m_move, m_special, m_shake, m_hurt;
};

TEST_F(ChaosTest, ChaosStartsWithItsSlimeFormReadyAndItsOwnVariables) {
  const Chaos s(Spawn(kChaos, 500, 300));
  EXPECT_EQ(Num(s.slimeTimer), -1200);
  EXPECT_FALSE(bool(s.slimeAnim));
  EXPECT_TRUE(bool(s.canMove));
  EXPECT_TRUE(bool(s.prevGrounded));
  EXPECT_FALSE(bool(s.canSpinDash));
  EXPECT_EQ(Num(s.stuckTimer), 0);
  EXPECT_EQ(Num(s.stuckDashTimer), 0);
  EXPECT_EQ(Num(s.dashedIntoPussy), 0);
  EXPECT_EQ(Num(s.invisTimer), 0);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_EQ(s.emotionSnd.value().num().real(), 173);
}

TEST_F(ChaosTest, EachStepMovesAsItsModeSays) {
  struct Case {
    const char* what;
    bool canMove;
    double shocked;
    std::vector<std::string> calls;
  };
  // The last row sets both conditions to fix their precedence: a shock suppresses the ability even
  // when canMove is false.
  const Case cases[] = {
      {"free: the movement step", true, 0, {"move"}},
      {"stuck: only the ability", false, 0, {"special"}},
      {"shocked: neither", true, 3, {}},
      {"stuck and shocked: neither", false, 3, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Chaos s(StandOnFloor(kChaos, 500));
    s.canMove = k.canMove;
    s.shockedTimer = k.shocked;
    // Clearing after the set-up keeps calls made while the killer was being placed out of the
    // comparison, which is for the exact list.
    Recorded().calls.clear();
    Step(1);
    EXPECT_EQ(Recorded().calls, k.calls);
    ClearScene();
  }
}

TEST_F(ChaosTest, AShockEndsTheSlimeFormAndTheStuckStateAtOnce) {
  const Chaos s(StandOnFloor(kChaos, 500));
  s.shockedTimer = 2;
  s.slimeTimer = 300;
  s.stuckTimer = 40;
  s.canMove = false;
  s.stuckDashTimer = 8;
  s.gspd = 4;
  Step(1);
  EXPECT_EQ(Num(s.slimeTimer), 0);
  EXPECT_EQ(Num(s.stuckTimer), 0);
  EXPECT_TRUE(bool(s.canMove));
  EXPECT_EQ(Num(s.stuckDashTimer), 0);
  EXPECT_EQ(Num(s.shockedTimer), 1);
  EXPECT_EQ(Num(s.hurttime), 119);
  // The movement script is a double here, so this slowdown from 4 to 3.943125 comes from the
  // shocked step itself.
  EXPECT_NEAR(Num(s.gspd), 4 - 0.056875, 1e-9);
  // A slime cooldown (below 0) is left as it is.
  s.slimeTimer = -500;
  // shockedTimer is 1 after the first step, so this one still starts shocked and takes the same
  // path with a negative slimeTimer.
  Step(1);
  EXPECT_EQ(Num(s.slimeTimer), -500);
}

TEST_F(ChaosTest, TheSlimeFormPassesThroughSurvivors) {
  // The same overlap is run twice, with the form active and with the timer at 0, so the second
  // pass proves that the first had a survivor within reach.
  for (double slime : {300.0, 0.0}) {
    SCOPED_TRACE(slime);
    const Chaos s(Spawn(kChaos, 500, 300));
    s.isJumping = true;
    s.slimeTimer = slime;
    // The survivor stands 10 pixels left of the killer and just under 10 above it, close enough
    // for their boxes to meet once it has a sprite.
    CInstance* p = Instance_CreateDepth(223, 0, nullptr, nullptr, 490, 290.21875f);
    {
      kwl::Frame frame("test", p, p);
      const Survivor v(p);
      v.sprite_index = kwl::SpriteRef(844);
      v.character = 1;
      v.state = 3;
    }
    Recorded().calls.clear();
    Step(1);
    if (slime > 0) {
      EXPECT_EQ(Recorded().calls, std::vector<std::string>{"move"});
    } else {
      // The order counts as well: the movement comes first, then the hit, then the camera shake.
      EXPECT_EQ(Recorded().calls, (std::vector<std::string>{"move", "hurt 0 3 4 62 138 true", "shake 30 1 0.15"}));
    }
    ClearScene();
  }
}

TEST_F(ChaosTest, TheEndStepChoosesTheAnimationState) {
  struct Case {
    const char* what;
    std::function<void(const Chaos&)> set;
    double state;
    bool attacking = false;  // isAttacking after the choice
  };
  // Several rows set rival flags to pin the precedence. Won beats hurt on the ground, but in the
  // air won is passed over and hurt gives 5. Stuck beats hurt, turning to slime beats shocked, and
  // a zipline beats looking up. An attack lasts only while isGrounded equals prevGrounded; when
  // they differ the state becomes 0 for that call, even in the air where falling would give 4,
  // unless a taunt holds it.
  const Case cases[] = {
      {"standing", [](auto&) {}, 0},
      {"walking", [](auto& s) { s.xspd = -3; }, 1},
      {"running", [](auto& s) { s.xspd = 8; }, 2},
      {"rising from a jump", [](auto& s) { s.isGrounded = false; s.isJumping = true; }, 3},
      {"falling", [](auto& s) { s.isGrounded = false; }, 4},
      {"hurt", [](auto& s) { s.isHurt = true; s.won = true; s.isGrounded = false; }, 5},
      {"shocked in the air", [](auto& s) { s.shockedTimer = 3; s.isGrounded = false; }, 5},
      {"shocked on the ground", [](auto& s) { s.shockedTimer = 3; }, 16},
      {"looking up", [](auto& s) { s.isLookingUp = true; }, 7},
      {"looking down", [](auto& s) { s.isLookingDown = true; }, 8},
      {"spinning", [](auto& s) { s.isSpinning = true; s.xspd = 9; }, 12},
      {"on a ledge", [](auto& s) { s.isOnEdge = true; }, 13},
      {"attacking on the ground", [](auto& s) { s.isAttacking = true; }, 14, true},
      {"attacking in the air", [](auto& s) { s.isAttacking = true; s.isGrounded = false; s.prevGrounded = false; },
       15, true},
      {"an attack ends on landing", [](auto& s) { s.isAttacking = true; s.prevGrounded = false; }, 0},
      {"an attack ends on leaving the ground", [](auto& s) { s.isAttacking = true; s.isGrounded = false; }, 0},
      {"an attack ended during a taunt keeps the taunt",
       [](auto& s) { s.isAttacking = true; s.prevGrounded = false; s.emotion = true; s.state = 10; }, 10},
      {"won on the ground", [](auto& s) { s.won = true; s.isHurt = true; }, 17},
      {"won in the air: not yet", [](auto& s) { s.won = true; s.isGrounded = false; }, 4},
      {"lost on the ground", [](auto& s) { s.lost = true; s.lostState = 19; }, 19},
      {"stuck on the ground", [](auto& s) { s.stuckTimer = 5; s.isHurt = true; }, 21},
      {"stuck in the air", [](auto& s) { s.stuckTimer = 5; s.isGrounded = false; }, 22},
      {"turning to slime on the ground", [](auto& s) { s.slimeTimer = 100; s.shockedTimer = 2; }, 23},
      {"turning to slime in the air", [](auto& s) { s.slimeTimer = 100; s.isGrounded = false; }, 24},
      {"in the slime form", [](auto& s) { s.slimeTimer = 100; s.slimeAnim = true; }, 0},
      {"on a zipline", [](auto& s) { s.isZipline = true; s.isGrounded = false; s.isLookingUp = true; }, 20},
      {"a taunt keeps its state", [](auto& s) { s.emotion = true; s.state = 9; }, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = Spawn(kChaos, 500, 300);
    const Chaos s(i);
    // Each row starts from standing on the ground and changes only what it names. lostState is 18
    // here while the lost row sets 19, which shows that the state is copied from the variable.
    s.isGrounded = true;
    s.prevGrounded = true;
    s.lostState = 18;
    k.set(s);
    // The end step is called directly, without a full step, so no movement or timer countdown can
    // alter the row's values before the choice is made.
    kwl_Object_obj_chaos_Step_2(i, i);
    EXPECT_EQ(Num(s.state), k.state);
    EXPECT_EQ(bool(s.isAttacking), k.attacking);
    ClearScene();
  }
}

TEST_F(ChaosTest, AZiplineEndsWhenChaosReachesTheGround) {
  CInstance* i = Spawn(kChaos, 500, 300);
  const Chaos s(i);
  s.isZipline = true;
  s.isGrounded = true;
  s.prevGrounded = true;
  kwl_Object_obj_chaos_Step_2(i, i);
  // The state is still 20 in the call that clears isZipline, so the zipline pose lasts through
  // this end step and another state can be chosen only by a later one.
  EXPECT_EQ(Num(s.state), 20);
  EXPECT_FALSE(bool(s.isZipline));
}

TEST_F(ChaosTest, IdleLoopsItsLastFourFramesAndTauntsRepeatHoldOrEnd) {
  struct Case {
    const char* what;
    double state;
    int key;  // held, 0 for none
    // The expected image_index, where -1 and -2 are markers for values that depend on the sprite's
    // length and are worked out in the loop.
    double image, stateAfter;
    bool emotionAfter;
  };
  // The default emote keys: 49, 50 and 51 (checked in the test below).
  const Case cases[] = {
      {"idle", 0, 0, -1, 0, true},  // image_number - 4
      {"taunt 1 held keeps its last frame", 9, 1, -2, 9, true},
      {"taunt 1 released", 9, 0, 0, 0, false},
      {"taunt 2 held repeats", 10, 2, 0, 10, true},
      {"taunt 2 released", 10, 0, 0, 0, false},
      {"taunt 3 held repeats", 11, 3, 0, 11, true},
      {"taunt 3 with another taunt's key", 11, 1, 0, 0, false},
      {"walking: nothing", 1, 0, 2.5, 1, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = Spawn(kChaos, 500, 300);
    const Chaos s(i);
    kwl::Frame frame("test", i, i);
    const double frames = Num(s.image_number);
    s.state = k.state;
    s.emotion = true;
    // A fractional frame that no other row expects, so the walking row can tell an untouched index
    // from one that was reset to 0.
    s.image_index = 2.5;
    // Indexed by the row's key number; entry 0 is a filler for rows that hold nothing. The codes
    // come from the current bindings, so the test doesn't depend on the defaults.
    const int codes[] = {0, int(Num(game::global.KeyEm1)), int(Num(game::global.KeyEm2)),
                         int(Num(game::global.KeyEm3))};
    if (k.key != 0) Hold(codes[k.key]);
    // The key has to go down before this input step, because the handler called next looks at the
    // state the step produces.
    IO_StepInput();
    kwl_Object_obj_chaos_Other_7(i, i);
    if (k.key != 0) Release(codes[k.key]);
    // With a sprite of 12 frames, idle would go back to frame 8 and a held first taunt would stay
    // on frame 11.
    const double expected = k.image == -1 ? frames - 4 : k.image == -2 ? frames - 1 : k.image;
    EXPECT_EQ(Num(s.image_index), expected);
    EXPECT_EQ(Num(s.state), k.stateAfter);
    EXPECT_EQ(bool(s.emotion), k.emotionAfter);
    ClearScene();
  }
}

}  // namespace
