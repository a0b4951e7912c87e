// cream's abilities: the slow flight, the dash, the ring placement (its hold,
// its refusals and message 124), their cooldowns and the locks of the red ring
// and of hiding.
#include <functional>

#include "runtime/run/instance_create.h"
#include "special_fixture.h"

namespace {

using namespace gametest;
using game::Survivor;

constexpr const char* kCreamSpecial = "kwl_Script_scr_cream_special";
constexpr double kCreamX = 500;
constexpr int kSoundDash = 83, kSoundRings = 84;
// Object indexes for Put(). An area of the first kind refuses a placement outright, while a red
// ring does so only in the exe form and only when near.
constexpr int32_t kNoRingsArea = 20, kRedRing = 243;
// The placement point of cream standing at kCreamX: beside her, nearer facing left.
constexpr int kSpotRight = int(kCreamX) - 12, kSpotLeft = int(kCreamX) - 5, kSpotY = 382 - 16;  // standing on the floor: y 382

// Apart from the last test, the tests drive the script one call at a time through Cream() and read
// the result from the player's fields, Announced() for sounds and Sent(124) for the placement
// message. The test itself writes the movement state a call should meet, such as isGrounded or the
// speeds.
class CreamTest : public SpecialTest {
 protected:
  // cream standing still on the floor, facing right, every ability ready.
  void Fresh() {
    // The order matters: the scene is emptied before cream is spawned, her fields are set once she
    // exists, and Forget() comes last so that nothing announced or sent during the setup is
    // counted by a test.
    ClearScene();
    StandOnFloor(kCream, kCreamX);
    const Survivor c(player());
    c.xspd = 0;
    c.gspd = 0;
    // The placement spot depends on the facing, so rows that do not set it rely on this 1.
    c.image_xscale = 1;
    c.isFlying = false;
    c.flyTimeout = 0;
    Forget();
  }
  void Cream(std::initializer_list<int> keys = {}) { Call(kCreamSpecial, keys); }

 public:
  // Public because the case tables call it through a CreamTest reference, and the class TEST_F
  // derives could not reach a protected member that way.
  void Solid(double x, double y, double w, double h) { Block(x, y, w, h); }
  // Static so that the captureless lambdas of the case tables can call it.
  static CInstance* Put(int32_t object, double x, double y) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
};

// A jump alone is not enough: justJumped refuses the flight, so the key press that started the
// jump cannot also start flying.
TEST_F(CreamTest, FlightStartsOnlyInALaterStepOfAJump) {
  struct Case {
    const char* what;
    std::function<void(const Survivor&)> set;
    bool flying;
    double flyTimer;
  };
  auto jumping = [](const Survivor& c) {
    c.isJumping = true;
    c.isGrounded = false;
    c.isSpinning = true;
  };
  // The last column is flyTimer after the call. A started flight sets 900 and does not count it
  // yet, a running cooldown of 5 reads 4, and the red ring leaves a ready flight at 1.
  const Case cases[] = {
      {"a later step of a jump", jumping, true, 900},
      {"the step the jump starts", [&](auto& c) { jumping(c); c.justJumped = true; }, false, 0},
      {"falling without a jump", [](auto& c) { c.isGrounded = false; }, false, 0},
      {"flight recharging", [&](auto& c) { jumping(c); c.flyTimer = 5; }, false, 4},
      {"without controls", [&](auto&) { game::global.playerControls = false; }, false, 0},
      {"under a red ring", [&](auto& c) { jumping(c); c.redRingTimer = 3; }, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    const Survivor c(player());
    // Differs from the flight's own fall speed of 1, so the check below proves that the script
    // wrote it.
    c.yspd = 5;
    k.set(c);
    Cream({kKeyA});
    // This is a global, not a field of cream, so it is put back before the next row.
    game::global.playerControls = true;
    EXPECT_EQ(bool(c.isFlying), k.flying);
    EXPECT_DOUBLE_EQ(Num(c.flyTimer), k.flyTimer);
    // Starting a flight ends the jump and its spin, and the starting call already counts as 1 in
    // flyTimeout.
    if (k.flying) {
      EXPECT_FALSE(bool(c.isJumping));
      EXPECT_FALSE(bool(c.isSpinning));
      EXPECT_DOUBLE_EQ(Num(c.yspd), 1);
      EXPECT_DOUBLE_EQ(Num(c.flyTimeout), 1);
    }
  }
}

// The flight outlasts 120 calls, the starting one included, and is over after the 121st. Landing
// ends it in the very call that sees isGrounded.
TEST_F(CreamTest, AFlightEndsOnLandingOrOnItsHundredAndTwentyFirstCall) {
  for (bool lands : {false, true}) {
    SCOPED_TRACE(lands ? "lands on call 5" : "stays in the air");
    Fresh();
    const Survivor c(player());
    c.isJumping = true;
    c.isGrounded = false;
    Cream({kKeyA});
    int ended = 0;
    for (int call = 2; call <= 200 && ended == 0; ++call) {
      c.isGrounded = lands && call == 5;
      // Written again before each call to show that a flying call sets the fall speed to 1 each
      // time, not just at the start.
      c.yspd = 7;
      Cream();
      if (!c.isFlying) ended = call;
      if (ended == 0) {
        EXPECT_DOUBLE_EQ(Num(c.yspd), 1);
        EXPECT_DOUBLE_EQ(Num(c.flyTimer), 900);  // the cooldown waits for the end
      }
    }
    EXPECT_EQ(ended, lands ? 5 : 121);
    // The call that ends the flight already counts one step of the cooldown: 900 becomes 899.
    EXPECT_DOUBLE_EQ(Num(c.flyTimer), 899);
  }
}

// The script rewrites maxHSpeed and acc on a call without a dash too. Normal limits are 11 and
// 0.046875, and isSlow scales both by 0.7, giving 7.7 and 0.0328125. A dash replaces them with 13
// and 0.8, which isSlow does not reduce.
TEST_F(CreamTest, TheDashRaisesTheLimitsForThirtySteps) {
  struct Case {
    const char* what;
    std::function<void(const Survivor&)> set;
    bool dashes;
    double maxHSpeed, acc;
  };
  const Case cases[] = {
      {"moving", [](auto& c) { c.xspd = 3; }, true, 13, 0.8},
      {"moving left", [](auto& c) { c.xspd = -0.5; }, true, 13, 0.8},
      {"standing exactly still", [](auto&) {}, false, 11, 0.046875},
      {"slowed, standing still", [](auto& c) { c.isSlow = true; }, false, 7.7, 0.0328125},
      {"slowed, moving", [](auto& c) { c.isSlow = true; c.xspd = 3; }, true, 13, 0.8},
      {"dash recharging", [](auto& c) { c.xspd = 3; c.dashTimer = 9; }, false, 11, 0.046875},
      {"holding for a placement", [](auto& c) { c.xspd = 3; c.ringsSpawn = 30; }, false, 11, 0.046875},
      {"without controls", [](auto& c) { c.xspd = 3; game::global.playerControls = false; }, false, 11, 0.046875},
      {"while hiding", [](auto& c) { c.xspd = 3; c.isHiding = true; }, false, 11, 0.046875},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    const Survivor c(player());
    // Zero is none of the expected limits, so a call that failed to write them would show.
    c.maxHSpeed = 0;
    c.acc = 0;
    k.set(c);
    // Read after the row's setup, because a refused dash must still count a running cooldown down:
    // 9 becomes 8.
    const double cooldown = Num(c.dashTimer);
    Cream({kKeyB});
    game::global.playerControls = true;
    EXPECT_DOUBLE_EQ(Num(c.maxHSpeed), k.maxHSpeed);
    EXPECT_DOUBLE_EQ(Num(c.acc), k.acc);
    // The starting call uses up one of the 30 dash steps, leaving 29, while effectTime still holds
    // the full 30.
    EXPECT_DOUBLE_EQ(Num(c.dashing), k.dashes ? 29 : 0);
    EXPECT_DOUBLE_EQ(Num(c.effectTime), k.dashes ? 30 : 0);
    // A dash sets 1800 and counts it in the same call. Hiding lifts a ready cooldown to 120, which
    // reads 119 afterwards.
    EXPECT_DOUBLE_EQ(Num(c.dashTimer), k.dashes ? 1799 : (c.isHiding ? 119 : (cooldown > 0 ? cooldown - 1 : 0)));
    EXPECT_EQ(Announced(), k.dashes ? std::vector<int>{kSoundDash} : std::vector<int>{});
  }
}

TEST_F(CreamTest, ADashInAJumpEndsTheJumpAndLastsThirtyCalls) {
  Fresh();
  const Survivor c(player());
  c.xspd = 4;
  c.isJumping = true;
  c.isGrounded = false;
  Cream({kKeyB});
  int calls = 1;
  // The bound of 100 makes a dash that never ends fail the count below instead of hanging the
  // test.
  while (c.dashing > 0 && calls < 100) {
    EXPECT_FALSE(bool(c.isJumping)) << calls;
    EXPECT_DOUBLE_EQ(Num(c.maxHSpeed), 13) << calls;
    // The jump is put back so that the next dashing call has to clear it again.
    c.isJumping = true;
    Cream();
    ++calls;
  }
  // 29 steps left after the first: the 30th call is the last with the dash's
  // acceleration; the next restores the limits.
  EXPECT_EQ(calls, 30);
  EXPECT_DOUBLE_EQ(Num(c.acc), 0.8);
  // Once the dash is over the script leaves a jump alone, so this one survives the call.
  c.isJumping = true;
  Cream();
  EXPECT_DOUBLE_EQ(Num(c.maxHSpeed), 11);
  EXPECT_DOUBLE_EQ(Num(c.acc), 0.046875);
  EXPECT_TRUE(bool(c.isJumping));
}

// She stands at x 500, so the spot is at x 488 facing right and 495 facing left, at y 366. Terrain
// whose near side is at x 523 is 35 from the first and allowed, but 28 from the second and
// refused.
TEST_F(CreamTest, APlacementIsRefusedWhereTheSpotIsBlocked) {
  struct Case {
    const char* what;
    std::function<void(CreamTest&, const Survivor&)> set;
    bool refused;
  };
  const Case cases[] = {
      {"open ground", [](auto&, auto&) {}, false},
      {"in the air", [](auto&, const Survivor& c) { c.isGrounded = false; }, true},
      {"inside a no-ring area", [](auto&, auto&) { Put(kNoRingsArea, kCreamX, kStanding); }, true},
      {"terrain within 32 of the spot", [](CreamTest& t, auto&) { t.Solid(kSpotRight - 8, kSpotY - 46, 16, 16); },
       true},
      {"terrain 36 from the spot", [](CreamTest& t, auto&) { t.Solid(kSpotRight - 8, kSpotY - 52, 16, 16); }, false},
      {"terrain 35 right of the spot", [](CreamTest& t, auto&) { t.Solid(kSpotRight + 35, kSpotY - 8, 16, 16); },
       false},
      {"the same terrain facing left: the spot is 7 nearer",
       [](CreamTest& t, const Survivor& c) {
         c.image_xscale = -1;
         t.Solid(kSpotRight + 35, kSpotY - 8, 16, 16);
       },
       true},
      {"exe form near a red ring", [](auto&, const Survivor& c) { c.revivalTimes = 2; Put(kRedRing, kCreamX + 60, kStanding); },
       true},
      {"exe form far from a red ring",
       [](auto&, const Survivor& c) { c.revivalTimes = 2; Put(kRedRing, kCreamX + 400, kStanding); }, false},
      {"revived once, near a red ring",
       [](auto&, const Survivor& c) { c.revivalTimes = 1; Put(kRedRing, kCreamX + 60, kStanding); }, false},
  };
  // The refusal by a red ring starts at revivalTimes 2: it holds at a distance of 60 but not at
  // 400, and one revival is not enough.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    const Survivor c(player());
    k.set(*this, c);
    // Taken before the call, because isColliding marks only a blocked spot on the ground. In the
    // air the placement is refused with the flag left false.
    const bool grounded = bool(c.isGrounded);
    Cream({kKeyC});
    EXPECT_EQ(bool(c.isColliding), k.refused && grounded);
    // An accepted key press starts a hold of 60 calls and counts the first at once. The cooldown
    // starts with it, so it reads 2399, or 1799 in the exe form.
    EXPECT_DOUBLE_EQ(Num(c.ringsSpawn), k.refused ? 0 : 59);
    const double full = c.revivalTimes >= 2 ? 1800 : 2400;
    EXPECT_DOUBLE_EQ(Num(c.ringsTimer), k.refused ? 0 : full - 1);
    // Starting the hold is silent; the sound comes with the message when the hold completes.
    EXPECT_TRUE(Announced().empty());
  }
}

TEST_F(CreamTest, APlacementHoldsHerStillAndSendsTheSpotOnTheSixtiethCall) {
  struct Case {
    const char* what;
    double facing;
    int revivalTimes;
    int spotX;
    bool strong;
  };
  const Case cases[] = {
      {"facing right", 1, 0, kSpotRight, false},
      {"facing left", -1, 0, kSpotLeft, false},
      {"in the exe form", 1, 2, kSpotRight, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    const Survivor c(player());
    c.image_xscale = k.facing;
    c.revivalTimes = k.revivalTimes;
    int sentOn = 0;
    for (int call = 1; call <= 70 && sentOn == 0; ++call) {
      // Fresh speeds before each call show that the hold zeroes them every time.
      c.xspd = 2;
      c.gspd = 2;
      c.yspd = 1;
      // The key is pressed once; the hold then runs on without it. The list type is spelled out
      // because a bare braced list cannot be an operand of the conditional operator.
      Cream(call == 1 ? std::initializer_list<int>{kKeyC} : std::initializer_list<int>{});
      if (!Sent(124).empty()) {
        sentOn = call;
      } else {
        EXPECT_DOUBLE_EQ(Num(c.xspd), 0) << call;
        EXPECT_DOUBLE_EQ(Num(c.gspd), 0) << call;
        EXPECT_DOUBLE_EQ(Num(c.yspd), 0) << call;
      }
    }
    EXPECT_EQ(sentOn, 60);
    // The message is 0 and 124, the spot's x and y as U16 values, then 1 for the exe form or 0. It
    // carries the spot, not her own position.
    std::vector<int> want = {0, 124};
    for (int b : U16(k.spotX)) want.push_back(b);
    for (int b : U16(kSpotY)) want.push_back(b);
    want.push_back(k.strong ? 1 : 0);
    ASSERT_EQ(Sent(124).size(), 1u);
    EXPECT_EQ(Sent(124)[0], want);
    EXPECT_EQ(Announced(), std::vector<int>{kSoundRings});
    EXPECT_DOUBLE_EQ(Num(c.ringsSpawn), 0);
    // The cooldown started with the hold.
    EXPECT_DOUBLE_EQ(Num(c.ringsTimer), (k.strong ? 1800 : 2400) - 60);
  }
}

// Losing the ground or the controls cancels the hold: ringsSpawn becomes -1 and the cooldown
// restarts, reading 2399. A red ring or hiding clears the hold to 0 but lets the cooldown run on,
// so ten calls leave 2390. Terrain does not stop the count; it only keeps the finished hold from
// sending.
TEST_F(CreamTest, AHoldEndsEarlyOnTheGroundControlsLocksOrTerrain) {
  struct Case {
    const char* what;
    std::function<void(CreamTest&, const Survivor&)> interrupt;  // on the 10th call
    double ringsTimer;                                           // after the 10th call
    double ringsSpawn;
    bool sent;  // by the 60th call
  };
  const Case cases[] = {
      {"left the ground", [](auto&, const Survivor& c) { c.isGrounded = false; }, 2399, -1, false},
      {"lost the controls", [](auto&, auto&) { game::global.playerControls = false; }, 2399, -1, false},
      {"a red ring", [](auto&, const Survivor& c) { c.redRingTimer = 5; }, 2390, 0, false},
      {"hiding", [](auto&, const Survivor& c) { c.isHiding = true; }, 2390, 0, false},
      {"terrain came near the spot",
       [](CreamTest& t, auto&) { t.Solid(kSpotRight - 8, kSpotY - 46, 16, 16); }, 2390, 50, false},
      {"nothing", [](auto&, auto&) {}, 2390, 50, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    const Survivor c(player());
    Cream({kKeyC});
    for (int call = 2; call < 10; ++call) Cream();
    k.interrupt(*this, c);
    Cream();
    game::global.playerControls = true;
    // The interruption lasts one call. With the fields restored, the remaining calls show that a
    // cancelled hold does not resume; added terrain stays in place.
    c.redRingTimer = 0;
    c.isHiding = false;
    c.isGrounded = true;
    EXPECT_DOUBLE_EQ(Num(c.ringsTimer), k.ringsTimer);
    EXPECT_DOUBLE_EQ(Num(c.ringsSpawn), k.ringsSpawn);
    for (int call = 11; call <= 60; ++call) Cream();
    EXPECT_EQ(Sent(124).size(), k.sent ? 1u : 0u);
    EXPECT_EQ(Announced(), k.sent ? std::vector<int>{kSoundRings} : std::vector<int>{});
    // A silent completion keeps the cooldown running.
    EXPECT_DOUBLE_EQ(Num(c.ringsTimer), k.ringsTimer - 50);
  }
}

// cream not (yet) the local player: a cancelled hold restarts the cooldown by
// her own revival count, with no script error.
TEST_F(CreamTest, WithoutALocalPlayerACancelledHoldReadsCream) {
  Fresh();
  const Survivor c(player());
  c.revivalTimes = 2;
  game::global.player = kwl::Value(-4);
  Cream({kKeyC});
  c.isGrounded = false;
  Cream();
  // 1800 is the exe form's cooldown, less the cancelling call. Without her revivalTimes of 2 it
  // would be 2399.
  EXPECT_DOUBLE_EQ(Num(c.ringsTimer), 1799);
  EXPECT_DOUBLE_EQ(Num(c.ringsSpawn), -1);
}

// A lock leaves a ready cooldown at 1 after a red ring and at 119 after hiding. The call that
// counts it to 0 still refuses, so the ability starts on call 2 or call 120.
TEST_F(CreamTest, AbilitiesReturnOnTheCallTheLockLeaves) {
  struct Case {
    const char* what;
    bool hiding;
    int key;
    int wantCall;
  };
  const Case cases[] = {
      {"flight after a red ring", false, kKeyA, 2}, {"dash after a red ring", false, kKeyB, 2},
      {"rings after a red ring", false, kKeyC, 2},  {"flight after hiding", true, kKeyA, 120},
      {"dash after hiding", true, kKeyB, 120},      {"rings after hiding", true, kKeyC, 120},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    const Survivor c(player());
    // Run before each call, since earlier calls may have changed these fields; only the cooldown
    // is then left to refuse the ability.
    auto ready = [&] {
      // What each ability needs besides its cooldown.
      c.isJumping = k.key == kKeyA;
      c.justJumped = false;
      c.isGrounded = k.key != kKeyA;
      c.xspd = 2;
      c.isFlying = false;
    };
    c.isHiding = k.hiding;
    c.redRingTimer = k.hiding ? 0 : 4;
    // All three keys are pressed under the lock. Repeating the call shows that the cooldowns are
    // held up rather than running out while the lock lasts.
    for (int call = 0; call < 3; ++call) {
      ready();
      Cream({kKeyA, kKeyB, kKeyC});
    }
    ASSERT_TRUE(Announced().empty());
    ASSERT_FALSE(bool(c.isFlying));
    ASSERT_DOUBLE_EQ(Num(c.ringsSpawn), 0);
    c.isHiding = false;
    c.redRingTimer = 0;
    int started = 0;
    for (int call = 1; call <= 200 && started == 0; ++call) {
      ready();
      Cream({k.key});
      if (c.isFlying || c.dashing > 0 || c.ringsSpawn > 0) started = call;
    }
    EXPECT_EQ(started, k.wantCall);
  }
}

// Through her own step: the movement script calls the ability; a placement
// keeps her in place and goes out on the 60th step.
TEST_F(CreamTest, HerStepRunsThePlacement) {
  StandOnFloor(kCream, kCreamX);
  Step(5);
  Forget();
  const Survivor c(player());
  Tap(kKeyC);
  Step(1);
  EXPECT_DOUBLE_EQ(Num(c.ringsSpawn), 59);
  // Step 1 left 59, so after 58 more one is still to go and nothing may have been sent.
  Step(58);
  EXPECT_TRUE(Sent(124).empty());
  Step(1);
  EXPECT_EQ(Sent(124).size(), 1u);
  EXPECT_DOUBLE_EQ(Num(c.x), kCreamX);
}

}  // namespace
