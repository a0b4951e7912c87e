// RavineMist's ring-eating creature on the real data file: placed, moved and
// removed by the server's message 47 (the reliable kinds 0 and 2, the
// unreliable kind 1), the fade-in, the sprite and facing of each state, the
// bite every 11 steps of contact (a ring, or a hurt without rings), the
// attacks that kill it with their report (89), the stomp balls and Tails
// shots that kill it, and the death animation that removes it.
#include <cstring>

#include "game/stage/rmzvorpo.h"
#include "stage_fixture.h"

// Drives one kind of stage creature the way a server would, by feeding the client raw message
// bytes, and then checks what the creature does to the player and what the client sends back. The
// fixture has two ways to advance time: whole game steps, where the removal animation matters, and
// the creature's step function declared here, called directly so that values set on the player
// stay put. Results are read from three places: the variables of the instances, the text of the
// script calls the doubles record, and the messages sent. The local player has to be spawned
// before the creature, because spawning runs a game step that would otherwise advance the creature
// too.
void kwl_Object_obj_rmzvorpo_Step_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::RingEater;
namespace obj = game::stage::object;
using kwl::Value;

// 47 comes from the server and 89 goes back. A report is {0, 89, number low byte, number high
// byte, killer}, where the killer byte is 0 for the player and 1 for an object.
constexpr int kMessage = 47, kKillReport = 89;
constexpr int32_t kStompBalls = 86;
// These tags are template arguments of RecordCall, which must be named arrays with static storage,
// as a string literal is not allowed there. A recorded call reads as its tag and then its
// arguments, with a space after each.
inline constexpr char kRavineMistHurt[] = "hurt", kShake[] = "shake", kNetSound[] = "netsound";
// What the bounce of a jump into the creature calls.
constexpr char kBounce[] = "hurt 0 0 -5 ";

// Passes a field through kwl::Num so that the expectations compare plain doubles.
double RavinemistNum(const kwl::Num& n) { return n.real(); }

// The player's variables that the creature's step depends on or changes. Assigning to a field
// writes to the instance itself, even through a const Prey.
struct Prey : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"rings"> rings{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"isJumping"> isJumping{*this};
  Field<"isSpinning"> isSpinning{*this};
  Field<"state"> state{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"image_xscale"> image_xscale{*this};
};

// The reliable placing message, kind 0. The number and both coordinates are split low byte first:
// number 300 becomes 44, 1 and x 500 becomes 244, 1. The state takes a single byte.
std::vector<int> Place(int nid, int x, int y, int state) {
  return {0, kMessage, 0, nid & 255, nid >> 8, x & 255, x >> 8, y & 255, y >> 8, state};
}

// Places creatures through the message handlers, so that they start with the values the game gives
// them, and sets up a player at the same x for the contact tests.
class RavineMistTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordCall<kRavineMistHurt>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_camera_shake", &RecordCall<kShake>));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordCall<kNetSound>));
    // Adds a camera only when the base set-up left none, so there are never two from here.
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  // The unreliable message 47 read by the client's poll.
  void Move(int kind, int nid, int x, int y, int state, int flag = 0) {
    const Value buffer = Client().buffer.value();
    auto* b = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    // Clears the whole message first, so that no bytes of an earlier one remain behind the ten
    // written below.
    std::memset(b, 0, game::buf::kMessageSize);
    const uint8_t bytes[] = {uint8_t(flag), kMessage,       uint8_t(kind), uint8_t(nid), uint8_t(nid >> 8),
                             uint8_t(x),    uint8_t(x >> 8), uint8_t(y),    uint8_t(y >> 8), uint8_t(state)};
    std::memcpy(b, bytes, sizeof bytes);
    // The read position has to be back at the start before the client parses the buffer.
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    game::net_udpprocess(buffer);
  }
  // Finds the new creature by comparing the instances before and after the delivery, not by its
  // number, so two creatures sharing a number can still be told apart. Returns null when the
  // message created nothing.
  CInstance* Placed(int nid, int x, int y, int state = 0) {
    const auto before = All(obj::obj_rmzvorpo);
    Deliver(Place(nid, x, y, state));
    for (CInstance* i : All(obj::obj_rmzvorpo))
      if (std::find(before.begin(), before.end(), i) == before.end()) return i;
    return nullptr;
  }
  // A creature past its fade-in, where the standing player touches it.
  CInstance* Awake(int nid = 5) {
    // The x matches the player's in Local, which puts the two in contact. Setting the alpha to 1
    // below skips the 63 steps of fading, while the timer keeps its starting 10.
    CInstance* c = Placed(nid, 1100, int(kFloor));
    kwl::Frame frame("test", c, c);
    RingEater(c).image_alpha = 1;
    return c;
  }
  // The creature's step alone, so the player's own step changes nothing set.
  static void CreatureStep(CInstance* c) { kwl_Object_obj_rmzvorpo_Step_0(c, c); }
  // The single step runs on the new floor before any creature exists, so a creature placed
  // afterwards still has its full fade and its first timer value.
  CInstance* Local(Character who) {
    Block(0, kFloor, 4096, 64);
    CInstance* p = Spawn(who, 1100, kStanding);
    Step(1);
    return p;
  }
};

// Number 300 needs both bytes (44 and 1), so a handler that dropped the high byte would fail here.
// The two creatures numbered 7 show what happens with duplicates.
TEST_F(RavineMistTest, TheServerPlacesMovesAndRemovesCreaturesByNumber) {
  CInstance* a = Placed(300, 500, 600, 3);
  ASSERT_NE(a, nullptr);
  kwl::Frame frame("test", nullptr, nullptr);
  const RingEater c(a);
  EXPECT_EQ(RavinemistNum(c.nid), 300);
  EXPECT_EQ(RavinemistNum(c.x), 500);
  EXPECT_EQ(RavinemistNum(c.y), 600);
  EXPECT_EQ(RavinemistNum(c.state), 3);
  EXPECT_EQ(RavinemistNum(c.image_alpha), 0) << "placed invisible";
  EXPECT_EQ(RavinemistNum(c.timer), 10);
  EXPECT_FALSE(c.dead.value().truthy());
  EXPECT_FALSE(c.isDead.value().truthy());
  CInstance* b = Placed(7, 900, 600);
  CInstance* twin = Placed(7, 1300, 600);
  ASSERT_TRUE(b && twin);

  Move(1, 300, 800, 620, 4, 1);  // a set flag: ignored
  EXPECT_EQ(RavinemistNum(c.x), 500);
  Move(0, 300, 800, 620, 4);  // another kind on this channel: ignored
  Move(2, 300, 800, 620, 4);
  EXPECT_EQ(RavinemistNum(c.x), 500);
  Move(1, 300, 800, 620, 4);
  EXPECT_EQ(RavinemistNum(c.x), 800);
  EXPECT_EQ(RavinemistNum(c.y), 620);
  EXPECT_EQ(RavinemistNum(c.state), 4);
  Move(1, 7, 1000, 640, 1);
  // Adds up the two comparisons, so the test asks that exactly one twin moved without depending on
  // which one comes first.
  const int moved = (RavinemistNum(RingEater(b).x) == 1000) + (RavinemistNum(RingEater(twin).x) == 1000);
  EXPECT_EQ(moved, 1) << "only the first creature with the number";
  Move(1, 999, 10, 10, 0);  // no such number
  EXPECT_EQ(RavinemistNum(c.x), 800);

  EXPECT_FALSE(Deliver({0, kMessage, 1, 44, 1, 0, 0, 0, 0, 0}));  // kind 1 on the reliable channel
  // 44 is the low byte of 300, so the check below also shows that a removal does not match on the
  // low byte alone.
  EXPECT_FALSE(Deliver({0, kMessage, 2, 44}));  // removal by one byte: 300 is out of its reach
  EXPECT_FALSE(c.isDead.value().truthy());
  EXPECT_FALSE(Deliver({0, kMessage, 2, 7}));
  const int dying = RingEater(b).isDead.value().truthy() + RingEater(twin).isDead.value().truthy();
  EXPECT_EQ(dying, 1) << "only the first creature with the number dies";
  // All three are still there: a removal message only starts the death, and the instance goes when
  // its animation ends.
  EXPECT_EQ(All(obj::obj_rmzvorpo).size(), 3u);
}

TEST_F(RavineMistTest, DeathPlaysItsAnimationFromTheFirstFrameThenRemovesTheCreature) {
  CInstance* a = Placed(2, 500, 600);
  ASSERT_NE(a, nullptr);
  // Lets the creature run for a few steps first, so that it is an already running creature whose
  // frame must be 0 after the removal message.
  Step(3);
  EXPECT_FALSE(Deliver({0, kMessage, 2, 2}));
  kwl::Frame frame("test", nullptr, nullptr);
  const RingEater c(a);
  EXPECT_TRUE(c.isDead.value().truthy());
  EXPECT_EQ(RavinemistNum(c.state), 10);
  EXPECT_EQ(RavinemistNum(c.image_index), 0);
  EXPECT_EQ(RavinemistNum(c.sprite_index), 759);
  EXPECT_TRUE(kwl::Call(kwl::kFn<"audio_is_playing">, kwl::SoundRef(189)).truthy()) << "heard where it dies";
  Step(2);
  EXPECT_EQ(RavinemistNum(c.sprite_index), 759) << "dying keeps its sprite";
  EXPECT_EQ(All(obj::obj_rmzvorpo).size(), 1u);
  Step(10);
  EXPECT_TRUE(All(obj::obj_rmzvorpo).empty()) << "removed at the last frame of its 8";
}

// States go in pairs that share a sprite, the even one facing with scale 1 and the odd one with
// -1. The creature is still fading here, so the choice does not wait for the fade to end.
TEST_F(RavineMistTest, EachStateChoosesTheSpriteAndFacing) {
  const struct {
    int state;
    int32_t sprite;
    double xscale;
  } cases[] = {{0, 756, 1}, {1, 756, -1}, {2, 757, 1}, {3, 757, -1}, {4, 758, 1}, {5, 758, -1}};
  CInstance* a = Placed(1, 500, 600);
  ASSERT_NE(a, nullptr);
  kwl::Frame frame("test", nullptr, nullptr);
  const RingEater c(a);
  for (const auto& k : cases) {
    c.state = k.state;
    CreatureStep(a);
    EXPECT_EQ(RavinemistNum(c.sprite_index), k.sprite) << k.state;
    EXPECT_EQ(RavinemistNum(c.image_xscale), k.xscale) << k.state;
  }
  c.state = 9;  // not in the table: left as it was
  CreatureStep(a);
  // These are the values left by the last row, state 5, which an unknown state must not disturb.
  EXPECT_EQ(RavinemistNum(c.sprite_index), 758);
  EXPECT_EQ(RavinemistNum(c.image_xscale), -1);
}

TEST_F(RavineMistTest, AFadingCreatureNeitherBitesNorDies) {
  CInstance* p = Local(kKnux);
  CInstance* a = Placed(5, 1100, int(kFloor));
  kwl::Frame frame("test", nullptr, nullptr);
  const Prey player(p);
  player.rings = 3;
  player.isAttacking = true;
  // 62 steps give 62 * 0.016 = 0.992, just short of 1; the next gives 1.008. The player is
  // attacking all along, so only the fade holds the kill back.
  for (int k = 0; k < 62; ++k) CreatureStep(a);
  EXPECT_LT(RavinemistNum(RingEater(a).image_alpha), 1);
  EXPECT_EQ(RavinemistNum(player.rings), 3);
  EXPECT_TRUE(Sent(kKillReport).empty());
  CreatureStep(a);
  EXPECT_GE(RavinemistNum(RingEater(a).image_alpha), 1) << "63 steps of 0.016";
  CreatureStep(a);
  EXPECT_EQ(Sent(kKillReport).size(), 1u) << "awake, the attack kills it";
}

// The timer starts at 10, so one step of contact completes the first eleven. The next bites follow
// at 1 + 11 = 12 and 12 + 11 = 23, which uses up the three rings.
TEST_F(RavineMistTest, ASurvivorInContactLosesARingOnTheFirstStepAndEveryEleventhAfter) {
  CInstance* p = Local(kTails);
  CInstance* a = Awake();
  kwl::Frame frame("test", nullptr, nullptr);
  const Prey player(p);
  player.rings = 3;
  std::vector<int> lost;
  for (int k = 1; k <= 23; ++k) {
    const double before = RavinemistNum(player.rings);
    CreatureStep(a);
    if (RavinemistNum(player.rings) < before) lost.push_back(k);
  }
  EXPECT_EQ(lost, (std::vector<int>{1, 12, 23}));
  EXPECT_EQ(Calls("netsound"), 3) << "each bite is announced to the others";
  EXPECT_EQ(Calls("hurt"), 0);
  EXPECT_TRUE(Sent(kKillReport).empty());

  // Without rings the same steps hurt, knocked away from the way it faces.
  player.image_xscale = -1;
  // These are steps 24 to 34 of the contact, and the bite falls on the last, 23 + 11.
  for (int k = 0; k < 11; ++k) CreatureStep(a);
  EXPECT_EQ(Calls("hurt 20 4 "), 1);
  EXPECT_EQ(RavinemistNum(player.rings), 0);
  // Out of contact the timer stands at 10: the next contact bites at once.
  RingEater(a).x = 3000;
  CreatureStep(a);
  EXPECT_EQ(RavinemistNum(RingEater(a).timer), 10);
  RingEater(a).x = 1100;
  CreatureStep(a);
  EXPECT_EQ(Calls("hurt 20 4 "), 2);
}

TEST_F(RavineMistTest, ThePlayersMovesThatKillItOrSpareIt) {
  struct Case {
    const char* what;
    Character who;
    const char* flag;  // the move: isAttacking, isJumping, isSpinning, or "state" 15 / 4
    double state;
    double revivals;
    bool kills;
    bool bounced;
    bool shaken;
    bool bitten;
  };
  // A row that is neither killing nor bitten is a player the creature leaves alone: the jumping
  // killer, and the demonised Sally and Tails. Being demonised does not stop Amy's state 15 from
  // killing.
  const Case cases[] = {
      {"knuckles attacking", kKnux, "isAttacking", 0, 0, true, false, true, false},
      {"the killer attacking", kExe, "isAttacking", 0, 0, true, false, true, false},
      {"tails attacking", kTails, "isAttacking", 0, 0, false, false, false, true},
      {"amy in state 15", kAmy, "", 15, 0, true, false, false, false},
      {"amy in state 15, demonised", kAmy, "", 15, 2, true, false, false, false},
      {"amy in state 4", kAmy, "", 4, 0, true, true, false, false},
      {"sally in state 15", kSally, "", 15, 0, true, false, false, false},
      {"sally in state 15, demonised", kSally, "", 15, 2, false, false, false, false},
      {"tails jumping", kTails, "isJumping", 0, 0, true, true, false, false},
      {"tails jumping, demonised", kTails, "isJumping", 0, 2, false, false, false, false},
      {"the killer jumping", kExe, "isJumping", 0, 0, false, false, false, false},
      {"cream spinning", kCream, "isSpinning", 0, 0, true, false, false, false},
      {"amy spinning", kAmy, "isSpinning", 0, 0, false, false, false, true},
      {"knuckles standing", kKnux, "", 0, 0, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from an emptied scene and empty records, so the counts below belong to that
    // row alone.
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    Recorded().calls.clear();
    Recorded().messages.clear();
    CInstance* p = Local(c.who);
    CInstance* a = Awake(260);
    kwl::Frame frame("test", nullptr, nullptr);
    const Prey player(p);
    player.rings = 5;
    // All three flags are cleared before the row's own move is set, so nothing left from spawning
    // can decide the outcome.
    player.isAttacking = false;
    player.isJumping = false;
    player.isSpinning = false;
    player.state = c.state;
    player.revivalTimes = c.revivals;
    // Sets the flag by its name, which lets one loop serve rows that use different variables.
    if (*c.flag) kwl::Call(kwl::kFn<"variable_instance_set">, Value(double(p->i_id)), c.flag, true);
    CreatureStep(a);
    const RingEater creature(a);
    // A kill found by the creature's own step sets dead, whereas the server's removal above is
    // seen in isDead. State 10 goes with both.
    EXPECT_EQ(creature.dead.value().truthy(), c.kills);
    EXPECT_EQ(RavinemistNum(creature.state), c.kills ? 10 : 0);
    const auto sent = Sent(kKillReport);
    if (c.kills) {
      ASSERT_EQ(sent.size(), 1u);
      // 260 is 4 + 1 * 256, hence the bytes 4 and 1; the last 0 names the player as the killer.
      EXPECT_EQ(sent[0], (std::vector<int>{0, kKillReport, 4, 1, 0})) << "number 260, killed by the player";
    } else {
      EXPECT_TRUE(sent.empty());
    }
    EXPECT_EQ(Calls(kBounce), c.bounced ? 1 : 0);
    EXPECT_EQ(Calls("shake 25 1 0.2"), c.shaken ? 1 : 0);
    EXPECT_EQ(RavinemistNum(player.rings), c.bitten ? 4 : 5);
    // A reported creature is harmless until the server removes it.
    CreatureStep(a);
    EXPECT_EQ(Sent(kKillReport).size(), c.kills ? 1u : 0u) << "the kill is reported once";
  }
}

TEST_F(RavineMistTest, ADeadPlayerIsIgnoredAndStompBallsOrAShotKillIt) {
  CInstance* p = Local(kTails);
  CInstance* a = Awake(3);
  kwl::Frame frame("test", nullptr, nullptr);
  const Prey player(p);
  player.rings = 2;
  player.hp = 0;
  // 4 is neither the starting value nor a bite about to fall, so finding 10 afterwards shows that
  // a player without hp counts as no contact.
  RingEater(a).timer = 4;
  CreatureStep(a);
  EXPECT_EQ(RavinemistNum(player.rings), 2);
  EXPECT_EQ(RavinemistNum(RingEater(a).timer), 10);
  player.hp = 100;

  // A stomp ball on it: reported by object, and the step ends at once.
  CInstance* ball = Make(kStompBalls, 1100, kFloor - 12);
  // The player is alive and in contact again, so a step that ran to its end would have changed
  // this 4.
  RingEater(a).timer = 4;
  CreatureStep(a);
  ASSERT_EQ(Sent(kKillReport).size(), 1u);
  EXPECT_EQ(Sent(kKillReport)[0], (std::vector<int>{0, kKillReport, 3, 0, 1}));
  EXPECT_TRUE(RingEater(a).dead.value().truthy());
  EXPECT_EQ(RavinemistNum(RingEater(a).timer), 4) << "the step ended before the timer";
  kwl::Call(kwl::kFn<"instance_destroy">, Value(double(ball->i_id)));

  // A Tails shot on another, away from the ball: reported by object, and the
  // same step resets the timer.
  CInstance* b = Placed(4, 2000, int(kFloor));
  RingEater(b).image_alpha = 1;
  Make(obj::obj_tails_projectile, 2000, kFloor - 12);
  RingEater(b).timer = 4;
  CreatureStep(b);
  ASSERT_EQ(Sent(kKillReport).size(), 2u);
  // The ball's report is still in the record, so this one is the second.
  EXPECT_EQ(Sent(kKillReport)[1], (std::vector<int>{0, kKillReport, 4, 0, 1}));
  EXPECT_EQ(RavinemistNum(RingEater(b).timer), 10);
  EXPECT_EQ(RavinemistNum(player.rings), 2);
}

}  // namespace
