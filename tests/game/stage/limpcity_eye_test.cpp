// LimpCity's eyes on the real data file: the terminal's request for a camera
// (message 90) by a local player on it looking down or up, with enough
// charge; the server's grant and release (message 50) that move the local
// camera onto the camera eye and back; the give-back on letting go or
// stepping off; the charge frame; the hang from a standing chain; and the
// camera eye's pupil turned to the nearest player within reach.
#include "game/stage/limpcity.h"
#include "../draw_recorder.h"
#include "stage_fixture.h"

// The tests call the terminal's step handlers or the camera eye's draw directly, so a change comes
// from that one handler or from a message given to Deliver. The fixture ties the objects together
// by number: terminal 1 and camera eye 3, with a player standing where the terminal is. A test
// writes the player's look flags through Look, plays the server's part with Deliver, then reads
// the instances' fields, game::global.cameraMode and the messages in Recorded(). Recorded messages
// pile up, so a test clears them before the step whose requests it counts.
void kwl_Object_obj_limpcity_eyeA_Step_0(CInstance* self, CInstance* other);
void kwl_Object_obj_limpcity_eyeA_Step_2(CInstance* self, CInstance* other);
void kwl_Object_obj_limpcity_eyeB_Draw_0(CInstance* self, CInstance* other);

namespace {

using namespace gametest;
using game::stage::ChainLink;
using game::stage::Eye;
namespace obj = game::stage::object;
using kwl::Value;

constexpr int kGrant = 50, kRequest = 90;
// Sprite indices: the camera eye itself takes kIdle or kInUse, while its pupil is drawn as kIdle
// or kLooking.
constexpr int32_t kIdle = 517, kInUse = 518, kLooking = 519;

double LimpcityEyeNum(const kwl::Num& n) { return n.real(); }

// Serves the local player and the puppets alike, since the draw test places both through the same
// fields.
struct Looker : kwl::View {
  using View::View;
  Field<"isDead"> isDead{*this};
  Field<"isLookingDown"> isLookingDown{*this};
  Field<"isLookingUp"> isLookingUp{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"visible"> visible{*this};
};

// Reads which instance the view's camera follows; the value is an instance id, to be compared with
// i_id and not with a nid.
struct Target : kwl::View {
  using View::View;
  Field<"target"> target{*this};
};

class LimpCityEyeTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (All(obj::obj_camera).empty()) Make(obj::obj_camera, 0, 0);
    Block(0, kFloor, 4096, 64);
    m_p = Spawn(kTails, 1100, kStanding);
    Step(1);
    // Made after the room's step and at the player's own spot, so the player is on the terminal at
    // the first Look and the terminal has not stepped before it.
    m_terminal = Make(obj::obj_limpcity_eyeA, 1100, kStanding);
    m_camera = Make(obj::obj_limpcity_eyeB, 1600, 200);
    kwl::Frame frame("test", nullptr, nullptr);
    Eye(m_terminal).nid = 1;
    // Looking down asks for camera 4 and looking up for camera 3. The fixture makes an eye for
    // number 3 alone, so the grants below name 3.
    Eye(m_terminal).target1 = 4;
    Eye(m_terminal).target2 = 3;
    Eye(m_camera).nid = 3;
    game::global.cameraMode = 0;
  }
  // The terminal's step with the player looking so.
  void Look(bool down, bool up) {
    kwl::Frame frame("test", nullptr, nullptr);
    Looker(m_p).isLookingDown = down;
    Looker(m_p).isLookingUp = up;
    kwl_Object_obj_limpcity_eyeA_Step_0(m_terminal, m_terminal);
  }
  // The request puts take or give-back before the terminal's number 1. Message 50 has the two the
  // other way round, so {0, 50, 1, 0, ...} is a release for terminal 1.
  static std::vector<int> Request(bool take, int camera) { return {0, kRequest, take ? 1 : 0, 1, camera}; }
  CInstance* m_p = nullptr;
  CInstance* m_terminal = nullptr;
  CInstance* m_camera = nullptr;
};

TEST_F(LimpCityEyeTest, LookingDownOrUpOnATerminalWithChargeAsksOnceForItsCamera) {
  struct Case {
    const char* what;
    double charge;
    bool down, up;
    int camera;  // asked for; 0: nothing sent
  };
  // The charges 19 and 20 lie on either side of the least charge that sends a request.
  const Case cases[] = {{"too little charge", 19, true, false, 0},
                        {"looking down", 20, true, false, 4},
                        {"looking up", 100, false, true, 3},
                        {"both: down wins", 100, true, true, 4},
                        {"not looking", 100, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kwl::Frame frame("test", m_terminal, m_terminal);
    // The flag would still be set from the previous case's request, and the terminal would then
    // stay silent.
    Eye(m_terminal).requested = false;
    Eye(m_terminal).charge = c.charge;
    Recorded().messages.clear();
    Look(c.down, c.up);
    EXPECT_TRUE(Eye(m_terminal).over.value().truthy()) << "the prompt shows";
    if (c.camera == 0) {
      EXPECT_TRUE(Sent(kRequest).empty());
      continue;
    }
    ASSERT_EQ(Sent(kRequest).size(), 1u);
    EXPECT_EQ(Sent(kRequest)[0], Request(true, c.camera));
    Look(c.down, c.up);
    EXPECT_EQ(Sent(kRequest).size(), 1u) << "asked once until the server answers";
  }
}

TEST_F(LimpCityEyeTest, TheGrantMovesTheCameraOntoTheEyeAndLettingGoGivesItBack) {
  Look(true, false);
  // After the terminal's number and the 1 for a grant come the player's net id, a 0, the camera's
  // number 3 and the charge 59. The message decides which eye is used: it is number 3 here,
  // although looking down asks for camera 4.
  Deliver({0, kGrant, 1, 1, kLocalNetId, 0, 3, 59});
  kwl::Frame frame("test", nullptr, nullptr);
  const Eye terminal(m_terminal), camera(m_camera);
  EXPECT_FALSE(terminal.requested.value().truthy());
  EXPECT_TRUE(terminal.used.value().truthy());
  EXPECT_EQ(LimpcityEyeNum(terminal.useID), kLocalNetId);
  EXPECT_EQ(LimpcityEyeNum(terminal.charge), 59);
  EXPECT_TRUE(camera.used.value().truthy());
  EXPECT_EQ(LimpcityEyeNum(camera.sprite_index), kInUse);
  // This 4 is a value of cameraMode, not a camera number; the grant was for camera 3.
  EXPECT_EQ(LimpcityEyeNum(game::global.cameraMode), 4);
  EXPECT_EQ(LimpcityEyeNum(Target(All(obj::obj_camera).at(0)).target), m_camera->i_id);
  Recorded().messages.clear();
  Look(false, true);  // still looking: still using, whichever way
  EXPECT_TRUE(Sent(kRequest).empty());
  EXPECT_EQ(LimpcityEyeNum(terminal.image_index), 2) << "charge 59: frame floor(2.95)";
  Look(false, false);
  // The mode returns in the same step, before any release has come; the give-back request is what
  // goes on until then.
  EXPECT_EQ(LimpcityEyeNum(game::global.cameraMode), 0) << "at once";
  Look(false, false);
  ASSERT_EQ(Sent(kRequest).size(), 2u) << "every step until the server answers";
  EXPECT_EQ(Sent(kRequest)[0], Request(false, 3));
  Deliver({0, kGrant, 1, 0, kLocalNetId, 0, 3, 59});
  EXPECT_FALSE(camera.used.value().truthy());
  EXPECT_EQ(LimpcityEyeNum(camera.sprite_index), kIdle);
  Recorded().messages.clear();
  // With the release taken in, the same look no longer sends a give-back.
  Look(false, false);
  EXPECT_TRUE(Sent(kRequest).empty());
}

// Message 50 reaches the first terminal and the first camera eye of its
// numbers in instance order (as a with block visits them); a camera eye
// granted to the local player where no camera is there to look through it
// keeps its sprite.
TEST_F(LimpCityEyeTest, TheGrantReachesTheFirstEyeOfItsNumbersAndWithoutACameraLeavesItsSprite) {
  // The second pair gets the same numbers 1 and 3, so a grant matches two terminals and two camera
  // eyes.
  CInstance* terminal2 = Make(obj::obj_limpcity_eyeA, 2000, kStanding);
  CInstance* camera2 = Make(obj::obj_limpcity_eyeB, 2400, 200);
  // The first instance a with block over the object visits.
  const auto first = [](int32_t object) {
    kwl::Frame frame("test", nullptr, nullptr);
    CInstance* found = nullptr;
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      found = i;
      // Returning false ends the visit, so found keeps the first instance and not the last.
      return false;
    });
    return found;
  };
  {
    kwl::Frame frame("test", nullptr, nullptr);
    Eye(terminal2).nid = 1;
    Eye(camera2).nid = 3;
  }
  // The visiting order is looked up rather than taken from the order of creation, so the checks
  // hold whichever instance comes first.
  CInstance* const firstA = first(obj::obj_limpcity_eyeA);
  CInstance* const secondA = firstA == m_terminal ? terminal2 : m_terminal;
  CInstance* const firstB = first(obj::obj_limpcity_eyeB);
  CInstance* const secondB = firstB == m_camera ? camera2 : m_camera;
  Deliver({0, kGrant, 1, 1, kLocalNetId, 0, 3, 40});
  {
    kwl::Frame frame("test", nullptr, nullptr);
    EXPECT_TRUE(Eye(firstA).used.value().truthy());
    EXPECT_EQ(LimpcityEyeNum(Eye(firstA).charge), 40);
    EXPECT_FALSE(Eye(secondA).used.value().truthy()) << "only the first terminal";
    EXPECT_TRUE(Eye(firstB).used.value().truthy());
    EXPECT_EQ(LimpcityEyeNum(Eye(firstB).sprite_index), kInUse);
    EXPECT_FALSE(Eye(secondB).used.value().truthy()) << "only the first camera eye";
    EXPECT_NE(LimpcityEyeNum(Eye(secondB).sprite_index), kInUse);
    EXPECT_EQ(LimpcityEyeNum(Target(All(obj::obj_camera).at(0)).target), firstB->i_id);
  }
  // Releases the first pair, so its eye is back on the idle sprite and the kIdle checked at the
  // end means that the next grant left it alone.
  Deliver({0, kGrant, 1, 0, kLocalNetId, 0, 3, 40});
  for (CInstance* c : All(obj::obj_camera)) Instance_Destroy(c);
  // Completes the destruction before the next grant, which could otherwise still find a camera.
  Run_ProcessDeferred();
  game::global.cameraMode = 0;
  Deliver({0, kGrant, 1, 1, kLocalNetId, 0, 3, 30});
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_TRUE(Eye(firstA).used.value().truthy());
  EXPECT_EQ(LimpcityEyeNum(Eye(firstA).charge), 30);
  EXPECT_TRUE(Eye(firstB).used.value().truthy());
  EXPECT_EQ(LimpcityEyeNum(Eye(firstB).sprite_index), kIdle) << "no camera: its sprite stays";
  // The mode changes even with no camera to move. It was set to 0 above, so the 4 comes from this
  // second grant.
  EXPECT_EQ(LimpcityEyeNum(game::global.cameraMode), 4);
}

TEST_F(LimpCityEyeTest, SteppingOffGivesTheCameraBackAndADeadPlayerSendsNothing) {
  // No request came before this: the grant alone puts the terminal in use.
  Deliver({0, kGrant, 1, 1, kLocalNetId, 0, 3, 100});
  kwl::Frame frame("test", nullptr, nullptr);
  Looker(m_p).isDead = true;
  Recorded().messages.clear();
  Look(false, false);
  EXPECT_TRUE(Sent(kRequest).empty()) << "dead: no give-back";
  EXPECT_EQ(LimpcityEyeNum(game::global.cameraMode), 4);
  Looker(m_p).isDead = false;
  // The terminal is moved by its anchor oX while the player stays put, which ends the contact as
  // walking off would.
  Eye(m_terminal).oX = 3000;  // off the terminal
  Look(false, false);
  ASSERT_EQ(Sent(kRequest).size(), 1u);
  EXPECT_EQ(Sent(kRequest)[0], Request(false, 3));
  EXPECT_EQ(LimpcityEyeNum(game::global.cameraMode), 0);
  EXPECT_FALSE(Eye(m_terminal).over.value().truthy());
  // Another player's grant moves nothing here.
  Deliver({0, kGrant, 1, 1, kLocalNetId + 1, 0, 3, 100});
  EXPECT_EQ(LimpcityEyeNum(game::global.cameraMode), 0);
  // The eye is marked used whoever holds it, whereas the camera mode changes only for the local
  // player's net id.
  EXPECT_TRUE(Eye(m_camera).used.value().truthy());
}

TEST_F(LimpCityEyeTest, AnEyeHangsBelowAHangingChainAndAboveAStandingOne) {
  CInstance* chain = Make(obj::obj_limpcity_eyechain2, 500, 600);
  kwl::Frame frame("test", nullptr, nullptr);
  ChainLink(chain).sid = 8;
  // Set by hand, because the chain's own step, which would turn it over, does not run here.
  ChainLink(chain).image_angle = 180;
  Eye(m_terminal).tid = 8;
  kwl_Object_obj_limpcity_eyeA_Step_2(m_terminal, m_terminal);
  // Turned over, the 20 px link reaches up.
  EXPECT_NEAR(LimpcityEyeNum(Eye(m_terminal).oX), 500 + 3 + 2, 1e-4);
  // 600 - 20 + 2 = 582: the link's length is taken off y instead of added, so the eye's anchor
  // lies above the chain's 600.
  EXPECT_NEAR(LimpcityEyeNum(Eye(m_terminal).oY), 600 - 20 + 2, 1e-4);
  EXPECT_EQ(LimpcityEyeNum(Eye(m_terminal).offset), -14);
}

TEST_F(LimpCityEyeTest, AUsedCameraEyeLooksAtTheNearestPlayerWithin270Pixels) {
  struct Case {
    const char* what;
    double puppetDx;  // from the eye; 0: no puppet
    bool puppetVisible;
    double playerDx;  // the local player's distance, along x
    int32_t sprite;
    double angle;
  };
  // Everyone stands at the eye's height, so the pupil's angle is 0 to the right and 180 to the
  // left. The puppet at 300 px is out of reach and leaves the pupil idle; the one at -200 is in
  // reach and gives 180. The invisible puppet at 100 is passed over for the player at 250. In the
  // tie at 250 px the angle 0 shows that the player on the right was chosen, not the puppet on the
  // left.
  const Case cases[] = {{"the puppet nearer but beyond sight", 300, true, 400, kIdle, 0},
                        {"the puppet in sight", -200, true, 400, kLooking, 180},
                        {"an invisible puppet", 100, false, 250, kLooking, 0},
                        {"a puppet at 512", 512, true, 600, kIdle, 0},
                        {"a tie goes to the player", -250, true, 250, kLooking, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's puppet, which would otherwise still compete for nearest.
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(obj::obj_player_puppet));
    kwl::Frame frame("test", nullptr, nullptr);
    const Eye camera(m_camera);
    camera.used = true;
    camera.x = 1600;
    camera.y = 200;
    Looker(m_p).x = 1600 + c.playerDx;
    Looker(m_p).y = 200;
    if (c.puppetDx != 0) {
      CInstance* puppet = MakePuppet(9, 1);
      Looker(puppet).x = 1600 + c.puppetDx;
      Looker(puppet).y = 200;
      Looker(puppet).visible = c.puppetVisible;
    }
    const DrawRecorder drawn;
    kwl_Object_obj_limpcity_eyeB_Draw_0(m_camera, m_camera);
    // Ends the test if the pupil is missing, since the next line reads the second sprite drawn.
    ASSERT_EQ(DrawRecorder::Drawn().size(), 2u) << "the eye, then its pupil";
    const DrawnSprite pupil = DrawRecorder::Drawn()[1];
    EXPECT_EQ(pupil.sprite, c.sprite);
    EXPECT_EQ(pupil.frame, 5);
    EXPECT_NEAR(pupil.angle, c.angle, 1e-6);
  }
  kwl::Frame frame("test", nullptr, nullptr);
  Eye(m_camera).used = false;
  const DrawRecorder drawn;
  kwl_Object_obj_limpcity_eyeB_Draw_0(m_camera, m_camera);
  EXPECT_EQ(DrawRecorder::Drawn().size(), 1u) << "unused: the eye alone";
}

}  // namespace
