// The Fart map's dummy on the real data file: what each character's attack
// shows and how hard it asks the server to push (message 103), shots and
// stomps, the cooldown between hits, the floating text's life, and the
// server's message 75 that alone moves the dummy.
#include <cstring>

#include "game/stage/fart.h"
#include "stage_fixture.h"

// The hit tests build a scene by hand, run the dummy's step event directly and read back the
// traces of a hit: the recorded message, the text instance, the sound and the dummy's timer. They
// share m_dummy, which a test must set before it calls DummyStep. The last two tests work
// differently: one runs whole game steps on a text, the other writes a raw message into the
// client's buffer and has the network code process it.
void kwl_Object_obj_fart_dummy_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kDummyHit = 103;

double FartDummyNum(const kwl::Num& n) { return n.real(); }

// One view serves players, dummies, shots and texts alike. Its fields refer to the instance by
// name, so a const Thing still writes through: player.state = 3 changes the instance itself.
struct Thing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"timer"> timer{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"state"> state{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"text"> text{*this};
  Field<"vel"> vel{*this};
  Field<"ignore"> ignore{*this};
  Field<"doShit"> doShit{*this};
  Field<"scale"> scale{*this};
  Field<"isBreaking"> isBreaking{*this};
  Field<"isExe"> isExe{*this};
  Field<"dmg"> dmg{*this};
  Field<"charge"> charge{*this};
};

class FartDummyTest : public StageTest {
 protected:
  void DummyStep() { kwl_Object_obj_fart_dummy_Step_0(m_dummy, m_dummy); }
  // The texts made so far, as the script's string of each.
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (CInstance* i : All(obj::obj_fart_text)) {
      kwl::Frame frame("test", i, i);
      const Value s = kwl::Call(kwl::kFn<"string">, Thing(i).text.value());
      // A result that is not a string becomes "?", so a wrong type shows up as a failed comparison
      // instead of a read through the wrong union member. A null text counts as the empty string.
      out.push_back(RValue_Kind(&s) == VALUE_STRING ? (s.str->text != nullptr ? s.str->text : "") : "?");
    }
    return out;
  }
  static bool HitSounding() {
    // A hit may play any one of these three sounds, so the check accepts each of them.
    for (int s : {90, 91, 92})
      if (kwl::audio_is_playing(kwl::SoundRef(s))) return true;
    return false;
  }
  // Not owned. It has to be made anew after every ClearScene, as the table tests do.
  CInstance* m_dummy = nullptr;
};

TEST_F(FartDummyTest, AnAttackShowsItsEffectAndAsksForItsPush) {
  struct Case {
    const char* what;
    Character who;
    double revivalTimes, state;
    bool attacking;
    double imageIndex, facing;
    const char* text;  // nullptr: no hit
    int pushByte;      // -1: not checked (a push of 4.5)
  };
  // The push is read back as an unsigned byte, so a push to the left wraps: -6 arrives as 250 and
  // -3 as 253. Neighbouring rows often differ in one input to pin a limit, such as amy's swing,
  // which hits on frame 2 but no longer on frame 3.
  const Case cases[] = {
      {"exe's body in a stomp state", kExe, 0, 3, false, 0, 1, "-1", 3},
      {"exe attacking, facing left", kExe, 0, 0, true, 0, -1, "-2", 250},
      {"exetior attacking", kExetior, 0, 0, true, 0, 1, "-2", 6},
      {"chaos attacking", kChaos, 0, 0, true, 0, 1, "-1", 3},
      {"knuckles attacking", kKnux, 0, 0, true, 0, 1, "+3s", -1},
      {"egg attacking", kEgg, 0, 0, true, 0, 1, "+2s", 3},
      {"sally attacking, facing left", kSally, 0, 0, true, 0, -1, "+2s", 253},
      {"tails attacking: no effect of its own", kTails, 0, 0, true, 0, 1, "0", 0},
      {"amy's swing, early frame", kAmy, 0, 15, false, 2, 1, "+3s", -1},
      {"amy's swing, late frame", kAmy, 0, 15, false, 3, 1, nullptr, 0},
      {"a survivor just standing", kEgg, 0, 0, false, 0, 1, nullptr, 0},
      {"a demon knuckles in a stomp state", kKnux, 2, 4, false, 0, 1, "-1", 3},
      {"a demon egg in a stomp state, not attacking", kEgg, 2, 12, false, 0, 1, nullptr, 0},
      {"a demon egg attacking", kEgg, 2, 3, true, 0, 1, "-1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    CInstance* p = StandOnFloor(c.who, 600);
    // Same x as the player, so the two touch and only the character's state decides whether there
    // is a hit.
    m_dummy = Make(obj::obj_fart_dummy, 600, kFloor);
    const Thing player(p);
    player.revivalTimes = c.revivalTimes;
    player.state = c.state;
    player.isAttacking = c.attacking;
    player.image_index = c.imageIndex;
    player.image_xscale = c.facing;
    // Drops whatever the setup has sent; the counts below are for the single dummy step.
    Recorded().messages.clear();
    DummyStep();
    // The dummy's frame tells the side of the player: 0 for a killer or a survivor revived at
    // least twice, 1 for any other survivor. It is checked before the split below because it
    // changes even when nothing hits.
    const bool killerSide = c.who >= kExe || c.revivalTimes >= 2;
    EXPECT_EQ(FartDummyNum(Thing(m_dummy).image_index), killerSide ? 0 : 1);
    const auto sent = Sent(kDummyHit);
    if (c.text == nullptr) {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(Texts().empty());
      EXPECT_EQ(FartDummyNum(Thing(m_dummy).timer), 0);
      continue;
    }
    // These two are ASSERTs because the next lines index into the message; a failure ends the
    // whole test, including the cases still to come.
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 3u);
    EXPECT_EQ(sent[0][0], 0);
    if (c.pushByte >= 0) { EXPECT_EQ(sent[0][2], c.pushByte); }
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(HitSounding());
    EXPECT_EQ(FartDummyNum(Thing(m_dummy).timer), 20);
  }
}

TEST_F(FartDummyTest, TheCooldownHoldsOffHitsAndTheFrame) {
  CInstance* p = StandOnFloor(kExe, 600);
  m_dummy = Make(obj::obj_fart_dummy, 600, kFloor);
  const Thing player(p);
  player.state = 3;
  DummyStep();
  ASSERT_EQ(Sent(kDummyHit).size(), 1u);
  // Set by hand to the value a killer would not give, so that any update during the cooldown would
  // show as a 0.
  Thing(m_dummy).image_index = 1;
  // The hit left the timer at 20. These 20 steps bring it to 0, and the last of them still neither
  // hits nor updates the frame; only the 21st does both.
  for (int k = 0; k < 20; ++k) DummyStep();
  EXPECT_EQ(Sent(kDummyHit).size(), 1u);
  EXPECT_EQ(FartDummyNum(Thing(m_dummy).image_index), 1);  // not updated while cooling down
  EXPECT_EQ(FartDummyNum(Thing(m_dummy).timer), 0);
  DummyStep();
  EXPECT_EQ(Sent(kDummyHit).size(), 2u);
  EXPECT_EQ(FartDummyNum(Thing(m_dummy).image_index), 0);
}

TEST_F(FartDummyTest, AShotHitsTheDummyAndBreaks) {
  struct Case {
    const char* what;
    double dx;  // shot x - dummy x
    bool exe, breaking;
    double dmg, charge;
    const char* text;
    int pushByte;
  };
  // The direction comes from the side the shot is on and the strength from its charge: charge 2
  // from the left gives 2, charge 3 from the right gives -3, sent as 253, and a shot at the same x
  // gives 0 whatever its charge.
  const Case cases[] = {
      {"a survivor's shot from the left", -5, false, false, 3, 2, "+3s", 2},
      {"a killer's shot from the right", 5, true, false, 40, 3, "-2", 253},
      {"a shot right above", 0, false, false, 3, 4, "+3s", 0},
      {"a shot already breaking", -5, false, true, 3, 2, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearScene();
    StandOnFloor(kTails, 100);  // far from the dummy
    m_dummy = Make(obj::obj_fart_dummy, 600, kFloor);
    // Placed 20 pixels above the dummy's origin, with only the x offset varying between cases.
    CInstance* shotInstance = Make(obj::obj_tails_projectile, 600 + c.dx, kFloor - 20);
    const Thing shot(shotInstance);
    shot.isExe = c.exe;
    shot.isBreaking = c.breaking;
    shot.dmg = c.dmg;
    shot.charge = c.charge;
    Recorded().messages.clear();
    DummyStep();
    if (c.text == nullptr) {
      EXPECT_TRUE(Sent(kDummyHit).empty());
      EXPECT_TRUE(Sent(82).empty());  // not broken by the dummy
      continue;
    }
    ASSERT_EQ(Sent(kDummyHit).size(), 1u);
    EXPECT_EQ(Sent(kDummyHit)[0][2], c.pushByte);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
    EXPECT_TRUE(shot.isBreaking.value().truthy());
    // Message 82 goes out once when the dummy breaks a shot, which is why its absence above shows
    // that a shot already breaking was left alone.
    EXPECT_EQ(Sent(82).size(), 1u);
    EXPECT_EQ(FartDummyNum(Thing(m_dummy).timer), 20);
  }
}

TEST_F(FartDummyTest, AFloatingTextRisesStandsAndShrinksAway) {
  CInstance* text = Make(obj::obj_fart_text, 300, 500);
  const Thing t(text);
  // The rise takes exactly 34 steps: after 33 the text is still moving, and the next one stops it
  // and sets ignore.
  Step(33);
  EXPECT_FALSE(t.ignore.value().truthy());
  Step(1);
  EXPECT_TRUE(t.ignore.value().truthy());
  EXPECT_NEAR(FartDummyNum(t.y), 500 - 85.85, 1e-4);
  EXPECT_EQ(FartDummyNum(t.vel), 0);
  Step(59);
  EXPECT_FALSE(t.doShit.value().truthy());
  EXPECT_NEAR(FartDummyNum(t.y), 500 - 85.85, 1e-4);
  // Scales 0.95, 0.85, 0.65 and 0.25, then gone.
  for (double scale : {0.95, 0.85, 0.65, 0.25}) {
    Step(1);
    EXPECT_TRUE(t.doShit.value().truthy());
    EXPECT_NEAR(FartDummyNum(t.scale), scale, 1e-9);
  }
  ASSERT_EQ(All(obj::obj_fart_text).size(), 1u);
  Step(1);
  EXPECT_TRUE(All(obj::obj_fart_text).empty());
}

TEST_F(FartDummyTest, OnlyTheServersMessageMovesTheDummies) {
  auto receive = [&](int x, int y) {
    const Value buffer = Client().buffer.value();
    auto* b = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(b, 0, game::buf::kMessageSize);
    // Coordinates travel as 16 bits, low byte first: 700 is sent as 188, 2 and 300 as 44, 1.
    const uint8_t message[] = {0, 75, uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
    std::memcpy(b, message, sizeof message);
    // Processing reads from the buffer's current position, so it must be back at the start after
    // an earlier receive.
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    game::net_udpprocess(buffer);
  };
  receive(700, 300);  // no dummy: nothing to move
  const Thing a(Make(obj::obj_fart_dummy, 10, 10)), b(Make(obj::obj_fart_dummy, 20, 20));
  receive(700, 300);
  EXPECT_EQ(FartDummyNum(a.x), 700);
  EXPECT_EQ(FartDummyNum(b.y), 300);
  StandOnFloor(kTails, 100);
  // With a player in the room, the dummy's own steps must leave the received position as it is.
  Step(5);
  EXPECT_EQ(FartDummyNum(a.x), 700);
  EXPECT_EQ(FartDummyNum(a.y), 300);
}

}  // namespace
