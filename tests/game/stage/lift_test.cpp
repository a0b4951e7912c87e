// PricelessFreedom's lifts on the real data file: the fade in and out, the one
// request a touch sends, the server's grant, move, arrival and reset, the
// rider held 16 px above the lift through a whole frame with its riding pose,
// and no other player ever held.
#include "game/stage/lift.h"
#include "stage_fixture.h"

// Follows a lift through its cycle: fade in, touch, request, grant, ride, arrival, fade out and
// reset. Small helpers build the server's messages byte by byte and hand them to the client, and
// the results are read from the lift, the rider and the global controls switch. Scene steps do not
// run draw events, so a test that looks at the rider's final place or pose must call DrawPass
// after Step. Whether the rider's id equals LocalId decides if the lift may take hold of the
// player.
void kwl_Object_obj_pf_lift_Draw_76(CInstance* self, CInstance* other);
void kwl_Object_obj_pf_lift_Draw_72(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::Lift;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kLift = 62, kAskForRide = 97;

double LiftNum(const kwl::Num& n) { return n.real(); }
// Splits a value into two bytes, low byte first, as the messages carry it: 300 becomes 44 and 1.
std::vector<int> U16(int v) { return {v & 0xFF, v >> 8}; }

struct Rider : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"yspd"> yspd{*this};
  Field<"state"> state{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_speed"> image_speed{*this};
};

class LiftTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
  }
  CInstance* PlaceLift(int nid, double x, double y) {
    CInstance* lift = Make(obj::obj_pf_lift, x, y);
    kwl::Frame frame("test", lift, lift);
    Lift(lift).nid = nid;
    return lift;
  }
  // Action 0 gives the lift to a rider. No request has to come first, which lets a test start a
  // ride without the fade and the touch.
  void Grant(int nid, int rider) {
    std::vector<int> m = {0, kLift, 0, nid};
    for (int b : U16(rider)) m.push_back(b);
    Deliver(m);
  }
  void Arrive(int nid, int rider, int y) {
    std::vector<int> m = {0, kLift, 2, nid};
    // The rider's id comes before the height, and both take two bytes.
    for (int v : {rider, y})
      for (int b : U16(v)) m.push_back(b);
    Deliver(m);
  }
  // Action 3 names no rider, only the height the lift goes back to.
  void Reset(int nid, int y) {
    std::vector<int> m = {0, kLift, 3, nid};
    for (int b : U16(y)) m.push_back(b);
    Deliver(m);
  }
  // The lift's part of the draw pass (the scene's steps draw nothing).
  static void DrawPass(CInstance* lift) {
    // Event 76 goes before 72, as pre-draw comes before draw-begin in a GameMaker frame.
    kwl_Object_obj_pf_lift_Draw_76(lift, lift);
    kwl_Object_obj_pf_lift_Draw_72(lift, lift);
  }
  static int LocalId() { return int(Client().nid.value().num().real()); }
  static bool Controls() {
    // Bound to the global place and not to an instance, so it needs no frame of its own.
    struct G : kwl::View {
      G() : View(kwl::Place::Global()) {}
      Field<"playerControls"> playerControls{*this};
    };
    return G().playerControls.value().truthy();
  }
};

TEST_F(LiftTest, ATouchOnAShownLiftAsksOnceAndTheServersGrantHoldsTheRider) {
  Block(0, kFloor, 2048, 64);
  CInstance* p = Spawn(kTails, 600, kStanding);
  Step(1);
  // Placed right on the player, so the touch lasts from the first step and only the fade can hold
  // the request back.
  CInstance* lift = PlaceLift(2, 600, kStanding);
  kwl::Frame frame("test", nullptr, nullptr);
  const Lift l(lift);
  EXPECT_EQ(LiftNum(l.depth), -2);
  // Pins the fade's length: after 62 steps the lift is still short of full alpha, and the 63rd
  // step brings it there.
  Step(62);
  EXPECT_LT(LiftNum(l.image_alpha), 1);
  EXPECT_TRUE(Sent(kAskForRide).empty()) << "not until fully shown";
  Step(1);
  EXPECT_GE(LiftNum(l.image_alpha), 1);
  // The player goes on touching the lift for five more steps, and there must still be a single
  // request.
  Step(5);
  ASSERT_EQ(Sent(kAskForRide).size(), 1u);
  EXPECT_EQ(Sent(kAskForRide)[0], (std::vector<int>{0, kAskForRide, 2}));
  EXPECT_TRUE(l.activated.value().truthy());

  Grant(2, LocalId());
  EXPECT_EQ(LiftNum(l.pid), LocalId());
  EXPECT_FALSE(Controls());
  const Rider rider(p);
  EXPECT_EQ(LiftNum(rider.x), 600);
  EXPECT_EQ(LiftNum(rider.y), kStanding) << "first at the lift's origin";
  // The server moves the lift; the rider stays 16 px above it through the frame.
  std::vector<uint8_t> move = {0, kLift, 9, 2};
  // Completes eight bytes: the four above, two for the rider's id and two for the new height, 200
  // as 200 and 0.
  for (int v : {LocalId(), 200})
    for (int b : U16(v)) move.push_back(uint8_t(b));
  {
    const Value buffer = Client().buffer.value();
    auto* bytes = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    // Clears the whole message first, so that no bytes of an earlier one are left behind the eight
    // written here.
    std::memset(bytes, 0, game::buf::kMessageSize);
    std::memcpy(bytes, move.data(), move.size());
    // The bytes were written through the raw address, so the read position is set to the start
    // separately.
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    CInstance* client = All(game::object::obj_netclient).at(0);
    // The script runs as the net client, whose instance has to be the current one during the call.
    kwl::Frame as("test", client, client);
    kwl::Script("kwl_Script_net_udpprocess")(buffer);
  }
  EXPECT_EQ(LiftNum(l.y), 200);
  Step(3);
  DrawPass(lift);
  // 200 - 16 = 184, read after the draw pass so that it is the height the frame ends with.
  EXPECT_EQ(LiftNum(rider.y), 184);
  EXPECT_EQ(LiftNum(rider.x), 600);
  EXPECT_EQ(LiftNum(rider.state), 5);
  EXPECT_EQ(LiftNum(rider.sprite_index), 843) << "a survivor's riding pose";
  EXPECT_EQ(LiftNum(rider.image_speed), 0.5);
  EXPECT_EQ(Sent(kAskForRide).size(), 1u) << "asked once";

  Arrive(2, LocalId(), 300);
  EXPECT_TRUE(Controls());
  EXPECT_EQ(LiftNum(l.y), 300);
  EXPECT_EQ(LiftNum(l.pid), 0);
  EXPECT_TRUE(l.shouldFade.value().truthy());
  // On arrival the rider is put at the lift's own height, 300, and no longer 16 px above it.
  EXPECT_EQ(LiftNum(rider.y), 300);
  EXPECT_EQ(LiftNum(rider.yspd), -3) << "a hop off the lift";
  // One step more than the fade in took, enough for the alpha to come down to about zero.
  Step(64);
  EXPECT_LE(LiftNum(l.image_alpha), 0.001);
  Reset(2, 500);
  EXPECT_FALSE(l.shouldFade.value().truthy());
  EXPECT_FALSE(l.activated.value().truthy());
  EXPECT_EQ(LiftNum(l.y), 500);
}

TEST_F(LiftTest, AnotherPlayersRideHoldsNobodyHereAndUnknownLiftsChangeNothing) {
  Block(0, kFloor, 2048, 64);
  CInstance* p = Spawn(kTails, 100, kStanding);
  Step(1);
  CInstance* lift = PlaceLift(1, 600, 200);
  PlaceLift(3, 900, 200);
  kwl::Frame frame("test", nullptr, nullptr);
  const Lift l(lift);
  Deliver({1, kLift, 0, 1, 9, 0});  // relayed: ignored
  EXPECT_FALSE(l.activated.value().truthy());
  EXPECT_FALSE(Deliver({0, kLift, 0, 7, 9, 0}));  // no lift 7: the rider is not read
  // Four bytes were read, up to the lift's number; the two of the rider's id stay unread.
  EXPECT_EQ(ReadPosition(), 4);
  Grant(1, 9);
  EXPECT_TRUE(l.activated.value().truthy());
  EXPECT_EQ(LiftNum(l.pid), 9);
  EXPECT_TRUE(Controls());
  // Longer than the 63 steps of the fade, so the lift is fully shown while the other player rides.
  // Had it taken hold of the local player, x would be near 600 and not 100.
  Step(70);
  const Rider rider(p);
  EXPECT_NEAR(LiftNum(rider.x), 100, 8) << "only the rider's own client holds it";
  Arrive(1, 9, 250);
  EXPECT_TRUE(Controls());
  EXPECT_EQ(LiftNum(l.y), 250);
}

TEST_F(LiftTest, EachKillerAndSurvivorRidesInItsOwnPose) {
  struct Case {
    Character who;
    int exeCharacter;
    double revivals;
    int32_t pose;
  };
  // The same survivor has two poses, 843 without a revival and 337 after two. For the killers
  // exeCharacter goes from 0 to 3 along with the character spawned.
  const Case cases[] = {{kTails, 0, 0, 843}, {kTails, 0, 2, 337}, {kSally, 0, 0, 787},
                        {kExe, 0, 0, 355},   {kChaos, 1, 0, 153}, {kExetior, 2, 0, 409}, {kExeller, 3, 0, 389}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    ClearScene();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    Block(0, kFloor, 2048, 64);
    CInstance* p = Spawn(c.who, 600, kStanding);
    Step(1);
    kwl::Frame frame("test", nullptr, nullptr);
    game::global.exeCharacter = c.exeCharacter;
    struct Revived : kwl::View {
      using View::View;
      Field<"revivalTimes"> revivalTimes{*this};
    };
    // Only the survivors, which come before kExe in the enumeration, are given a revival count.
    if (c.who < kExe) Revived(p).revivalTimes = c.revivals;
    CInstance* lift = PlaceLift(1, 600, 200);
    Grant(1, LocalId());
    Step(1);
    DrawPass(lift);
    EXPECT_EQ(LiftNum(Rider(p).sprite_index), c.pose);
  }
}

}  // namespace
