// The killers' Step event: the stun and its protection, the freeze after the
// match, the contact with survivor puppets (bounce and shake) and the gates
// that skip it, and exetior's stomp gate and ground memory.
#include <algorithm>
#include <functional>

#include "killer_fixture.h"

namespace {

using namespace killertest;
using kwl::Value;

// A survivor puppet as the network keeps it.
struct Survivor : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"isInactive"> isInactive{*this};
  Field<"isHurt"> isHurt{*this};
  Field<"state"> state{*this};
  Field<"character"> character{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"hp"> hp{*this};
};

// The fixture swaps the hurt and camera shake scripts for doubles that write each call as text to
// Recorded().calls, so a test can compare what a step asked for without the effects taking place.
class KillerStepTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_hurt = std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordHurt);
    m_shake = std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordShake);
  }
  // The doubles go before the base teardown, the reverse of the order in SetUp. Resetting a
  // pointer that a test has already reset does nothing.
  void TearDown() override {
    m_hurt.reset();
    m_shake.reset();
    SceneTest::TearDown();
  }
  // A survivor puppet of that character in that state at (x, y), with a mask.
  static CInstance* AddSurvivor(double x, double y, double state, int character = 1) {
    CInstance* i = Instance_CreateDepth(223, 0, nullptr, nullptr, float(x), float(y));
    kwl::Frame frame("test", i, i);
    const Survivor p(i);
    // The sprite gives the puppet the collision mask that the contact test needs.
    p.sprite_index = kwl::SpriteRef(844);
    p.character = character;
    p.state = state;
    return i;
  }
  // A killer in the air at (500, 300), jumping.
  CInstance* Jumping(Character c = kExe) {
    // There is no floor under this killer, so gravity acts on it in the first step. The jumping
    // flag matters because a killer that neither jumps nor spins makes no contact.
    CInstance* i = Spawn(c, 500, 300);
    game::Killer(i).isJumping = true;
    return i;
  }

  // A test that needs the real hurt script resets m_hurt at its start; the shake stays recorded
  // throughout.
  std::unique_ptr<ScriptDouble> m_hurt, m_shake;
};

// The text logged for a contact's shake: the name, then the three arguments. It is compared as a
// string, so a change to one of the arguments shows up.
constexpr const char* kShake = "shake 30 1 0.15";

TEST_F(KillerStepTest, AStunSlowsTheKillerToAStopWithoutControl) {
  struct Case {
    const char* what;
    double gspd, xspd;
    // For exe, a gspd of 5 with a factor of -1 ends at 5 - 0.056875 = 4.943125, and an xspd of -5
    // with a factor of 1 ends at -4.943125.
    double gspdAfter, xspdAfter;  // in units of the killer's acc from the start, or exactly 0
    // When set, both factors are ignored and the expected speeds are 0.
    bool stops;
  };
  // 0.03 and 0.02 lie below the smallest acc in the list, 0.051875, so a plain subtraction would
  // carry them past zero and start the killer moving the other way.
  const Case cases[] = {
      {"fast speeds lose acc", 5, -5, -1, 1, false},
      {"speeds below acc stop exactly", 0.03, -0.02, 0, 0, true},
      {"standing still stays still", 0, 0, 0, 0, true},
  };
  const std::pair<Character, double> killers[] = {
      {kExe, 0.056875}, {kExeller, 0.056875}, {kExetior, 0.051875}, {kChaos, 0.056875}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (auto [c, acc] : killers) {
      SCOPED_TRACE(ObjectOf(c));
      const game::Killer s(StandOnFloor(c, 500));
      // Two steps of stun, so that the killer is still stunned after the single step taken here
      // and the timer reads 1.
      s.shockedTimer = 2;
      s.gspd = k.gspd;
      s.xspd = k.xspd;
      // These flags are raised beforehand to show that the stun itself takes them down.
      s.isBoosting = true;
      s.isAttacking = true;
      s.isLookingUp = true;
      // Keys do nothing while stunned.
      Hold(kKeyRight);
      Step(1);
      Release(kKeyRight);
      EXPECT_NEAR(Num(s.gspd), k.stops ? 0 : k.gspd + k.gspdAfter * acc, 1e-9);
      EXPECT_NEAR(Num(s.xspd), k.stops ? 0 : k.xspd + k.xspdAfter * acc, 1e-9);
      EXPECT_EQ(Num(s.shockedTimer), 1);
      // The protection after a stunned step; it started from whatever the killer was created with,
      // and the stun set it.
      EXPECT_EQ(Num(s.hurttime), 119);
      EXPECT_FALSE(bool(s.isBoosting));
      EXPECT_FALSE(bool(s.isAttacking));
      EXPECT_FALSE(bool(s.isLookingUp));
      ClearScene();
    }
  }
}

TEST_F(KillerStepTest, AStunOfThreeStepsLeavesTheProtectionCountingDownAfterIt) {
  // With the movement script doubled, the log tells whether a step got as far as moving the
  // killer.
  ScriptDouble move("kwl_Script_scr_move_basic", &RecordMove);
  const game::Killer s(StandOnFloor(kExe, 500));
  s.shockedTimer = 3;
  Recorded().calls.clear();
  // The timer goes 3, 2, 1, 0 over these steps. The protection is renewed in each of them, so it
  // reads 119 every time instead of falling.
  for (int step = 0; step < 3; ++step) {
    Step(1);
    EXPECT_EQ(Num(s.hurttime), 119) << step;
  }
  EXPECT_TRUE(Recorded().calls.empty());
  // The fourth step finds the timer at 0: movement runs again, and the protection loses its first
  // point, from 119 to 118.
  Step(1);
  EXPECT_EQ(Recorded().calls, std::vector<std::string>{"move"});
  EXPECT_EQ(Num(s.hurttime), 118);
  EXPECT_EQ(Num(s.shockedTimer), 0);
}

TEST_F(KillerStepTest, AfterTheMatchTheKillerKeepsFallingButNeverMovesAcross) {
  for (const char* end : {"won", "lost"}) {
    SCOPED_TRACE(end);
    // Spawned in the air, with no floor, so that falling can be told apart from moving across.
    CInstance* i = Spawn(kExeller, 500, 300);
    const game::Killer s(i);
    // Speeds and angle start away from zero, so the zeros checked below must come from the freeze.
    s.xspd = 6;
    s.gspd = 6;
    s.angle = 0.5;
    if (std::string(end) == "won") {
      s.won = true;
    } else {
      s.lost = true;
    }
    // The key stays down through all three steps, so input must not bring the speed back either.
    Hold(kKeyRight);
    for (int step = 0; step < 3; ++step) {
      const double yspd = Num(s.yspd);
      Step(1);
      EXPECT_EQ(Num(s.xspd), 0);
      EXPECT_EQ(Num(s.gspd), 0);
      EXPECT_EQ(Num(s.angle), 0);
      EXPECT_GT(Num(s.yspd), yspd);  // gravity still acts
      EXPECT_EQ(i->i_x, 500);
    }
    Release(kKeyRight);
    ClearScene();
  }
}

TEST_F(KillerStepTest, TheContactWithASurvivorBouncesShakesOrIsIgnored) {
  struct Case {
    const char* what;
    // Positive dy is downwards, so -10, -10 puts the survivor up and to the left of the killer.
    double dx, dy;  // the survivor's place from the killer's (after the pass)
    double state;
    int character;
    // These hooks change the puppet or the killer after it is made and before the step, so a case
    // states just what differs from a plain contact.
    std::function<void(const Survivor&)> survivor;
    std::function<void(const game::Killer&)> killer;
    // In the hurt text the second and third numbers are the push. It points away from the
    // survivor: a survivor at -10, -10 gives 3 4, one at 10, 10 gives -3 -4, and one at the same
    // height gives 3 0.
    std::vector<std::string> calls;
    // A bounce leaves 6 after the step, while a pause already running at 5 is counted to 4.
    double bounceTimer;  // -1: no bounce (the movement step counts it below 0)
  };
  // The generic parameter lets one lambda fill both the survivor hook and the killer hook.
  const auto none = [](auto&) {};
  // Bounce and shake are decided separately. In the cases, states 3 and 12 bounce the killer and
  // state 0 just shakes, while characters 3, 4 and 6 do neither, even in those bouncing states.
  const Case cases[] = {
      {"a spinning tails up-left bounces the killer away", -10, -10, 12, 1, none, none,
       {"hurt 0 3 4 62 138 true", kShake}, 6},
      {"a jumping knux down-right", 10, 10, 3, 2, none, none, {"hurt 0 -3 -4 62 138 true", kShake}, 6},
      {"a survivor level with the killer gives no vertical push", -10, 0, 3, 5, none, none,
       {"hurt 0 3 0 62 138 true", kShake}, 6},
      {"egg neither bounces nor shakes", -10, -10, 3, 3, none, none, {}, -1},
      {"amy neither bounces nor shakes", -10, -10, 12, 4, none, none, {}, -1},
      {"sally neither bounces nor shakes", -10, -10, 3, 6, none, none, {}, -1},
      {"a standing survivor only shakes", -10, -10, 0, 1, none, none, {kShake}, -1},
      {"a downed standing survivor does nothing", -10, -10, 0, 1, [](auto& p) { p.hp = 0; }, none, {}, -1},
      {"a demonized survivor is ignored", -10, -10, 3, 1,
       [](auto& p) {
         p.revivalTimes = 2;
         p.isDemonized = true;
       },
       none, {}, -1},
      {"an inactive survivor is ignored", -10, -10, 3, 1, [](auto& p) { p.isInactive = true; }, none, {}, -1},
      {"a hurt survivor is ignored", -10, -10, 3, 1, [](auto& p) { p.isHurt = true; }, none, {}, -1},
      {"a killer neither jumping nor spinning", -10, -10, 3, 1, none, [](auto& k) { k.isJumping = false; }, {},
       -1},
      {"a spinning killer bounces too", -10, -10, 3, 1, none,
       [](auto& k) {
         // Jumping is switched off so that spinning alone has to open the contact test.
         k.isJumping = false;
         k.isSpinning = true;
       },
       {"hurt 0 3 4 62 138 true", kShake}, 6},
      {"an invisible killer touches nothing", -10, -10, 3, 1, none, [](auto& k) { k.invisTimer = 20; }, {}, -1},
      // Values from the network outside the game's ranges are only compared.
      {"a puppet whose state, character and hp are out of range", -10, -10, 255, 200,
       [](auto& p) { p.hp = -128; }, none, {}, -1},
      {"an unknown character in a jump bounces like any other", -10, -10, 3, 200, none, none,
       {"hurt 0 3 4 62 138 true", kShake}, 6},
      {"a killer just bounced touches nothing", -10, -10, 3, 1, none, [](auto& k) { k.bounceTimer = 5; }, {},
       4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Killer s(Jumping());
    k.killer(s);
    // Each case starts on the same animation frame, so the killer's sprite does not vary between
    // them.
    s.image_index = 0;
    // The killer falls by its gravity in the pass: the survivor is placed
    // where the killer will be.
    CInstance* p = AddSurvivor(500 + k.dx, 300 + 0.21875 + k.dy, k.state, k.character);
    // The hook runs after AddSurvivor has written state and character, so it can override them.
    k.survivor(Survivor(p));
    Recorded().calls.clear();
    Step(1);
    EXPECT_EQ(Recorded().calls, k.calls);
    EXPECT_EQ(Num(s.bounceTimer), k.bounceTimer);
    ClearScene();
  }
}

// The second contact is handled in full although the first has already bounced the killer: the
// pause holds back later steps, not the rest of this one.
TEST_F(KillerStepTest, TwoSurvivorsTouchedInOneStepBothBounceTheKiller) {
  const game::Killer s(Jumping(kExetior));
  // The places are the killer's after one step of falling, 500 and 300.21875, less 10 and plus 10.
  // The two pushes are therefore opposite, and the log also shows which puppet came first.
  AddSurvivor(490, 290.21875, 3, 1);
  AddSurvivor(510, 310.21875, 12, 2);
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Recorded().calls,
            (std::vector<std::string>{"hurt 0 3 4 62 138 true", kShake, "hurt 0 -3 -4 62 138 true", kShake}));
  // Two bounces set the pause to 6 again; they do not add up to 12.
  EXPECT_EQ(Num(s.bounceTimer), 6);
}

// The recorded hurt moves nothing, so the speeds can be checked just with the real script in
// place. They equal the push 3 4 exactly: it replaces the falling speed instead of adding to it.
TEST_F(KillerStepTest, ABounceKnocksTheKillerAwayAndPausesTheContactTest) {
  m_hurt.reset();  // the real hurt rules
  const game::Killer s(Jumping(kChaos));
  AddSurvivor(490, 290.21875, 12, 1);
  Step(1);
  EXPECT_EQ(Num(s.xspd), 3);
  EXPECT_EQ(Num(s.yspd), 4);
  EXPECT_EQ(Num(s.bounceTimer), 6);
  EXPECT_FALSE(bool(s.isSpinning));
  // The movement step counts the pause down; no contact until it is over.
  Recorded().calls.clear();
  // The killer is put back into its jump so that the pause is what must stop the contact, not the
  // jumping gate.
  s.isJumping = true;
  Step(1);
  EXPECT_EQ(Num(s.bounceTimer), 5);
  EXPECT_TRUE(Recorded().calls.empty());
}

TEST_F(KillerStepTest, TheBounceSoundAndPushFollowTheKillersCondition) {
  m_hurt.reset();  // the real hurt rules
  // Sounds sent to the other players are logged as text. The lambda captures nothing, so it can
  // serve as a plain script function.
  ScriptDouble emit("kwl_Script_net_sound_emit", [](CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
    return Record("emit", r, argc, args);
  });
  struct Case {
    const char* what;
    bool won;
    double hurttime;
    double xspd;        // after the step
    bool sound;         // the bounce sound sent to the others
  };
  const Case cases[] = {
      {"a bounce", false, 0, 3, true},
      {"during the protection after a stun: pushed, silent", false, 50, 3, false},
      {"after the match: neither pushed nor heard", true, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Killer s(Jumping(kExe));
    s.won = k.won;
    s.hurttime = k.hurttime;
    AddSurvivor(490, 290.21875, 3, 2);
    Recorded().calls.clear();
    Step(1);
    EXPECT_EQ(Num(s.xspd), k.xspd);
    // The pause starts even when the hurt rules refuse the push. It also reads 6 in the tests
    // where hurt is a double, so it is set by the contact code and not by the hurt script.
    EXPECT_EQ(Num(s.bounceTimer), 6);
    const auto& calls = Recorded().calls;
    // The entry is counted instead of comparing the whole log, which also holds the shake. 62 is
    // the sound number that the contact passes to hurt.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("emit 62")), k.sound ? 1 : 0);
    // The contact shakes the camera whatever the hurt rules made of the bounce.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(kShake)), 1);
    ClearScene();
  }
}

TEST_F(KillerStepTest, ExetiorsStompReplacesTheMovementUntilAStun) {
  // Doubles for both branches show which of the two ran: the log must hold special without move,
  // and later move without special.
  ScriptDouble move("kwl_Script_scr_move_basic", &RecordMove);
  ScriptDouble special("kwl_Script_scr_exetior_special", &RecordSpecial);
  const game::Killer s(StandOnFloor(kExetior, 500));
  // The stomp is set up by hand: control is off and the stomping flag is on.
  s.canMove = false;
  s.isStomping = true;
  s.hurttime = 10;
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Recorded().calls, std::vector<std::string>{"special"});
  EXPECT_EQ(Num(s.hurttime), 9);  // the rest of the step still runs
  EXPECT_FALSE(bool(s.canMove));

  // A stun in mid-stomp runs neither script. It ends the stomp and gives canMove back; otherwise
  // the killer would stay without control once the stun was over.
  s.shockedTimer = 2;
  Recorded().calls.clear();
  Step(1);
  EXPECT_TRUE(Recorded().calls.empty());
  EXPECT_TRUE(bool(s.canMove));
  EXPECT_FALSE(bool(s.isStomping));
  EXPECT_EQ(Num(s.hurttime), 119);

  // One step of the stun is left, so it is cleared by hand. With the stomp cancelled, the next
  // step goes to the ordinary movement.
  s.shockedTimer = 0;
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Recorded().calls, std::vector<std::string>{"move"});
}

TEST_F(KillerStepTest, ExetiorRemembersTheGroundContactOfTheStepBefore) {
  const game::Killer s(Spawn(kExetior, 500, 300));
  // The floor's top is 100 below the spawn height, so the first step cannot land.
  Block(0, 400, 2048, 64);
  // The two flags start out different, so prevGrounded can become false just by being copied from
  // isGrounded.
  s.isGrounded = false;
  s.prevGrounded = true;
  Step(1);
  EXPECT_FALSE(bool(s.prevGrounded));  // in the air before this step's pass
  // The limit of 200 steps ends the loop if the killer never lands, and the assertion below then
  // reports it.
  for (int step = 0; step < 200 && !s.isGrounded; ++step) Step(1);
  ASSERT_TRUE(bool(s.isGrounded));
  EXPECT_FALSE(bool(s.prevGrounded));  // the landing step began in the air
  Step(1);
  EXPECT_TRUE(bool(s.prevGrounded));
}

// Keys held on the floor, through the killer's own step, and where they leave
// it: the controls act unless taken away, stunned or the match is over.
TEST_F(KillerStepTest, KeysMoveTheKillerAsItsConditionAllows) {
  enum class Moved { Right, Left, Still };
  struct Case {
    const char* what;
    Character c;
    std::vector<int> keys;
    // The jump runs for 5 steps so that the killer is still in the air when it is checked; the
    // runs get 30 to gather speed.
    int steps;
    std::function<void(const game::Killer&)> set;
    Moved moved;
    bool grounded, lookingDown, lookingUp;
  };
  const auto none = [](auto&) {};
  // The control flag is global, so this hook ignores the killer it is handed.
  const auto controls = [](auto&) { game::global.playerControls = true; };
  // The stun of 40 outlasts its 20 steps, so the killer is stunned for the whole case.
  const Case cases[] = {
      {"exe runs right", kExe, {kKeyRight}, 30, none, Moved::Right, true, false, false},
      {"exe runs left", kExe, {kKeyLeft}, 30, none, Moved::Left, true, false, false},
      {"exe jumps", kExe, {kKeyJump}, 5, none, Moved::Still, false, false, false},
      {"exe looks down", kExe, {kKeyDown}, 5, none, Moved::Still, true, true, false},
      {"exe looks up", kExe, {kKeyUp}, 5, none, Moved::Still, true, false, true},
      {"exeller starts without the controls", kExeller, {kKeyRight}, 30, none, Moved::Still, true, false, false},
      {"exeller with the controls given back", kExeller, {kKeyRight}, 30, controls, Moved::Right, true, false,
       false},
      {"exetior with the controls given back", kExetior, {kKeyLeft}, 30, controls, Moved::Left, true, false, false},
      {"chaos runs right", kChaos, {kKeyRight}, 30, none, Moved::Right, true, false, false},
      {"a stunned killer", kExe, {kKeyRight, kKeyJump}, 20, [](auto& k) { k.shockedTimer = 40; }, Moved::Still,
       true, false, false},
      {"a killer that has won", kExe, {kKeyRight}, 30, [](auto& k) { k.won = true; }, Moved::Still, true, false,
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = StandOnFloor(k.c, 1000);
    const game::Killer s(i);
    // The hook runs after the killer is created, so its values are not overwritten by the create
    // event.
    k.set(s);
    const float x = i->i_x;
    for (int key : k.keys) Hold(key);
    Step(k.steps);
    for (int key : k.keys) Release(key);
    switch (k.moved) {
      // A run must cover more than 5 pixels, while standing still is compared exactly, so the
      // smallest drift fails.
      case Moved::Right: EXPECT_GT(i->i_x, x + 5); break;
      case Moved::Left: EXPECT_LT(i->i_x, x - 5); break;
      case Moved::Still: EXPECT_EQ(i->i_x, x); break;
    }
    EXPECT_EQ(bool(s.isGrounded), k.grounded);
    EXPECT_EQ(bool(s.isLookingDown), k.lookingDown);
    EXPECT_EQ(bool(s.isLookingUp), k.lookingUp);
    Step(1);
    ClearScene();
  }
}

TEST_F(KillerStepTest, EachKillerRunsUpToItsOwnTopSpeed) {
  const std::pair<Character, double> killers[] = {{kExe, 12}, {kExeller, 12}, {kExetior, 11}, {kChaos, 12}};
  for (auto [c, top] : killers) {
    SCOPED_TRACE(c);
    // The killer starts far to the left because the run is long: reaching 12 at an even rate over
    // about 211 steps takes some 1270 pixels.
    const game::Killer s(StandOnFloor(c, 100));
    game::global.playerControls = true;  // exeller and exetior start without
    Hold(kKeyRight);
    // At one acc a step, 12 / 0.056875 is about 211 steps and exetior's 11 / 0.051875 about 212.
    // The remaining steps show that the speed then holds at the top value.
    Step(260);
    Release(kKeyRight);
    EXPECT_NEAR(Num(s.xspd), top, 1e-6);
    ClearScene();
  }
}

}  // namespace
