// Survivor 1's ability: flight (take-off, flaps, the clock and its sound, the
// 420 grounded steps before the next flight) and the charged shot (start,
// charge levels, the request sent for the projectile, recoil, cancels and the
// cooldown), with the red ring's and the hiding spot's holds.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/input/input_state.h"
#include "runtime/script/exception.h"

namespace {

using namespace gametest;
using kwl::Value;

// Drives the ability script one step at a time and compares the fields, sounds, camera shakes and
// messages it leaves. A test takes a survivor from Fresh, sets the fields that matter and calls
// Special; the last test goes through the survivor's own step instead. Two clocks carry state
// between calls: flyTimer runs from 160 to 0 in flight, then to -420 on the ground, where the next
// flight is ready, and attackTimer runs down to 0, where a new charge may start.
constexpr int kKeyA = 90, kKeyB = 88;

std::vector<int> s_sounds;
std::vector<std::vector<double>> s_shakes;

RValue* RecordSound(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc > 0) s_sounds.push_back(RValue_ToInt32(args[0]));
  return result;
}
RValue* RecordShake(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::vector<double> call;
  for (int k = 0; k < argc; ++k) call.push_back(RValue_ToReal(args[k]));
  s_shakes.push_back(call);
  return result;
}

std::vector<std::vector<int>> TailsSpecialSent(int id) {
  std::vector<std::vector<int>> out;
  // Position 1 of a message holds its id; the size check keeps a shorter message from being read
  // past its end.
  for (const auto& m : Recorded().messages)
    if (m.size() > 1 && m[1] == id) out.push_back(m);
  return out;
}

// Message 81 as the ability sends it for a survivor at (500, 382).
std::vector<int> Shot(int dir, int strength, bool exe, int level) {
  // The position takes two bytes per axis, low byte first: 244 + 1 * 256 = 500 and 126 + 1 * 256 =
  // 382. The mask turns a direction of -1 into 255. The strength slot carries the damage instead
  // when exe is true.
  return {0, 81, 244, 1, 126, 1, dir & 0xFF, strength, exe ? 1 : 0, level};
}

class TailsSpecialTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_sounds = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordSound);
    m_shake = std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordShake);
    Fresh();
  }
  void TearDown() override {
    m_shake.reset();
    m_sounds.reset();
    SceneTest::TearDown();
  }

  // A new survivor at (500, 382), as its Create event leaves it, standing; no
  // sound, shake or message yet.
  CInstance* Fresh() {
    // Table rows call Fresh in turn, so the earlier survivor has to go first. The records are
    // emptied after the spawn, so they start with the ability's own output.
    ClearScene();
    game::global.playerControls = true;
    CInstance* i = Spawn(kTails, 500, kStanding);
    game::Survivor(i).isGrounded = true;
    s_sounds.clear();
    s_shakes.clear();
    Recorded() = NetRecord();
    return i;
  }

  // One call of the ability as the survivor's step makes it: `held` keys down
  // since an earlier step, `pressed` keys going down in this one.
  void Special(std::initializer_list<int> pressed = {}, std::initializer_list<int> held = {}) {
    // The two input steps tell the lists apart: by the second, held keys are already down and no
    // longer count as pressed, while the pressed ones go down just then.
    for (int k : held) IO_KeyDownCode(k);
    IO_StepInput();
    for (int k : pressed) IO_KeyDownCode(k);
    IO_StepInput();
    try {
      kwl::Frame frame("test", player(), player());
      kwl::Script("kwl_Script_scr_tails_special")();
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in the ability";
    }
    // Released with an input step of its own, so the same key counts as a new press in the next
    // call.
    for (int k : held) IO_KeyUpCode(k);
    for (int k : pressed) IO_KeyUpCode(k);
    IO_StepInput();
  }

  std::unique_ptr<ScriptDouble> m_sounds, m_shake;
};

TEST_F(TailsSpecialTest, FlightTakesOffFlapsAndEnds) {
  struct Case {
    const char* what;
    std::function<void(const game::Survivor&)> set;
    bool press;
    bool flying;
    // Values after a single call. A take-off sets the clock to 160 and the same step leaves 159; a
    // flap sets flyGrv to -1 and gravity adds 0.035, hence -0.965.
    double flyTimer, flyGrv, yspd;
    std::vector<int> sounds;
  };
  auto air = [](const game::Survivor& s) { s.isGrounded = false; };
  // Gravity is compared with 2 before the addition, so 1.99 ends at 2.025 while 2 stays. The sound
  // goes by the clock before it counts: 36 is a multiple of 18, and 35 is left. Landing puts the
  // clock to 0 and cools one step in the same call, giving -1. Hiding holds a ready flight back by
  // 120 steps (-420 + 120 = -300), the red ring by 2.
  const Case cases[] = {
      // The take-off applies the first flap and one step of flight gravity.
      {"take-off", air, true, true, 159, -0.965, -0.965, {201}},
      {"not ready one step early", [](auto& s) { s.isGrounded = false; s.flyTimer = -419; }, true, false, -419, 0, 0, {}},
      {"no take-off on the ground", [](auto&) {}, true, false, -420, 0, 0, {}},
      {"no take-off without controls", [](auto& s) { s.isGrounded = false; game::global.playerControls = false; },
       true, false, -420, 0, 0, {}},
      {"no take-off while recoiling", [](auto& s) { s.isGrounded = false; s.attackAfter = 3; s.recoil = 0; },
       true, false, -420, 0, 0, {}},
      {"a flap", [](auto& s) { s.isGrounded = false; s.isFlying = true; s.flyTimer = 100; s.flyGrv = 1.5; s.yspd = 1.5; },
       true, true, 99, -0.965, -0.965, {}},
      {"gravity grows up to 2", [](auto& s) { s.isGrounded = false; s.isFlying = true; s.flyTimer = 100; s.flyGrv = 1.99; },
       false, true, 99, 2.025, 2.025, {}},
      {"no more gravity at 2", [](auto& s) { s.isGrounded = false; s.isFlying = true; s.flyTimer = 100; s.flyGrv = 2; },
       false, true, 99, 2, 2, {}},
      // The press ends the flight before its gravity step.
      {"a press at 0 ends the flight", [](auto& s) { s.isGrounded = false; s.isFlying = true; s.flyTimer = 0; s.flyGrv = 1; },
       true, false, 0, 1, 0, {}},
      {"the clock ends it", [](auto& s) { s.isGrounded = false; s.isFlying = true; s.flyTimer = 0; s.flyGrv = 1; },
       false, false, 0, 1.035, 1.035, {}},
      {"the sound every 18 steps", [](auto& s) { s.isGrounded = false; s.isFlying = true; s.flyTimer = 36; s.flyGrv = 1; },
       false, true, 35, 1.035, 1.035, {201}},
      // Landing ends a flight and starts the 420 grounded steps.
      {"landing", [](auto& s) { s.isFlying = true; s.flyTimer = 50; s.flyGrv = 1; s.yspd = 0; },
       false, false, -1, 1.035, 1.035, {}},
      {"red ring", [](auto& s) { s.isGrounded = false; s.redRingTimer = 5; }, true, false, -418, 0, 0, {}},
      {"hiding", [](auto& s) { s.isGrounded = false; s.isHiding = true; }, true, false, -300, 0, 0, {}},
      {"cooling on the ground", [](auto& s) { s.flyTimer = -100; }, false, false, -101, 0, 0, {}},
      {"cooling waits in the air", [](auto& s) { s.isGrounded = false; s.flyTimer = -100; }, true, false, -100, 0, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(Fresh());
    k.set(s);
    Special(k.press ? std::initializer_list<int>{kKeyA} : std::initializer_list<int>{});
    EXPECT_EQ(bool(s.isFlying), k.flying);
    EXPECT_NEAR(Num(s.flyTimer), k.flyTimer, 1e-9);
    EXPECT_NEAR(Num(s.flyGrv), k.flyGrv, 1e-9);
    EXPECT_NEAR(Num(s.yspd), k.yspd, 1e-9);
    EXPECT_EQ(s_sounds, k.sounds);
    game::global.playerControls = true;
  }
}

TEST_F(TailsSpecialTest, AFullFlightSoundsNineTimesAndComesBackAfter420GroundedSteps) {
  const game::Survivor s(Fresh());
  s.isGrounded = false;
  Special({kKeyA});
  // More than the 160 steps a flight lasts. The take-off sounds once, then the clock at 144, 126
  // and so on down to 18: 1 + 8 = 9. At 0 the clock waits, as it cools on the ground and not in
  // the air.
  for (int step = 0; step < 200; ++step) Special();
  EXPECT_FALSE(s.isFlying);
  EXPECT_EQ(s_sounds, std::vector<int>(9, 201));
  EXPECT_NEAR(Num(s.flyTimer), 0, 1e-9);
  s.isGrounded = true;
  // 0 - 419 = -419, one short of -420. The refused press in the air does not move the clock, so a
  // single grounded step completes the wait.
  for (int step = 0; step < 419; ++step) Special();
  s.isGrounded = false;
  Special({kKeyA});
  EXPECT_FALSE(s.isFlying) << "one grounded step short";
  s.isGrounded = true;
  Special();
  s.isGrounded = false;
  Special({kKeyA});
  EXPECT_TRUE(s.isFlying);
}

TEST_F(TailsSpecialTest, AChargeStartsOnlyWhenReady) {
  struct Case {
    const char* what;
    std::function<void(const game::Survivor&)> set;
    // The starting step already counts: the charge reads 2, and the timer has lost 1 of its 1380,
    // or of 720 in the exe form. Hiding holds the timer at 120, which leaves 119. A timer of 1
    // reaches 0 in this call, yet the press is refused, because readiness is judged before the
    // count.
    double attackCharge, attackTimer;
    bool canMove;
    std::vector<int> sounds;
    size_t starts;  // messages 83
  };
  const Case cases[] = {
      {"ready", [](auto&) {}, 2, 1379, false, {200}, 1},
      {"the exe form", [](auto& s) { s.revivalTimes = 2; }, 2, 719, false, {200}, 1},
      {"cooling down", [](auto& s) { s.attackTimer = 1; }, 0, 0, true, {}, 0},
      {"no controls", [](auto&) { game::global.playerControls = false; }, 0, 0, true, {}, 0},
      {"red ring", [](auto& s) { s.redRingTimer = 1; }, 0, 1, true, {}, 0},
      {"hiding", [](auto& s) { s.isHiding = true; }, 0, 119, true, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(Fresh());
    s.xspd = 3;
    s.gspd = 3;
    k.set(s);
    Special({kKeyB});
    EXPECT_NEAR(Num(s.attackCharge), k.attackCharge, 1e-9);
    EXPECT_NEAR(Num(s.attackTimer), k.attackTimer, 1e-9);
    EXPECT_EQ(bool(s.canMove), k.canMove);
    EXPECT_EQ(s_sounds, k.sounds);
    EXPECT_EQ(TailsSpecialSent(83), std::vector<std::vector<int>>(k.starts, std::vector<int>{0, 83}));
    if (k.starts > 0) {
      EXPECT_EQ(Num(s.xspd), 0);
    }
    EXPECT_TRUE(TailsSpecialSent(81).empty());
    game::global.playerControls = true;
  }
}

TEST_F(TailsSpecialTest, TheReleaseFiresByTheChargeLevel) {
  // attackCharge at the release: level, stun strength, exe damage, recoil.
  struct Case {
    // Strength is charge / 42 rounded down, plus 1: 83 gives 2 and 84 gives 3. Above level 1 the
    // level rises three counts later, at 45, 87, 129 and 171. Damage and recoil grow at strengths
    // 3 and 4, then stay.
    int charge, level, strength, damage, recoilSteps, recoilSpeed;
  };
  const Case cases[] = {
      {2, 0, 1, 20, 24, 2},    {41, 1, 1, 20, 24, 2},   {42, 1, 2, 20, 24, 2},   {45, 2, 2, 20, 24, 2},
      {83, 2, 2, 20, 24, 2},   {84, 2, 3, 40, 30, 4},   {87, 3, 3, 40, 30, 4},   {125, 3, 3, 40, 30, 4},
      {126, 3, 4, 60, 36, 6},  {128, 3, 4, 60, 36, 6},  {129, 4, 4, 60, 36, 6},  {168, 4, 5, 60, 36, 6},
      {171, 5, 5, 60, 36, 6},  {209, 5, 5, 60, 36, 6},  {210, 5, 6, 60, 36, 6},
  };
  for (bool exe : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(exe ? "exe form, " : "") + "charge " + std::to_string(k.charge));
      const game::Survivor s(Fresh());
      if (exe) s.revivalTimes = 2;
      // The call counts one more step of charge before it fires, so the field starts one below the
      // value under test.
      s.attackCharge = k.charge - 1;
      s.attackTimer = 5;
      s.image_xscale = 1;
      Special();  // the attack key is up
      EXPECT_EQ(TailsSpecialSent(81), std::vector<std::vector<int>>{Shot(1, exe ? k.damage : k.strength, exe, k.level)});
      EXPECT_EQ(s_shakes, (std::vector<std::vector<double>>{{25, 1.2, 0.1}}));
      EXPECT_EQ(s_sounds, std::vector<int>{203});
      // The first recoil step runs in the release step.
      EXPECT_NEAR(Num(s.attackAfter), k.recoilSteps - 1, 1e-9);
      EXPECT_NEAR(Num(s.xspd), -k.recoilSpeed, 1e-9);
      EXPECT_NEAR(Num(s.gspd), -k.recoilSpeed, 1e-9);
      EXPECT_NEAR(Num(s.attackTimer), exe ? 719 : 1379, 1e-9);
      EXPECT_EQ(Num(s.attackCharge), 0);
      EXPECT_TRUE(s.canMove);
      EXPECT_FALSE(s.canSpin);
    }
  }
}

TEST_F(TailsSpecialTest, EveryWayOutOfTheChargeFires) {
  struct Case {
    const char* what;
    std::function<void(const game::Survivor&)> set;
    bool held;  // the attack key
    // These differ when the survivor is hurt, dead, shocked or on a zipline: the shot goes out,
    // but no recoil starts. In the longest charge the call turns 209 into 210, which fires with
    // the key still down.
    bool fired, recoil;
  };
  const Case cases[] = {
      {"held", [](auto&) {}, true, false, false},
      {"released", [](auto&) {}, false, true, true},
      {"the longest charge", [](auto& s) { s.attackCharge = 209; }, true, true, true},
      {"controls taken", [](auto&) { game::global.playerControls = false; }, true, true, true},
      {"hurt", [](auto& s) { s.isHurt = true; }, true, true, false},
      {"dead", [](auto& s) { s.isDead = true; }, true, true, false},
      {"shocked", [](auto& s) { s.shockedTimer = 3; }, true, true, false},
      {"on a zipline", [](auto& s) { s.isZipline = true; }, true, true, false},
      // Down without the hurt flag but the key still held: the charge is
      // dropped without a shot.
      {"no health left", [](auto& s) { s.hp = 0; }, true, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(Fresh());
    s.attackCharge = 10;
    s.attackTimer = 1380;
    k.set(s);
    if (k.held) {
      Special({}, {kKeyB});
    } else {
      Special();
    }
    EXPECT_EQ(TailsSpecialSent(81).size(), k.fired ? 1u : 0u);
    EXPECT_EQ(Num(s.attackAfter) > 0, k.recoil);
    // Held in place only while the charge goes on.
    EXPECT_EQ(bool(s.canMove), k.fired || Num(s.attackCharge) == 0);
    game::global.playerControls = true;
  }
}

TEST_F(TailsSpecialTest, ChargingFacesTheHeldKeyAndStopsTheSurvivor) {
  struct Case {
    std::vector<int> keys;
    double before, after;
  };
  // With both keys down left wins; with neither the facing stays as it was.
  const Case cases[] = {{{kKeyLeft}, 1, -1}, {{kKeyRight}, -1, 1}, {{kKeyLeft, kKeyRight}, 1, -1}, {{}, -1, -1}};
  for (const Case& k : cases) {
    const game::Survivor s(Fresh());
    s.isGrounded = false;
    s.isFlying = true;
    s.flyTimer = 80;
    s.flyGrv = -1;
    s.attackCharge = 10;
    s.image_xscale = k.before;
    s.xspd = 4;
    std::vector<int> held(k.keys);
    held.push_back(kKeyB);
    // Special takes an initializer list, which a vector cannot become, so the keys go down here;
    // its two input steps make them held keys before the ability runs.
    for (int key : held) IO_KeyDownCode(key);
    Special();
    for (int key : held) IO_KeyUpCode(key);
    IO_StepInput();
    EXPECT_EQ(Num(s.image_xscale), k.after);
    EXPECT_EQ(Num(s.attackKDir), k.after);
    EXPECT_FALSE(s.isFlying);
    EXPECT_EQ(Num(s.xspd), 0);
    // The flight's own step ran first; the charge leaves the vertical speed.
    EXPECT_NEAR(Num(s.yspd), -0.965, 1e-9);
    EXPECT_TRUE(TailsSpecialSent(81).empty());
  }
}

TEST_F(TailsSpecialTest, TheRecoilDecaysAndTheCooldownRunsOut) {
  const game::Survivor s(Fresh());
  // The release call makes this 150, which is strength 4: 36 recoil steps, starting at speed 6.
  s.attackCharge = 149;
  s.attackTimer = 1380;
  s.image_xscale = 1;
  Special();
  EXPECT_NEAR(Num(s.xspd), -6, 1e-9);
  // With the release call this makes 36 steps and brings attackAfter to 0; canSpin returns one
  // call later.
  for (int step = 1; step < 36; ++step) Special();
  EXPECT_EQ(Num(s.attackAfter), 0);
  EXPECT_NEAR(Num(s.recoil), -0.9375, 1e-9);
  EXPECT_FALSE(s.canSpin);
  Special();
  EXPECT_TRUE(s.canSpin);
  EXPECT_NEAR(Num(s.recoil), -0.9375, 1e-9) << "kept until the next shot";
  // 1380 steps after the release the attack key starts a new charge.
  const double left = Num(s.attackTimer);
  EXPECT_NEAR(left, 1380 - 37, 1e-9);
  // The 37 calls so far leave 1343, and 1342 more leave 1. The first press meets that 1 and is
  // refused while it runs to 0; the second starts the charge.
  for (int step = 0; step < left - 1; ++step) Special();
  Recorded() = NetRecord();
  Special({kKeyB});
  EXPECT_TRUE(TailsSpecialSent(83).empty()) << "one step early";
  Special({kKeyB});
  EXPECT_EQ(TailsSpecialSent(83).size(), 1u);
}

TEST_F(TailsSpecialTest, ACancelledRecoilLeavesTheJumpKeyWorking) {
  const game::Survivor s(Fresh());
  s.attackAfter = 20;
  s.recoil = -4;
  s.isGrounded = false;
  s.shockedTimer = 5;
  Special();
  // A cancel leaves -1, where a recoil that ran out leaves 0. The take-off below proves that -1
  // does not count as recoiling.
  EXPECT_EQ(Num(s.attackAfter), -1);
  EXPECT_TRUE(s.canMove);
  s.shockedTimer = 0;
  Special({kKeyA});
  EXPECT_TRUE(s.isFlying);
}

TEST_F(TailsSpecialTest, JumpAndAttackTogetherTakeOffAndTheChargeEndsTheFlight) {
  const game::Survivor s(Fresh());
  s.isGrounded = false;
  // The flight part runs before the charge: sound 201 comes first, and the clock has already gone
  // from 160 to 159 when the charge clears isFlying.
  Special({kKeyA, kKeyB});
  EXPECT_FALSE(s.isFlying) << "the charge ends the flight at once";
  EXPECT_NEAR(Num(s.flyTimer), 159, 1e-9);
  EXPECT_NEAR(Num(s.attackCharge), 2, 1e-9);
  EXPECT_EQ(s_sounds, (std::vector<int>{201, 200}));
  EXPECT_EQ(TailsSpecialSent(83).size(), 1u);
  // The flight's sound still follows its clock while the charge holds the
  // survivor in the air: at 144, 16 steps after the take-off.
  s_sounds.clear();
  // 15 calls take the clock from 159 to 144 without meeting a multiple of 18; the sixteenth finds
  // 144 before counting on, and sounds.
  for (int step = 0; step < 15; ++step) Special({}, {kKeyB});
  EXPECT_TRUE(s_sounds.empty());
  Special({}, {kKeyB});
  EXPECT_EQ(s_sounds, std::vector<int>{201});
  EXPECT_FALSE(s.isFlying);
}

// The survivor's own step runs the ability: while it can move through the
// movement, while it charges directly.
TEST_F(TailsSpecialTest, TheSurvivorsStepRunsTheAbility) {
  ClearScene();
  const game::Survivor s(StandOnFloor(kTails, 500));
  Recorded() = NetRecord();
  Tap(kKeyB);
  Step(1);
  EXPECT_EQ(TailsSpecialSent(83).size(), 1u);
  EXPECT_FALSE(s.canMove);
  Step(3);  // the key is up: the shot fires from the charging step
  // An ASSERT, since the next line reads the first message and must not run without one. Index 7
  // is the strength slot, as in Shot.
  ASSERT_EQ(TailsSpecialSent(81).size(), 1u);
  EXPECT_EQ(TailsSpecialSent(81)[0][7], 1) << "strength 1";
}

}  // namespace
