// The End Step's own sends: the control gate and keep-alive timing, and the
// layout of the local player's state message for killers and survivors.
#include <functional>
#include <numbers>

#include "game/net/net_fixture.h"

// Declared outside the unnamed namespace on purpose: inside it, this would name a separate
// function local to this file, and the call would not reach the event.
void kwl_Object_obj_netclient_Step_2(CInstance* self, CInstance* other);

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

// The variables of the local player that these tests set before a step. The view writes straight
// into the instance, so a change made through it is what the next End Step reads.
struct Body : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"xspd"> xspd{*this};
  Field<"yspd"> yspd{*this};
  Field<"gspd"> gspd{*this};
  Field<"isGrounded"> isGrounded{*this};
  Field<"state"> state{*this};
  Field<"angle"> angle{*this};
  Field<"image_index"> image_index{*this};
  Field<"hp"> hp{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"rings"> rings{*this};
  Field<"attackCharge"> attackCharge{*this};
  Field<"effectTime"> effectTime{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"redRingTimer"> redRingTimer{*this};
  Field<"isAttacking"> isAttacking{*this};
  Field<"shieldTimer"> shieldTimer{*this};
  Field<"invisTimer"> invisTimer{*this};
  Field<"slimeTimer"> slimeTimer{*this};
};

class EndStepTest : public NetTest {
 protected:
  // Starts from a connected client whose room is drawn, with both ready flags off. LocalPlayer
  // turns on `isReady`, and a test that needs the server ready sets that itself.
  void SetUp() override {
    NetTest::SetUp();
    const game::NetClient c = Client();
    c.isConnected = true;
    c.isInit = true;
    c.isReady = false;
    c.isServerReady = false;
  }
  // Calls the event with the client as both self and other. The empty Value is there because the
  // event returns nothing while Run's callback gives a result.
  void EndStep() {
    CInstance* client = Instance_Resolve(game::object::obj_netclient);
    Run([&] {
      kwl_Object_obj_netclient_Step_2(client, client);
      return Value();
    });
  }
  // A local player of that character (0: a killer of killer number `killer`)
  // with every state variable at rest.
  CInstance* LocalPlayer(int character, int killer = -1) {
    // The same object serves for every character: what the message looks like is decided by
    // `global.character` and `global.exeCharacter`, set below.
    CInstance* p = Instance_CreateDepth(game::object::obj_tails, 0, nullptr, nullptr, 0, 0);
    const Body b(p);
    b.x = 100;
    b.y = 200;
    b.xspd = 0;
    b.yspd = 0;
    b.gspd = 0;
    b.isGrounded = true;
    b.state = 0;
    b.angle = 0;
    b.image_index = 0;
    b.hp = 3;
    b.revivalTimes = 0;
    b.rings = 0;
    b.attackCharge = 0;
    b.effectTime = 0;
    b.hurttime = 0;
    b.redRingTimer = 0;
    b.shieldTimer = 0;
    b.invisTimer = 0;
    b.slimeTimer = 0;
    b.isAttacking = false;
    // The global holds the player's instance id as a number, not a pointer.
    game::global.player = Value(double(p->i_id));
    game::global.character = character;
    game::global.exeCharacter = killer;
    // The keep-alive test does not call this helper and so runs with `isReady` still false, with
    // no player state in the buffer to hide message 109.
    Client().isReady = true;
    return p;
  }
};

TEST_F(EndStepTest, ControlsWaitForTheServerAndTheKeepAliveGoesOutOnceASecond) {
  const game::NetClient c = Client();
  // Counts the wait before the first keep-alive: 30 steps pass without one and the 31st sends it.
  // From then on the gap is 60 steps, hence 31, 91 and 151.
  c.sendTimeout = 30;
  c.isServerReady = true;
  std::vector<int> keepAlives;
  for (int step = 1; step <= 151; ++step) {
    // Starts another message in the send buffer. Without it, a keep-alive would still lie there on
    // the following steps and be counted again.
    game::cpacket_udp(1);
    // Turned on before each step, so finding it off afterwards means this very step held the
    // controls back.
    game::global.playerControls = true;
    EndStep();
    const bool controls = game::global.playerControls.value().truthy();
    EXPECT_EQ(controls, step >= 31) << step;
    if (Message(UdpBuffer()) == ByteList{0, 109}) keepAlives.push_back(step);
  }
  EXPECT_EQ(keepAlives, (std::vector<int>{31, 91, 151}));
}

TEST_F(EndStepTest, NothingIsSentBeforeTheRoomIsDrawnOrTheServerReady) {
  LocalPlayer(2);
  Client().isInit = false;
  // Leaves {0, 1} in the buffer as a mark. Finding it unchanged after the step shows that no
  // message was written over it.
  game::cpacket_udp(1);
  EndStep();
  EXPECT_EQ(Message(UdpBuffer()), (ByteList{0, 1}));
  // Drawn, server not ready: the state goes out, the controls stay off.
  Client().isInit = true;
  game::global.playerControls = true;
  EndStep();
  EXPECT_EQ(Message(UdpBuffer()).at(1), 106);
  EXPECT_FALSE(game::global.playerControls.value().truthy());
}

// A killer's message has 16 bytes with the flags in byte 15; a survivor's has 20 with the flags in
// byte 19. Survivor 1 adds three bytes after the flags, making 23.
TEST_F(EndStepTest, ThePlayerStateHasTheLayoutOfItsCharacter) {
  struct Case {
    const char* what;
    int character, killer;
    // Applied on top of the resting values, so a row states just what differs from a player
    // standing still.
    std::function<void(const Body&)> set;
    size_t length;
    size_t flagsAt;
    int flags;
  };
  const Case cases[] = {
      {"killer at rest", 0, 1, [](const Body&) {}, 16, 15, 0},
      {"first killer swinging, frame 2", 0, 0,
       [](const Body& b) {
         b.isAttacking = true;
         b.state = 15;
         b.image_index = 2;
       },
       16, 15, 0},
      {"first killer swinging, frame 3", 0, 0,
       [](const Body& b) {
         // For the first killer, `isAttacking` alone is not enough: in state 15, frame 2 still
         // gives 0 and frame 3 gives the attack bit 16.
         b.isAttacking = true;
         b.state = 15;
         b.image_index = 3;
       },
       16, 15, 16},
      {"second killer attacking in any state, hurt", 0, 1,
       [](const Body& b) {
         // The state is left at 0 here, and the attack is sent all the same: 16 for attacking + 4
         // for hurt = 20.
         b.isAttacking = true;
         b.hurttime = 4;
       },
       16, 15, 20},
      {"first killer invisible", 0, 0, [](const Body& b) { b.invisTimer = 9; }, 16, 15, 64},
      {"second killer slimed", 0, 1, [](const Body& b) { b.slimeTimer = 9; }, 16, 15, 128},
      {"second killer slimed in state 23", 0, 1,
       [](const Body& b) {
         // State 23 holds back the slime bit: the same timer gives 128 in the row above and 0
         // here.
         b.slimeTimer = 9;
         b.state = 23;
       },
       16, 15, 0},
      {"survivor 2 attacking with a red ring", 2, -1,
       [](const Body& b) {
         // 16 for attacking + 8 for the red ring = 24.
         b.isAttacking = true;
         b.redRingTimer = 1;
       },
       20, 19, 24},
      {"survivor 5 attacking does not say so", 5, -1, [](const Body& b) { b.isAttacking = true; }, 20, 19, 0},
      {"survivor 6 shielded and attacking", 6, -1,
       [](const Body& b) {
         // 16 for attacking + 32 for the shield = 48. Unlike survivor 5, survivor 6 does report
         // its attack.
         b.isAttacking = true;
         b.shieldTimer = 5;
       },
       20, 19, 48},
      {"survivor 1 with its tail", 1, -1, [](const Body& b) { b.effectTime = 3; }, 23, 19, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* p = LocalPlayer(k.character, k.killer);
    k.set(Body(p));
    EndStep();
    const ByteList m = Message(UdpBuffer());
    // Must come before the bytes are read: it ends the test on a wrong length, so the indexes
    // below stay inside the message.
    ASSERT_EQ(m.size(), k.length);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 106);
    // The low byte comes first, so the two are joined by shifting the second up by 8.
    EXPECT_EQ(m[2] | (m[3] << 8), 100);  // x
    EXPECT_EQ(m[4] | (m[5] << 8), 200);  // y
    EXPECT_EQ(m[k.flagsAt], k.flags);
    // Each row makes its own player, so the old one is removed before the next is created.
    Instance_Destroy(p);
  }
}

TEST_F(EndStepTest, TheAngleGoesOutInDegreesAndCoordinatesWrap) {
  CInstance* p = LocalPlayer(3);
  const Body b(p);
  b.angle = std::numbers::pi / 2;
  // Sent as 16 unsigned bits: -5 becomes 65536 - 5 = 65531, which the receiving side turns back
  // into -5.
  b.x = -5;
  b.rings = -2;
  EndStep();
  const ByteList m = Message(UdpBuffer());
  ASSERT_EQ(m.size(), 20u);
  EXPECT_EQ(m[2] | (m[3] << 8), 65531);
  // The game holds the angle in radians, and pi / 2 goes out as 90. The cast reads the two bytes
  // as a signed number.
  EXPECT_EQ(int16_t(m[11] | (m[12] << 8)), 90);
  // Rings keep their sign as well: the bytes hold 65534, which is -2 as a signed 16-bit number.
  EXPECT_EQ(int16_t(m[17] | (m[18] << 8)), -2);
}

}  // namespace
