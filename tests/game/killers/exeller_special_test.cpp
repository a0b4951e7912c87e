// The exeller's ability: the clone requests of the special key (placement with
// its cooldown and its two-clone limit, the swap with the clone of slot 0 or
// slot 1, and when neither may happen), what is sent for each, the placement
// sound held back while a voice plays, the dash attack and its cooldown, the
// slowed fall and the dust of a dash, and the end of the match cancelling it.
#include <memory>
#include <string>
#include <vector>

#include "game/killers/exeller.h"
#include "killer_fixture.h"
#include "runtime/input/input_state.h"
#include "runtime/script/exception.h"

namespace {

using namespace killertest;
using kwl::Value;

constexpr int kKeyAttack = 88, kKeySpecial = 67;
constexpr int32_t kSpecialClone = 79;

RValue* RecordEmit(CInstance*, CInstance*, RValue* r, int argc, RValue** args) { return Record("emit", r, argc, args); }
RValue* RecordEffect(CInstance*, CInstance*, RValue* r, int argc, RValue** args) {
  return Record("effect", r, argc, args);
}

class ExellerSpecialTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_emit = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordEmit);
    m_effect = std::make_unique<ScriptDouble>("kwl_Script_net_quick_effect", &RecordEffect);
    Block(0, kFloor, 2048, 64);
    m_eller = Spawn(kExeller, 500, kStanding);
    game::global.playerControls = true;
    Step(1);
    Forget();
  }
  void TearDown() override {
    m_effect.reset();
    m_emit.reset();
    SceneTest::TearDown();
  }
  static void Forget() {
    Recorded().messages.clear();
    Recorded().calls.clear();
  }
  // One call of the ability with `pressed` going down in this step and `held`
  // down through it; every key is up again afterwards.
  void Special(std::vector<int> pressed, std::vector<int> held = {}) {
    for (int k : held) IO_KeyDownCode(k);
    IO_StepInput();
    for (int k : pressed) IO_KeyDownCode(k);
    IO_StepInput();
    try {
      kwl::Frame frame("test", m_eller, m_eller);
      Value result;
      kwl_Script_scr_exeller_special(m_eller, m_eller, &result, 0, nullptr);
    } catch (QkKwLException&) {
      ADD_FAILURE() << "script error in the ability";
    }
    for (int k : pressed) IO_KeyUpCode(k);
    for (int k : held) IO_KeyUpCode(k);
    IO_StepInput();
  }
  game::Killer Eller() const { return game::Killer(m_eller); }
  void SetSlots(double slot0, double slot1) {
    Value clones;
    kwl::array_set(clones, 0, slot0);
    kwl::array_set(clones, 1, slot1);
    Eller().clones = clones;
    Eller().cloneCount = (slot0 != -1) + (slot1 != -1);
  }
  static CInstance* Clone(double nid, double x = 100, double y = 300) {
    CInstance* i = Instance_CreateDepth(kSpecialClone, 0, nullptr, nullptr, float(x), float(y));
    game::ExellerClone(i).nid = nid;
    return i;
  }
  // The sounds and effects announced, in order (the messages left out).
  static std::vector<std::string> Announced() {
    std::vector<std::string> out;
    for (const std::string& c : Recorded().calls)
      if (c.rfind("message", 0) != 0) out.push_back(c);
    return out;
  }
  // The request messages (ids 86 and 87) sent, as bytes.
  static std::vector<std::vector<int>> Requests() {
    std::vector<std::vector<int>> out;
    for (const auto& m : Recorded().messages)
      if (m.size() >= 2 && (m[1] == 86 || m[1] == 87)) out.push_back(m);
    return out;
  }

  CInstance* m_eller = nullptr;
  std::unique_ptr<ScriptDouble> m_emit, m_effect;
};

std::vector<int> PlaceRequest(int x, int y, int scale) {
  std::vector<int> m = {0, 86};
  for (int b : U16(x)) m.push_back(b);
  for (int b : U16(y)) m.push_back(b);
  m.push_back(scale & 0xFF);
  return m;
}
std::vector<int> UseRequest(int nid) {
  std::vector<int> m = {0, 87};
  for (int b : U16(nid)) m.push_back(b);
  return m;
}

TEST_F(ExellerSpecialTest, TheSpecialKeyPlacesSwapsOrDoesNothing) {
  struct Case {
    const char* what;
    double slot0, slot1, cloneTimer;
    std::vector<int> held;
    bool controls;
    std::vector<std::vector<int>> sent;
    double timerAfter;
  };
  const Case cases[] = {
      {"no clone: placed", -1, -1, 0, {}, true, {PlaceRequest(500, 382, -1)}, 180},
      {"one clone: placed", 11, -1, 0, {}, true, {PlaceRequest(500, 382, -1)}, 180},
      {"cooldown at 1 runs out first: placed", -1, -1, 1, {}, true, {PlaceRequest(500, 382, -1)}, 180},
      {"cooldown running", -1, -1, 2, {}, true, {}, 1},
      {"two clones alive", 11, 12, 0, {}, true, {}, 0},
      {"no controls", -1, -1, 0, {}, false, {}, 0},
      {"up: slot 0", 11, 12, 0, {kKeyUp}, true, {UseRequest(11)}, 0},
      {"down: slot 1", 11, 12, 0, {kKeyDown}, true, {UseRequest(12)}, 0},
      {"up and down: slot 0", 11, 12, 0, {kKeyUp, kKeyDown}, true, {UseRequest(11)}, 0},
      {"up, slot 0 empty: nothing", -1, 12, 0, {kKeyUp}, true, {}, 0},
      {"down, slot 1 empty: nothing", 11, -1, 0, {kKeyDown}, true, {}, 0},
      {"up with a running cooldown still swaps", 11, -1, 50, {kKeyUp}, true, {UseRequest(11)}, 49},
  };
  Clone(11);
  Clone(12);
  Clone(13);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetSlots(c.slot0, c.slot1);
    Eller().cloneTimer = c.cloneTimer;
    Eller().image_xscale = -1;
    game::global.playerControls = c.controls;
    Forget();
    Special({kKeySpecial}, c.held);
    EXPECT_EQ(Requests(), c.sent);
    EXPECT_EQ(Eller().cloneTimer.num().real(), c.timerAfter);
    // Only the server's answer changes the slots.
    EXPECT_EQ(kwl::array_get(Eller().clones.value(), 0).num().real(), c.slot0);
    EXPECT_EQ(kwl::array_get(Eller().clones.value(), 1).num().real(), c.slot1);
  }
}

TEST_F(ExellerSpecialTest, ASwapAsksForEveryCloneOfTheSlotsIdAndEndsTheCall) {
  SetSlots(21, -1);
  // Without any clone the swap sends nothing, and still ends the call: no attack.
  Special({kKeySpecial, kKeyAttack}, {kKeyUp});
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(Eller().isAttacking);
  // A slot naming no live clone: the same.
  Clone(22);
  Special({kKeySpecial, kKeyAttack}, {kKeyUp});
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(Eller().isAttacking);
  // Two clones of the id: asked for twice.
  Clone(21);
  Clone(21, 200);
  Special({kKeySpecial}, {kKeyUp});
  EXPECT_EQ(Requests(), (std::vector<std::vector<int>>{UseRequest(21), UseRequest(21)}));
  // A placement goes on to the attack in the same call.
  Forget();
  SetSlots(-1, -1);
  Eller().cloneTimer = 0;
  Special({kKeySpecial, kKeyAttack});
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_TRUE(Eller().isAttacking);
}

TEST_F(ExellerSpecialTest, ThePlacementSoundIsHeldBackWhileAVoicePlays) {
  // net_snds: 46 entries that never play, then a voice.
  Value table = kwl::Call(kwl::kFn<"array_create">, 46, kwl::SoundRef(1));
  kwl::array_set(table, 46, kwl::SoundRef(127));
  game::match.net_snds = table;
  Special({kKeySpecial});
  ASSERT_EQ(Announced().size(), 1u);
  const std::string call = Announced()[0];
  EXPECT_TRUE(call == "emit 118" || call == "emit 173") << call;
  // While the voice plays: the request and the cooldown, no sound.
  kwl::audio_play_sound(kwl::SoundRef(127), 0, true);
  Forget();
  Eller().cloneTimer = 0;
  Special({kKeySpecial});
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Eller().cloneTimer.num().real(), 180);
  EXPECT_TRUE(Announced().empty());
  kwl::audio_stop_sound(kwl::SoundRef(127));
}

TEST_F(ExellerSpecialTest, TheAttackStartsOnlyWhenItsCooldownAndInvisibilityAllow) {
  struct Case {
    const char* what;
    double attackTimer, invisTimer;
    bool grounded, controls;
    std::vector<int> held;
    bool starts;
    double timerAfter, facing;
  };
  const Case cases[] = {
      {"grounded", 0, 0, true, true, {}, true, 59, 1},
      {"in the air", 0, 0, false, true, {}, true, 119, 1},
      {"left held", 0, 0, true, true, {kKeyLeft}, true, 59, -1},
      {"left and right held: left", 0, 0, true, true, {kKeyLeft, kKeyRight}, true, 59, -1},
      {"cooldown running", 1, 0, true, true, {kKeyLeft}, false, 0, 1},
      {"invisible", 0, 1, true, true, {}, false, 0, 1},
      {"no controls", 0, 0, true, false, {}, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Killer k = Eller();
    k.attackTimer = c.attackTimer;
    k.invisTimer = c.invisTimer;
    k.isGrounded = c.grounded;
    k.isAttacking = false;
    k.isJumping = true;
    k.isSpinning = true;
    k.image_xscale = 1;
    k.image_index = 3;
    k.yspd = 0;
    game::global.playerControls = c.controls;
    Forget();
    Special({kKeyAttack}, c.held);
    EXPECT_EQ(k.isAttacking.value().truthy(), c.starts);
    EXPECT_EQ(k.attackTimer.num().real(), c.timerAfter);
    EXPECT_EQ(k.image_xscale.num().real(), c.facing);
    if (c.starts) {
      EXPECT_FALSE(k.isJumping);
      EXPECT_FALSE(k.isSpinning);
      EXPECT_EQ(k.image_index.num().real(), 0);
      EXPECT_EQ(Announced(), (std::vector<std::string>{"emit 85"}));
    } else {
      EXPECT_TRUE(k.isJumping);
      EXPECT_TRUE(Announced().empty());
    }
  }
}

TEST_F(ExellerSpecialTest, ADashSlowsTheFallAndLeavesDustEveryFourthPixel) {
  struct Case {
    const char* what;
    double x, xspd, yspd;
    bool grounded, attacking;
    double yspdAfter;
    bool dust;
  };
  const Case cases[] = {
      {"falling in the air", 501, 3, 6, false, true, 2.5, false},
      {"falling onto ground", 501, 3, 6, true, true, 0, false},
      {"rising", 501, 3, -4, false, true, -4, false},
      {"on ground at x 500.7", 500.7, 3, 0, true, true, 0, true},
      {"on ground at x 501", 501, 3, 0, true, true, 0, false},
      {"standing still", 500, 0, 0, true, true, 0, false},
      {"not attacking", 500, 3, 6, true, false, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const game::Killer k = Eller();
    k.x = c.x;
    k.y = 382;
    k.xspd = c.xspd;
    k.yspd = c.yspd;
    k.isGrounded = c.grounded;
    k.isAttacking = c.attacking;
    k.attackTimer = 30;
    k.image_xscale = -1;
    Forget();
    Special({});
    EXPECT_EQ(k.yspd.num().real(), c.yspdAfter);
    EXPECT_EQ(k.attackTimer.num().real(), 29);
    if (c.dust) {
      // Behind the killer (it faces left), below its feet, the dust sprite, the rest left to defaults.
      EXPECT_EQ(Announced(), (std::vector<std::string>{
                                      "effect 508.7 402 228 undefined undefined undefined undefined undefined"}));
    } else {
      EXPECT_TRUE(Announced().empty());
    }
  }
}

TEST_F(ExellerSpecialTest, TheEndOfTheMatchCancelsTheAttackYetANewOneMayStart) {
  const game::Killer k = Eller();
  k.won = true;
  k.isAttacking = true;
  k.attackTimer = 40;
  Special({});
  EXPECT_FALSE(k.isAttacking);
  EXPECT_EQ(k.attackTimer.num().real(), 0);
  k.won = false;
  k.lost = true;
  Special({kKeyAttack});
  EXPECT_TRUE(k.isAttacking);
  EXPECT_EQ(k.attackTimer.num().real(), 59);
}

TEST_F(ExellerSpecialTest, TheJumpKeyEndsAJumpAndTheMovementRunsTheAbilityEachStep) {
  const game::Killer k = Eller();
  k.isJumping = true;
  Special({kKeyJump});
  EXPECT_FALSE(k.isJumping);
  // Through the killer's own step: a placement, then the next one 180 steps on.
  SetSlots(-1, -1);
  k.cloneTimer = 0;
  Forget();
  Tap(kKeySpecial);
  Step(1);
  ASSERT_EQ(Requests().size(), 1u);
  for (int step = 1; step < 180; ++step) {
    Tap(kKeySpecial);
    Step(1);
  }
  EXPECT_EQ(Requests().size(), 1u);
  Tap(kKeySpecial);
  Step(1);
  EXPECT_EQ(Requests().size(), 2u);
}

TEST_F(ExellerSpecialTest, AStunnedExellerAsksForNothing) {
  // The stun holds the movement script, and with it the ability.
  const game::Killer k = Eller();
  SetSlots(-1, -1);
  k.cloneTimer = 0;
  k.shockedTimer = 30;
  Tap(kKeySpecial);
  Step(1);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(k.cloneTimer.num().real(), 0);
  // Once it wears off the same key asks for a clone.
  k.shockedTimer = 0;
  Tap(kKeySpecial);
  Step(1);
  EXPECT_EQ(Requests().size(), 1u);
}

}  // namespace
