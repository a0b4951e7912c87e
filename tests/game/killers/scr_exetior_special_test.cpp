// exetior's ability: the attack key's dash on the ground, the air dash and the
// stomp with its cooldowns; the stomp's fall, landing (reported once) and abort;
// the dash dust and the fall limit while attacking; the ring summon with its
// cooldown, the black-ring distance, the extra voice line and the indicators.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "killer_fixture.h"

namespace {

using namespace killertest;
using kwl::Value;

constexpr int kKeyAttack = 88, kKeySpecial = 67;
constexpr int32_t kBlackRing = 29, kIndicator = 85;

// Called without arguments; it acts on the instance that the surrounding kwl::Frame names as self.
const kwl::Script scr_exetior_special("kwl_Script_scr_exetior_special");

// Logs the call under the word "sound" followed by its arguments, which is why the tests compare
// text such as "sound 85".
RValue* RecordSound(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  return Record("sound", r, argc, args);
}
// Logs under "effect". Arguments that were passed as undefined are written out too, so the
// expected dust lines end in a row of them.
RValue* RecordEffect(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  return Record("effect", r, argc, args);
}

// Reads and writes the fields of a pointer instance given to the inherited constructor.
struct Indicator : kwl::View {
  using View::View;
  Field<"showTimer"> showTimer{*this};
  Field<"target"> target{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"redRings"> redRings{*this};
  Field<"spring"> spring{*this};
  Field<"sprX"> sprX{*this};
  Field<"sprY"> sprY{*this};
};

// Replaces the sound, shake and effect scripts with recording ones, so their calls land in one
// ordered list of text together with the sent messages. Most tests call the ability alone through
// Call; the stomp's fall uses whole steps, because movement and collision take part in it.
class ExetiorSpecialTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_sound = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordSound);
    m_shake = std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordShake);
    m_effect = std::make_unique<ScriptDouble>("kwl_Script_net_quick_effect", &RecordEffect);
  }
  // The doubles go before the base takes the scene down. Left to the members' own destruction they
  // would outlive it, since a fixture is destroyed only after TearDown has returned.
  void TearDown() override {
    m_sound.reset();
    m_shake.reset();
    m_effect.reset();
    SceneTest::TearDown();
  }
  // exetior standing on the floor at x, with the controls on and nothing
  // recorded yet.
  CInstance* Standing(double x = 500) {
    CInstance* i = StandOnFloor(kExetior, x);
    game::global.playerControls = true;
    // Clears what spawning and settling on the floor recorded, so a test's counts begin at zero.
    Forget();
    return i;
  }
  // Replacing the whole record clears the text list and the message bytes together.
  static void Forget() { Recorded() = NetRecord(); }
  // One call of the ability as the exetior's step makes it, with the keys
  // pressed in this step (and held, for the others) going up after it.
  void Call(const std::vector<int>& pressed = {}, const std::vector<int>& held = {}) {
    for (int key : pressed) IO_KeyDownCode(key);
    for (int key : held) IO_KeyDownCode(key);
    // Turns the key codes into this step's input, so the script sees the keys as pressed now. The
    // second IO_StepInput, after the keys go up, lets the next Call see a new press of the same
    // key.
    IO_StepInput();
    {
      // The exetior is both self and other. The inner block closes the frame before the keys are
      // released.
      kwl::Frame frame("test", player(), player());
      scr_exetior_special();
    }
    for (int key : pressed) IO_KeyUpCode(key);
    for (int key : held) IO_KeyUpCode(key);
    IO_StepInput();
  }
  // Returns a copy, so a list taken before Forget stays valid after it.
  static std::vector<std::string> Calls() { return Recorded().calls; }
  // Counts entries equal to the whole text, arguments included: "shake 10 0.2 0.01" and "shake 25
  // 1 0.2" are counted apart.
  static int Count(const std::string& call) {
    const auto& calls = Recorded().calls;
    return int(std::count(calls.begin(), calls.end(), call));
  }
  // The bytes of every message of that id sent so far.
  static std::vector<std::vector<int>> Sent(int id) {
    // The id is matched on the second byte only, and the size check keeps shorter messages from
    // being read past their end. Callers compare the full bytes, with the leading 0.
    std::vector<std::vector<int>> out;
    for (const auto& m : Recorded().messages)
      if (m.size() > 1 && m[1] == id) out.push_back(m);
    return out;
  }

  std::unique_ptr<ScriptDouble> m_sound, m_shake, m_effect;
};

// One press of the attack key from a prepared state. The ground, the down key and the cooldown
// decide between a dash, an air dash, a stomp and nothing.
TEST_F(ExetiorSpecialTest, TheAttackKeyDashesOnTheGroundAndInTheAirOrStartsTheStomp) {
  struct Case {
    const char* what;
    bool grounded;
    std::vector<int> held;
    double attackTimerBefore;
    bool zipline, controls;
    // Expected after the call.
    bool attacking, stomping;
    double attackTimer, xscale;
    const char* sound;  // null: none
  };
  // A dash's cooldown counts in its own call, so 60 reads 59 and 180 reads 179. The stomp's 240
  // stays whole because it does not count while the stomp runs. A timer of 1 refuses the key and
  // falls to 0, while -5 is as good as 0.
  const Case cases[] = {
      {"ground dash", true, {}, 0, false, true, true, false, 59, 1, "sound 85"},
      {"ground dash turning left", true, {kKeyLeft}, 0, false, true, true, false, 59, -1, "sound 85"},
      {"left wins over right", true, {kKeyLeft, kKeyRight}, 0, false, true, true, false, 59, -1, "sound 85"},
      {"air dash", false, {}, 0, false, true, true, false, 179, 1, "sound 85"},
      {"air dash turning right", false, {kKeyRight}, -5, false, true, true, false, 179, 1, "sound 85"},
      {"down in the air stomps", false, {kKeyDown}, 0, false, true, true, true, 240, 1, "sound 143"},
      {"down on the ground only dashes", true, {kKeyDown}, 0, false, true, true, false, 59, 1, "sound 85"},
      {"cooling down", true, {}, 1, false, true, false, false, 0, 1, nullptr},
      {"on a zipline", true, {}, 0, true, true, false, false, 0, 1, nullptr},
      {"controls off", false, {kKeyDown}, 0, false, false, false, false, 0, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Killer k(Standing());
    // Only the flag is changed; the exetior still stands on the floor. That is enough because Call
    // runs the ability without the movement that would set the flag again.
    k.isGrounded = c.grounded;
    k.yspd = 0;
    k.image_xscale = 1;
    // A frame other than 0, and the spin below, show whether the attack reset the animation or the
    // press was ignored.
    k.image_index = 3;
    k.isJumping = !c.grounded;
    k.isSpinning = true;
    k.attackTimer = c.attackTimerBefore;
    k.isZipline = c.zipline;
    game::global.playerControls = c.controls;
    Call({kKeyAttack}, c.held);
    EXPECT_EQ(bool(k.isAttacking), c.attacking);
    EXPECT_EQ(bool(k.isStomping), c.stomping);
    EXPECT_EQ(Num(k.attackTimer), c.attackTimer);
    EXPECT_EQ(Num(k.image_xscale), c.xscale);
    if (c.attacking) {
      EXPECT_EQ(Num(k.image_index), 0);
      EXPECT_FALSE(bool(k.isJumping));
      EXPECT_FALSE(bool(k.isSpinning));
    } else {
      EXPECT_EQ(Num(k.image_index), 3);
      EXPECT_TRUE(bool(k.isSpinning));
    }
    const std::vector<std::string> sounds = c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{};
    std::vector<std::string> got;
    // Keeps only entries that begin with "sound", since a stomp also logs its light shake in the
    // same call.
    for (const std::string& call : Calls())
      if (call.rfind("sound", 0) == 0) got.push_back(call);
    EXPECT_EQ(got, sounds);
    ClearScene();
  }
}

// On the ground the first call leaves 59 and the 58 calls of the loop bring it to 1. The next
// press still meets 1 and is refused while the timer drops to 0, so the press after it, the 60th
// call after the dash, works.
TEST_F(ExetiorSpecialTest, ADashCanBeRepeatedSixtyOrOneHundredEightyStepsLater) {
  for (bool grounded : {true, false}) {
    SCOPED_TRACE(grounded ? "ground" : "air");
    const game::Killer k(Standing());
    k.isGrounded = grounded;
    Call({kKeyAttack});
    const int wait = grounded ? 60 : 180;
    // The step in which the dash began counted already: it works again in
    // the wait-th step after it.
    for (int step = 1; step < wait - 1; ++step) Call();
    // The dash is ended by hand, so that isAttacking can only become true again through a new
    // press.
    k.isAttacking = false;
    Call({kKeyAttack});
    EXPECT_FALSE(bool(k.isAttacking)) << "one step early";
    Call({kKeyAttack});
    EXPECT_TRUE(bool(k.isAttacking));
    EXPECT_EQ(Count("sound 85"), 2);
    ClearScene();
  }
}

// The key only ends a jump here. The last row shows that it does not start one, and the third that
// it is ignored without control.
TEST_F(ExetiorSpecialTest, TheJumpKeyCutsARunningJumpShort) {
  struct Case {
    bool jumping, controls;
    std::vector<int> pressed;
    bool after;
  };
  const Case cases[] = {
      {true, true, {kKeyJump}, false},
      {true, true, {}, true},
      {true, false, {kKeyJump}, true},
      {false, true, {kKeyJump}, false},
  };
  const game::Killer k(Standing());
  for (const Case& c : cases) {
    k.isJumping = c.jumping;
    game::global.playerControls = c.controls;
    Call(c.pressed);
    EXPECT_EQ(bool(k.isJumping), c.after) << c.jumping << c.controls << c.pressed.size();
  }
}

// Uses whole steps, so the ability sets the fall speed, the movement applies it, and the collision
// pass finds the floor.
TEST_F(ExetiorSpecialTest, TheStompFallsShakingLightlyAndReportsItsLandingOnce) {
  const game::Killer k(Standing());
  // In the air above the floor, down held with the attack key.
  k.x = 600;
  k.y = kStanding - 100;
  k.isGrounded = false;
  k.xspd = 5;
  // With no after-images running, the positive value checked during the fall must come from the
  // stomp.
  k.effectTime = 0;
  Hold(kKeyDown);
  Tap(kKeyAttack);
  Step(1);
  Release(kKeyDown);
  EXPECT_TRUE(bool(k.isStomping));
  EXPECT_FALSE(bool(k.canMove));
  EXPECT_EQ(Count("sound 143"), 1);
  int falling = 0;
  double lastY = Num(k.y);
  // At 12 px or more a step the 100 px are covered in at most nine steps, so the limit of 30 is
  // reached only if the exetior fails to land.
  while (!bool(k.isGrounded) && falling < 30) {
    // The fall: no horizontal speed, at least 12 px a step (the ability's 12,
    // then the movement's gravity), never held to 2.5.
    EXPECT_EQ(Num(k.xspd), 0);
    EXPECT_GE(Num(k.yspd), 12);
    // On the first pass lastY is still the current y, so the difference would be 0; the comparison
    // makes sense from the second pass on.
    if (falling > 0) {
      EXPECT_GE(Num(k.y) - lastY, 12);
    }
    lastY = Num(k.y);
    EXPECT_TRUE(bool(k.isAttacking));
    EXPECT_EQ(Num(k.attackTimer), 240);
    EXPECT_GT(Num(k.effectTime), 0);
    EXPECT_TRUE(Sent(84).empty());
    Step(1);
    ++falling;
  }
  ASSERT_TRUE(bool(k.isGrounded)) << "never landed";
  // One light shake in every falling step, the stomp's first included.
  EXPECT_EQ(Count("shake 10 0.2 0.01"), falling + 1);
  EXPECT_EQ(Count("shake 25 1 0.2"), 0);
  // The landing step (the collision pass lands it after the ability's call):
  // the next call reports it, with the strong shake.
  Forget();
  // Five steps on the floor must give five strong shakes but a single message and a single landing
  // sound.
  Step(5);
  const std::vector<std::vector<int>> landed = Sent(84);
  ASSERT_EQ(landed.size(), 1u) << "once, however long it stays landed";
  // f32 x, f32 y where the exetior stands.
  const float x = float(Num(k.x)), y = float(Num(k.y));
  std::vector<int> expected = {0, 84};
  for (float f : {x, y}) {
    uint8_t b[4];
    // Copies the float's bytes in the order of the machine's memory, giving a message of ten
    // bytes: two for the id and four for each coordinate.
    std::memcpy(b, &f, 4);
    expected.insert(expected.end(), b, b + 4);
  }
  EXPECT_EQ(landed[0], expected);
  EXPECT_EQ(Num(k.y), kStanding);
  EXPECT_EQ(Count("sound 144"), 1);
  EXPECT_EQ(Count("shake 25 1 0.2"), 5);
  EXPECT_EQ(Count("shake 10 0.2 0.01"), 0);
  EXPECT_TRUE(bool(k.isStomping));
  EXPECT_FALSE(bool(k.canMove));
  EXPECT_FALSE(bool(k.isAttacking));
  EXPECT_EQ(Num(k.xspd), 0);
  EXPECT_EQ(Num(k.yspd), 0);
  EXPECT_EQ(Num(k.attackTimer), 240);
  // The landing animation ends the stomp (the pre-draw): 240 steps on, the
  // attack key works again.
  k.isStomping = false;
  k.canMove = true;
  // The cooldown starts to count only now. These 239 calls take 240 down to 1, the next press is
  // refused while it reaches 0, and the one after it attacks.
  for (int step = 1; step < 240; ++step) Call();
  Call({kKeyAttack});
  EXPECT_FALSE(bool(k.isAttacking));
  Call({kKeyAttack});
  EXPECT_TRUE(bool(k.isAttacking));
}

// Any one of these states must cancel the stomp both in the air and on the ground, give movement
// back and set the full cooldown, before the rest of the ability runs.
TEST_F(ExetiorSpecialTest, AStompEndsAtOnceOnAZiplineHurtStunnedOrWhenTheMatchIsOver) {
  struct Case {
    const char* what;
    const char* variable;
    Value value;
  };
  const Case cases[] = {
      {"zipline", "isZipline", true}, {"hurt", "isHurt", true}, {"stunned", "shockedTimer", 1},
      {"won", "won", true},           {"lost", "lost", true},
  };
  for (bool grounded : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (grounded ? " landed" : " falling"));
      const game::Killer k(Standing());
      k.isGrounded = grounded;
      k.isStomping = true;
      k.isAttacking = true;
      k.justLanded = false;
      k.canMove = false;
      k.x = 501;  // no dust
      // Speeds that neither the fall (0 and 12) nor the landing (0 and 0) would leave in place, so
      // finding 3 and -1 again shows that the call returned early.
      k.xspd = 3;
      k.yspd = -1;
      {
        kwl::Frame frame("test", player(), player());
        // Sets the field by its name at run time, which lets the table hold a flag in one row and
        // a timer in another.
        kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(player()->i_id)), c.variable, c.value);
      }
      Call();
      EXPECT_FALSE(bool(k.isStomping));
      EXPECT_FALSE(bool(k.isAttacking));
      EXPECT_TRUE(bool(k.canMove));
      // The cancelling call sets 240 and does not count it down, unlike a dash, which reads one
      // less after its first call.
      EXPECT_EQ(Num(k.attackTimer), 240);
      // The call ends there: no fall, no shake, no landing.
      EXPECT_EQ(Num(k.xspd), 3);
      EXPECT_EQ(Num(k.yspd), -1);
      // The text after the check is evaluated only when the check fails, so front() is not reached
      // on an empty list.
      EXPECT_TRUE(Calls().empty()) << Calls().front();
      ClearScene();
    }
  }
}

// An effectTime of 0 or below is set to 6, while a running 3 is left alone, so a long fall does
// not restart the after-images in each step.
TEST_F(ExetiorSpecialTest, TheFallingStompDropsStraightAndStartsTheAfterImagesOnlyWhenNoneRun) {
  struct Case {
    double before, after;
  };
  const Case cases[] = {{0, 6}, {-2, 6}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const game::Killer k(Standing());
    k.isGrounded = false;
    k.isStomping = true;
    k.effectTime = c.before;
    // Starting speeds other than 0 and 12 show that the ability overwrites both.
    k.xspd = 4;
    k.yspd = 5;
    Call();
    EXPECT_EQ(Num(k.effectTime), c.after);
    // Straight down at 12 px a step, held by the ability.
    EXPECT_EQ(Num(k.xspd), 0);
    EXPECT_EQ(Num(k.yspd), 12);
    EXPECT_FALSE(bool(k.canMove));
    EXPECT_TRUE(bool(k.isAttacking));
    EXPECT_EQ(Calls(), std::vector<std::string>{"shake 10 0.2 0.01"});
    ClearScene();
  }
}

// The dust rule and the fall limit apply to an attack that is already running, so no key is
// pressed here.
TEST_F(ExetiorSpecialTest, AnAttackOnTheGroundRaisesDustAndEveryAttackFallsSlowly) {
  struct Case {
    const char* what;
    bool attacking, grounded;
    double x, xspd, xscale, yspd;
    const char* effect;  // null: none
    double yspdAfter;
  };
  // Only the test for a multiple of 4 floors x; the dust keeps the fraction. At 500.7 facing left
  // the floor is 500 and the dust stands at 508.7. The rows about falling use x = 501 to keep dust
  // out of the record. In the air 9 is cut to 2.5, on the ground 3 becomes 0.
  const Case cases[] = {
      {"dust behind, facing right", true, true, 500, 4, 1, 0,
       "effect 492 402 228 undefined undefined undefined undefined undefined", 0},
      {"dust behind, facing left", true, true, 500.7, -4, -1, 0,
       "effect 508.7 402 228 undefined undefined undefined undefined undefined", 0},
      {"every fourth pixel only", true, true, 501, 4, 1, 0, nullptr, 0},
      {"standing still", true, true, 500, 0, 1, 0, nullptr, 0},
      {"not attacking", false, true, 500, 4, 1, 0, nullptr, 0},
      {"falling on the ground stops", true, true, 501, 4, 1, 3, nullptr, 0},
      {"falling in the air is held to 2.5", true, false, 501, 4, 1, 9, nullptr, 2.5},
      {"rising is left alone", true, false, 501, 4, 1, -6, nullptr, -6},
      {"not attacking falls freely", false, false, 501, 4, 1, 9, nullptr, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Killer k(Standing());
    k.isAttacking = c.attacking;
    k.isGrounded = c.grounded;
    k.x = c.x;
    k.y = kStanding;
    k.xspd = c.xspd;
    k.image_xscale = c.xscale;
    k.yspd = c.yspd;
    Call();
    std::vector<std::string> effects;
    for (const std::string& call : Calls())
      if (call.rfind("effect", 0) == 0) effects.push_back(call);
    EXPECT_EQ(effects, c.effect ? std::vector<std::string>{c.effect} : std::vector<std::string>{});
    EXPECT_EQ(Num(k.yspd), c.yspdAfter);
    ClearScene();
  }
}

// A summon needs control, a finished cooldown and a black ring no nearer than 100 px. Only the
// nearness of a ring clears canSpawnRings; the other refusals leave it true.
TEST_F(ExetiorSpecialTest, TheSummonAsksForRingsUnlessABlackRingIsNearOrItCoolsDown) {
  // Where the black ring's box stands `distance` px to the right of exetior's.
  Standing();
  CInstance* ring = Instance_CreateDepth(kBlackRing, 0, nullptr, nullptr, 800, float(kStanding));
  double gap;
  {
    kwl::Frame frame("test", player(), player());
    // The engine measures between collision boxes, not origins, so the offset is measured here and
    // not assumed.
    gap = kwl::Call(kwl::kFn<"distance_to_object">, kwl::ObjectRef(kBlackRing)).num().real();
  }
  // Overlapping boxes give a distance of 0 however deep they overlap, which would make the offset
  // below wrong.
  ASSERT_GT(gap, 0);
  Instance_Destroy(ring);
  ClearScene();
  // The x at which the ring's box just touches exetior's. Were the gap 270, this would be 530, and
  // the ring for the 100 px case would be created at 630.
  const double atDistance0 = 800 - gap;

  struct Case {
    const char* what;
    double ringDistance;  // < 0: no black ring
    double bringTimer;
    bool controls;
    bool summoned, canSpawn;
  };
  // The limit itself is allowed: 100 px summons and 99 px does not.
  const Case cases[] = {
      {"no black ring", -1, 0, true, true, true},
      {"a black ring far away", 400, 0, true, true, true},
      {"exactly 100 px", 100, 0, true, true, true},
      {"99 px", 99, 0, true, false, false},
      {"touching", 0, 0, true, false, false},
      {"cooling down", -1, 1, true, false, true},
      {"controls off", -1, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Killer k(Standing());
    if (c.ringDistance >= 0) {
      Instance_CreateDepth(kBlackRing, 0, nullptr, nullptr, float(atDistance0 + c.ringDistance), float(kStanding));
    }
    k.bringTimer = c.bringTimer;
    game::global.playerControls = c.controls;
    const Indicator indicator(FirstOf(kIndicator));
    // Starts from 0 so that 420 can only have been written by this call, and a refused summon
    // shows as 0.
    indicator.showTimer = 0;
    Call({kKeySpecial});
    EXPECT_EQ(bool(k.canSpawnRings), c.canSpawn);
    if (c.summoned) {
      const std::vector<std::vector<int>> sent = Sent(85);
      ASSERT_EQ(sent.size(), 1u);
      std::vector<int> expected = {0, 85};
      // The position sent lies 15 px left of and above the exetior, so its x is 485 here, each
      // coordinate as a 16-bit number.
      for (const std::vector<int>& v : {U16(500 - 15), U16(int(kStanding) - 15)}) {
        expected.insert(expected.end(), v.begin(), v.end());
      }
      EXPECT_EQ(sent[0], expected);
      EXPECT_EQ(Num(indicator.showTimer), 420);
      // The cooldown's own step counted already.
      EXPECT_EQ(Num(k.bringTimer), 2519);
      // One extra line, then the summon.
      const std::vector<std::string> calls = Calls();
      ASSERT_EQ(calls.size(), 3u);
      EXPECT_EQ(calls[0], "message 85");
      // The extra line is drawn from four sounds, so any of them is accepted; its place between
      // the message and the summon sound is fixed.
      EXPECT_TRUE(calls[1] == "sound 138" || calls[1] == "sound 139" || calls[1] == "sound 140" ||
                  calls[1] == "sound 141")
          << calls[1];
      EXPECT_EQ(calls[2], "sound 57");
    } else {
      EXPECT_TRUE(Calls().empty()) << Calls().front();
      EXPECT_EQ(Num(indicator.showTimer), 0);
      // A refused call still counts the cooldown but stops at 0: 1 becomes 0 and 0 stays 0.
      EXPECT_EQ(Num(k.bringTimer), std::max(0.0, c.bringTimer - 1));
    }
    ClearScene();
  }
}

TEST_F(ExetiorSpecialTest, ThePointerExetiorMakesStartsHiddenAndPointingAtNobody) {
  Standing();
  CInstance* pointer = FirstOf(kIndicator);
  ASSERT_NE(pointer, nullptr);
  const Indicator i(pointer);
  EXPECT_EQ(Num(i.showTimer), 0);
  // -4 is GameMaker's value for no instance.
  EXPECT_EQ(Num(i.target), -4);
  EXPECT_EQ(Num(i.depth), -200);
  // 0.7 has no exact binary form, and a 32-bit float differs from the double by about 1e-8, so
  // equality would be too strict.
  EXPECT_NEAR(Num(i.image_alpha), 0.7, 1e-6);
  EXPECT_FALSE(bool(i.redRings));
  EXPECT_FALSE(bool(i.spring));
  EXPECT_EQ(Num(i.sprX), 0);
  EXPECT_EQ(Num(i.sprY), 0);
}

TEST_F(ExetiorSpecialTest, TheSummonComesBack2520StepsLaterAndGoesOnWithoutIndicators) {
  const game::Killer k(Standing());
  // Every pointer gets the timer; without any the summon still goes on.
  Instance_CreateDepth(kIndicator, 0, nullptr, nullptr, 0, 0);
  std::vector<CInstance*> indicators;
  // Walks the room's active instances to find both pointers, the one made with the exetior and the
  // one created above.
  for (CInstance* i = g_RunRoom->active.head; i != nullptr; i = i->i_roomnext)
    if (i->i_objindex == kIndicator) indicators.push_back(i);
  ASSERT_EQ(indicators.size(), 2u);
  Call({kKeySpecial});
  EXPECT_EQ(Num(k.bringTimer), 2519);
  for (CInstance* i : indicators) EXPECT_EQ(Num(Indicator(i).showTimer), 420);
  // From here on the ability runs without a pointer, and the second summon below must still be
  // sent.
  for (CInstance* i : indicators) Instance_Destroy(i);
  // 2518 calls take the timer from 2519 to 1. The next press is refused and brings it to 0, so the
  // one after it summons again.
  for (int step = 1; step < 2519; ++step) Call();
  Call({kKeySpecial});
  EXPECT_EQ(Sent(85).size(), 1u) << "one step early";
  Call({kKeySpecial});
  EXPECT_EQ(Sent(85).size(), 2u);
  EXPECT_EQ(Count("sound 57"), 2);
}

TEST_F(ExetiorSpecialTest, WhileAKillerVoiceLinePlaysTheSummonPlaysNoExtraLine) {
  constexpr int32_t kVoice = 131;
  const game::Killer k(Standing());
  // The networked sounds: 46 entries that are not voice lines, then one.
  Value table = kwl::Call(kwl::kFn<"@@NewKwLArray@@">);
  // Fills indexes 0 to 45 with one sound and puts a different one at 46, so which sound is playing
  // tells the two ranges apart.
  for (int32_t i = 0; i < 46; ++i) kwl::array_set(table, i, kwl::SoundRef(kVoice));
  kwl::array_set(table, 46, kwl::SoundRef(kVoice + 1));
  game::match.net_snds = table;
  // A sound before index 46 does not count.
  kwl::audio_play_sound(kwl::SoundRef(kVoice), 0, true);
  Call({kKeySpecial});
  EXPECT_EQ(Calls().size(), 3u);
  // Ends the cooldown the first summon started, as the second press would otherwise be refused.
  k.bringTimer = 0;
  Forget();
  kwl::audio_play_sound(kwl::SoundRef(kVoice + 1), 0, true);
  Call({kKeySpecial});
  EXPECT_EQ(Calls(), (std::vector<std::string>{"message 85", "sound 57"}));
  // Both sounds loop and would otherwise go on playing after this test.
  kwl::Call(kwl::kFn<"audio_stop_all">);
}

}  // namespace
