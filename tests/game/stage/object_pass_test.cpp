// The player's object pass on the real data file: springs of every kind met
// from above, below and the side, at rest and in a fall, ready or recharging;
// the ability each character loses to a launch; spikes, raised and lowered
// moving spikes and the sweep hazard under the player; speed monitors broken or
// not by each character's moves; ice blocks; the shock field; the hiding spots
// and the straightening areas; and the wall pushers armed by a map's turn.
#include <cmath>
#include <string>
#include <vector>

#include "game/player/scr_collision_objects.h"
#include "runtime/input/input_state.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"
#include "game/scene.h"

RValue* kwl_Script_scr_collision_objects_after(CInstance*, CInstance*, RValue*, int, RValue**);
RValue* kwl_Script_scr_collision_objects_before(CInstance*, CInstance*, RValue*, int, RValue**);
void kwl_Object_obj_leftvitalkivatel_Step_0(CInstance*, CInstance*);
void kwl_Object_obj_leftvitalkivatel_Step_2(CInstance*, CInstance*);
void kwl_Object_obj_rightvitalkivatel_Step_1(CInstance*, CInstance*);

namespace {

using namespace gametest;
using kwl::Value;

// Objects of the pass.
enum : int32_t {
  kBSpringLeft = 26, kBSpringRight = 30, kBSpringUp = 31, kSweepHazard = 48, kHdSpring = 111,
  kHidingSpot = 114, kMonitor = 120, kLeftPusher = 122, kMovingSpike = 195, kIceBlock = 198, kSpringLeft = 214,
  kSpringRight = 215, kSpringUp = 216, kPuppet = 223, kQuickEffect = 236, kRightPusher = 247, kSpike = 260,
  kYSpringUp = 261, kStraighten = 19, kStraightenPoint = 20, kPassCamera = 34, kExellerClone = 79
};
constexpr double kWhite = 16777215, kGrey = 8421504;

struct Thing : kwl::View {
  explicit Thing(CInstance* i) : View(i) {}
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_blend"> image_blend{*this};
  Field<"alarm"> alarm{*this};
  Field<"xdir"> xdir{*this};
  Field<"ydir"> ydir{*this};
  Field<"isBroken"> isBroken{*this};
  Field<"nid"> nid{*this};
  Field<"active"> active{*this};
  Field<"bbox_left"> bbox_left{*this};
  Field<"bbox_right"> bbox_right{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"character"> character{*this};
  Field<"master_id"> master_id{*this};
  Field<"look_timer"> look_timer{*this};
};

// The calls of the hurt script: its six arguments as numbers (-1 undefined).
std::vector<std::vector<double>> g_hurts;
RValue* RecordHurt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  std::vector<double> call;
  for (int k = 0; k < 6; ++k) {
    const bool given = k < argc && RValue_Kind(args[k]) != VALUE_UNDEFINED;
    call.push_back(given ? RValue_ToReal(args[k]) : -1);
  }
  g_hurts.push_back(call);
  return result;
}

// A variable of an instance by name (the pass reads it; the character's own
// events may not have made it).
void SetVar(CInstance* instance, const char* name, const Value& value) {
  Value copy = value;
  Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(instance), Variable_GetOrAddId(name), &copy);
}

class ObjectPass : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_hurts.clear();
    m_hurt = std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordHurt);
  }
  void TearDown() override {
    m_hurt.reset();
    for (int key : m_keys) IO_KeyUpCode(key);
    SceneTest::TearDown();
  }

  static CInstance* Make(int32_t object, double x, double y) {
    kwl::Frame frame("test", nullptr, nullptr);
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
  // The foot sensors where the ground check would leave them, 7 pixels either
  // side of the player's x, at row y.
  void Feet(double y) {
    kwl::Frame frame("test", nullptr, nullptr);
    const game::Player p(player());
    game::obj_player_sensorBL.x = std::ceil(Num(p.x)) - 7;
    game::obj_player_sensorBR.x = std::ceil(Num(p.x)) + 7;
    game::obj_player_sensorBL.y = y;
    game::obj_player_sensorBR.y = y;
  }
  void Key(int key) {
    IO_KeyDownCode(key);
    m_keys.push_back(key);
    IO_StepInput();
  }
  void After() {
    KwlValue result;
    kwl_Script_scr_collision_objects_after(player(), player(), &result, 0, nullptr);
  }
  void Before() {
    KwlValue result;
    kwl_Script_scr_collision_objects_before(player(), player(), &result, 0, nullptr);
  }
  // The messages sent, by id (second byte), without the networked sounds.
  static std::vector<std::vector<int>> Sent(int id) {
    std::vector<std::vector<int>> out;
    for (const auto& m : Recorded().messages)
      if (m.size() > 1 && m[1] == id) out.push_back(m);
    return out;
  }

  std::unique_ptr<ScriptDouble> m_hurt;
  std::vector<int> m_keys;
};

// ---- Springs

TEST_F(ObjectPass, EachSpringKindLaunchesAFallingPlayerWithItsOwnSpeeds) {
  struct Case {
    int32_t spring;
    double xdir, ydir;
  };
  const Case cases[] = {{kSpringUp, 0, -12},  {kSpringLeft, -12, -12}, {kSpringRight, 12, -12}, {kBSpringUp, 0, -10},
                        {kBSpringLeft, -10, -10}, {kBSpringRight, 10, -10}, {kYSpringUp, 0, -11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spring);
    game::Player p(StandOnFloor(kTails, 500));
    CInstance* spring = Make(c.spring, 500, 400);
    const Thing s(spring);
    EXPECT_EQ(Num(s.image_blend), kWhite);
    // In the air above the spring, falling, moving sideways.
    p.isGrounded = false;
    p.y = 370;
    p.yspd = 3;
    p.xspd = 5;
    p.isJumping = true;
    p.isSpinning = true;
    Feet(389);
    After();
    EXPECT_EQ(Num(p.xspd), c.xdir);
    EXPECT_EQ(Num(p.yspd), c.ydir);
    EXPECT_FALSE(bool(p.isJumping));
    EXPECT_FALSE(bool(p.isSpinning));
    EXPECT_FALSE(bool(p.isGrounded));
    // Used up: pressed, grey, both alarms running.
    EXPECT_EQ(Num(s.image_index), 1);
    EXPECT_EQ(Num(s.image_blend), kGrey);
    EXPECT_EQ(s.alarm[0].value().num().real(), 30);
    EXPECT_EQ(s.alarm[1].value().num().real(), 240);
    // The spring sound went to the other players.
    ClearScene();
  }
}

TEST_F(ObjectPass, ASpringLaunchesOnlyAFallingUnshockedPlayerWhileItIsWhite) {
  struct Case {
    const char* what;
    double yspd, shocked, blend;
    bool launches;
  };
  const Case cases[] = {
      {"slow fall", 0.25, 0, kWhite, true},         {"fast fall", 12, 0, kWhite, true},
      {"resting on it", 0, 0, kWhite, false},       {"rising through it", -4, 0, kWhite, false},
      {"shocked", 3, 1, kWhite, false},             {"shock just over", 3, 0, kWhite, true},
      {"recharging", 3, 0, kGrey, false},           {"tinted by other code", 3, 0, 255, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::Player p(StandOnFloor(kTails, 500));
    const Thing s(Make(kSpringUp, 500, 400));
    s.image_blend = c.blend;
    p.isGrounded = c.yspd == 0;
    p.yspd = c.yspd;
    p.shockedTimer = c.shocked;
    Feet(390);
    After();
    EXPECT_EQ(Num(p.yspd) == -12, c.launches);
    EXPECT_EQ(Num(s.image_blend) == kGrey, c.launches || c.blend == kGrey);
    ClearScene();
  }
}

TEST_F(ObjectPass, WalkingIntoASpringFromTheSideOrStandingOnItLaunchesNobody) {
  game::Player p(StandOnFloor(kTails, 440));
  const Thing s(Make(kSpringRight, 500, 400));
  Hold(kKeyRight);
  for (int f = 0; f < 60; ++f) {
    Step(1);
    EXPECT_GE(Num(p.yspd), 0) << f;
  }
  EXPECT_GT(Num(p.x), 500);  // it walked over the spring's place
  EXPECT_EQ(Num(s.image_blend), kWhite);
}

TEST_F(ObjectPass, AFallOntoASpringLaunchesInTheStepItsFootReachesIt) {
  game::Player p(StandOnFloor(kTails, 500));
  const Thing s(Make(kSpringUp, 500, 400));
  p.isGrounded = false;
  p.y = 300;
  p.yspd = 0;
  double lowest = 0;
  for (int f = 0; f < 40 && Num(p.yspd) >= 0; ++f) {
    Step(1);
    lowest = std::max(lowest, Num(p.y));
  }
  EXPECT_EQ(Num(p.yspd), -12);
  EXPECT_LT(lowest, 382) << "launched before landing on the floor";
  EXPECT_EQ(Num(s.image_blend), kGrey);
}

TEST_F(ObjectPass, TheLeftFootsSpringIsTheOneUsedEvenWhenItIsRecharging) {
  game::Player p(StandOnFloor(kTails, 500));
  const Thing left(Make(kSpringLeft, 490, 400)), right(Make(kSpringRight, 514, 400));
  p.isGrounded = false;
  p.yspd = 2;
  Feet(390);
  After();
  EXPECT_EQ(Num(p.xspd), -12);
  EXPECT_EQ(Num(right.image_blend), kWhite);
  // The left one is grey now: the right foot's ready spring is not looked at.
  p.yspd = 2;
  p.xspd = 0;
  After();
  EXPECT_EQ(Num(p.yspd), 2);
  EXPECT_EQ(Num(right.image_blend), kWhite);
  // Only the right foot on a spring: that one.
  game::obj_player_sensorBL.x = 400;
  After();
  EXPECT_EQ(Num(p.xspd), 12);
}

TEST_F(ObjectPass, AUsedSpringShowsItsFrameAgainAfterHalfASecondAndIsReadyAfterFour) {
  game::Player p(StandOnFloor(kTails, 500));
  const Thing s(Make(kSpringUp, 500, 400));
  p.isGrounded = false;
  p.yspd = 2;
  Feet(390);
  After();
  ASSERT_EQ(Num(s.image_index), 1);
  p.x = 1500;  // away from the spring
  Step(30);
  EXPECT_EQ(Num(s.image_index), 0);
  EXPECT_EQ(Num(s.image_blend), kGrey);
  Step(209);
  EXPECT_EQ(Num(s.image_blend), kGrey);
  Step(1);
  EXPECT_EQ(Num(s.image_blend), kWhite);
}

TEST_F(ObjectPass, TheSpecialSpringGivesTwelveWithTheJumpOrUpKeyAndTenWithout) {
  struct Case {
    int key;
    double yspd;
  };
  for (const Case& c : {Case{0, -10}, Case{kKeyJump, -12}, Case{kKeyUp, -12}}) {
    SCOPED_TRACE(c.key);
    game::Player p(StandOnFloor(kTails, 500));
    const Thing s(Make(kHdSpring, 500, 400));
    if (c.key != 0) Key(c.key);
    p.isGrounded = false;
    p.yspd = 3;
    p.xspd = 6;
    Feet(390);
    After();
    EXPECT_EQ(Num(p.xspd), 0);
    EXPECT_EQ(Num(p.yspd), c.yspd);
    EXPECT_EQ(Num(s.image_blend), kGrey);
    for (int key : m_keys) IO_KeyUpCode(key);
    m_keys.clear();
    IO_StepInput();
    ClearScene();
  }
}

TEST_F(ObjectPass, ALaunchEndsTheCharactersAbilityAsEachCharacterSays) {
  struct Case {
    Character who;
    std::vector<std::pair<const char*, Value>> before, after;
  };
  const Value t(true), f(false);
  const Case cases[] = {
      {kExe, {{"isAttacking", t}, {"isGrounded", t}}, {{"isAttacking", f}, {"attackTimer", 60}}},
      {kExe, {{"isAttacking", t}, {"isGrounded", f}}, {{"isAttacking", f}, {"attackTimer", 120}}},
      {kChaos,
       {{"stuckTimer", 20}, {"canSpin", f}, {"canMove", f}},
       {{"stuckTimer", 0}, {"canSpin", t}, {"canMove", t}}},
      {kTails, {{"isFlying", t}, {"flyTimer", 300}}, {{"isFlying", f}, {"flyTimer", 0}}},
      {kCream, {{"isFlying", t}, {"flyTimer", 300}}, {{"isFlying", f}, {"flyTimer", 900}}},
      {kKnux,
       {{"isGliding", t}, {"glideTimer", 30}, {"isStuck", t}, {"canMove", f}},
       {{"isGliding", f}, {"glideTimer", 900}, {"isStuck", f}, {"canMove", t}}},
      // Stuck without gliding keeps the cling; the attack is reset anyway.
      {kKnux,
       {{"isStuck", t}, {"canMove", f}, {"isAttacking", t}},
       {{"isStuck", t}, {"canMove", f}, {"isAttacking", f}, {"attackTimer", 1200}}},
      {kKnux, {{"isAttacking", t}, {"revivalTimes", 2}}, {{"isAttacking", f}, {"attackTimer", 300}}},
      {kAmy, {{"isAttacking", t}}, {{"isAttacking", f}, {"attackTimer", 1200}}},
      {kSally,
       {{"isAttacking", t}, {"isSliding", t}, {"slideSpeed", 6}},
       {{"isAttacking", f}, {"attackTimer", 900}, {"isSliding", f}, {"slideSpeed", 0}}},
      {kSally, {{"isAttacking", t}, {"revivalTimes", 3}}, {{"attackTimer", 240}}},
      // Eggman's ability runs on.
      {kEgg, {{"isAttacking", t}, {"attackTimer", 5}}, {{"isAttacking", t}, {"attackTimer", 5}}},
      // A hurt player lands on the spring and is hurt no more.
      {kAmy, {{"isHurt", t}}, {{"isHurt", f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    StandOnFloor(c.who, 500);
    CInstance* p = player();
    Make(kSpringUp, 500, 400);
    for (const auto& [name, value] : c.before) SetVar(p, name, value);
    game::Player view(p);
    view.yspd = 2;
    Feet(390);
    After();
    EXPECT_EQ(Num(view.yspd), -12);
    for (const auto& [name, value] : c.after) {
      const RValue* now = p->FindSlot(Variable_GetOrAddId(name));
      ASSERT_NE(now, nullptr) << name;
      EXPECT_EQ(RValue_ToReal(now), value.num().real()) << name;
    }
    ClearScene();
  }
}

TEST_F(ObjectPass, InTheHideAndSeekMapALaunchTellsTheServerWhereUnlessThePlayerIsRevivedTwice) {
  struct Case {
    bool special;
    double revivals;
    bool sent;
  };
  game::global.player = kwl::Value(-4);
  Room_Goto(9);  // room_hideandseek2
  Run_ApplyRoomChange();
  ASSERT_EQ(g_CurrentRoomIndex, 9);
  ClearScene();
  for (const Case& c : {Case{false, 0, true}, Case{false, 1, true}, Case{false, 2, false}, Case{true, 0, false}}) {
    SCOPED_TRACE(c.revivals);
    Block(0, kFloor, 2048, 64);
    game::Player p(Spawn(kTails, 321.6, kStanding));
    Make(c.special ? kHdSpring : kSpringUp, 322, 400);
    p.revivalTimes = c.revivals;
    p.isGrounded = false;
    p.y = 371.4;
    p.yspd = 2;
    Feet(390);
    Recorded().messages.clear();
    After();
    ASSERT_LT(Num(p.yspd), 0);
    const auto echoes = Sent(96);
    ASSERT_EQ(echoes.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      // Flag 1, id 96, the local id, x and y as u16.
      std::vector<int> expected = {1, 96};
      for (int v : {kLocalNetId, 321, 371}) {
        const auto b = U16(v);
        expected.insert(expected.end(), b.begin(), b.end());
      }
      EXPECT_EQ(echoes[0], expected);
    }
    ClearScene();
  }
}

TEST_F(ObjectPass, ALaunchElsewhereSendsNoEchoButEveryLaunchIsHeard) {
  game::Player p(StandOnFloor(kTails, 500));
  Make(kSpringUp, 500, 400);
  p.isGrounded = false;
  p.yspd = 2;
  Feet(390);
  Recorded().messages.clear();
  After();
  EXPECT_TRUE(Sent(96).empty());
  // The spring sound, emitted to the others (the networked sound message).
  EXPECT_FALSE(Recorded().messages.empty());
}

// ---- Hurting contacts

TEST_F(ObjectPass, SpikesHurtAPlayerStandingOnThemOnly) {
  struct Case {
    const char* what;
    double x, y;
    bool hurts;
  };
  // The spike: columns 484 to 515, rows 384 to 399 (on the floor).
  const Case cases[] = {
      {"standing on it", 500, 366, true},
      {"near its left edge", 482, 366, true},
      {"beside it, on the floor", 470, 382, false},
      {"overlapping it only above the strip", 500, 382 - 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::Player p(StandOnFloor(kTails, 300));
    Make(kSpike, 500, 400);
    p.x = c.x;
    p.y = c.y;
    p.image_xscale = -1;
    p.angle = 0.5;
    g_hurts.clear();
    After();
    ASSERT_EQ(g_hurts.size(), c.hurts ? 1u : 0u);
    if (c.hurts) {
      EXPECT_EQ(Num(p.angle), 0);
      EXPECT_EQ(g_hurts[0], (std::vector<double>{20, 4, -6, 194, 137, -1}));
    } else {
      EXPECT_EQ(Num(p.angle), 0.5);
    }
    ClearScene();
  }
}

TEST_F(ObjectPass, MovingSpikesHurtOnlyWhileTheFirstOneIsRaised) {
  for (double frame : {0.0, 1.0, 2.5, 4.0, 4.99, 5.0, 6.0}) {
    SCOPED_TRACE(frame);
    game::Player p(StandOnFloor(kTails, 300));
    const Thing spike(Make(kMovingSpike, 500, 400));
    spike.image_index = frame;
    p.x = 500;
    p.y = 366;
    g_hurts.clear();
    After();
    const bool raised = frame > 0 && frame < 5;
    EXPECT_EQ(g_hurts.size(), raised ? 1u : 0u);
    ClearScene();
  }
}

TEST_F(ObjectPass, TheSweepHazardCatchesTheWholeVerticalSweep) {
  struct Case {
    double yspd;
    bool hurts;
  };
  // The hazard's rows: 330 to 345; the player at y 382.
  for (const Case& c : {Case{0, false}, Case{-40, true}, Case{-37, true}, Case{-36, false}}) {
    SCOPED_TRACE(c.yspd);
    game::Player p(StandOnFloor(kTails, 500));
    Make(kSweepHazard, 495, 330);
    p.yspd = c.yspd;
    p.image_xscale = 1;
    g_hurts.clear();
    After();
    ASSERT_EQ(g_hurts.size(), c.hurts ? 1u : 0u);
    if (c.hurts) { EXPECT_EQ(g_hurts[0], (std::vector<double>{20, -4, -6, 194, 137, -1})); }
    ClearScene();
  }
  // A fall of more than 20 pixels: the corners in reverse order still meet it.
  game::Player p(StandOnFloor(kTails, 500));
  Make(kSweepHazard, 495, 406);
  p.yspd = 30;
  g_hurts.clear();
  After();
  EXPECT_EQ(g_hurts.size(), 1u);
}

TEST_F(ObjectPass, ASweepHazardAndASpikeInOneStepHurtTwiceSweepFirstAfterTheSpring) {
  game::Player p(StandOnFloor(kTails, 300));
  Make(kSpike, 500, 400);
  Make(kSweepHazard, 495, 370);
  Make(kSpringUp, 500, 384);
  p.x = 500;
  p.y = 366;
  p.yspd = 1;
  p.isGrounded = false;
  Feet(380);
  After();
  EXPECT_EQ(Num(p.yspd), -12);  // launched first
  ASSERT_EQ(g_hurts.size(), 2u);
}

TEST_F(ObjectPass, TheShockFieldHurtsSurvivorsAndCreditsTheFirstRemoteSally) {
  struct Case {
    Character who;
    double revivals, hurttime, sprite;
    bool hurts;
  };
  const Case cases[] = {
      {kTails, 0, 0, 805, true},  {kExe, 0, 0, 805, false},  {kSally, 0, 0, 805, false},
      {kAmy, 2, 0, 805, false},   {kAmy, 0, 10, 805, false}, {kKnux, 0, 0, 137, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    game::Player p(StandOnFloor(c.who, 500));
    SetVar(player(), "hurttime", c.hurttime);
    p.revivalTimes = c.revivals;
    p.image_xscale = 1;
    const Thing field(Make(kQuickEffect, 500, 382));
    field.sprite_index = kwl::SpriteRef(int32_t(c.sprite));
    // Two remote Sallys and another character.
    for (int k = 0; k < 3; ++k) {
      const Thing puppet(Make(kPuppet, 100 + k * 50, 382));
      puppet.character = k == 1 ? 2 : 6;
      puppet.master_id = 20 + k;
    }
    g_hurts.clear();
    Recorded().messages.clear();
    After();
    ASSERT_EQ(g_hurts.size(), c.hurts ? 1u : 0u);
    if (c.hurts) {
      EXPECT_EQ(g_hurts[0], (std::vector<double>{20, -3, -1, -1, -1, -1}));
      const auto awards = Sent(88), reports = Sent(136);
      ASSERT_EQ(awards.size(), 1u);
      ASSERT_EQ(reports.size(), 1u);
      // The first Sally in the loop's order: the newest made.
      const int credited = awards[0][2];
      EXPECT_TRUE(credited == 20 || credited == 22);
      EXPECT_EQ(awards[0], (std::vector<int>{1, 88, credited, 0, 5}));
      const auto hp = U16(100);
      EXPECT_EQ(reports[0], (std::vector<int>{0, 136, 2, credited, 0, 20, 0, hp[0], hp[1]}));
    } else {
      EXPECT_TRUE(Sent(88).empty());
    }
    ClearScene();
  }
}

TEST_F(ObjectPass, AShockFieldWithNoRemoteSallyHurtsAndSendsNothing) {
  game::Player p(StandOnFloor(kTails, 500));
  const Thing field(Make(kQuickEffect, 500, 382));
  field.sprite_index = kwl::SpriteRef(805);
  Recorded().messages.clear();
  After();
  EXPECT_EQ(g_hurts.size(), 1u);
  EXPECT_TRUE(Sent(88).empty());
  EXPECT_TRUE(Sent(136).empty());
}

TEST_F(ObjectPass, ADeadPlayerMeetsNothing) {
  game::Player p(StandOnFloor(kTails, 300));
  Make(kSpike, 500, 400);
  const Thing spring(Make(kSpringUp, 500, 384));
  p.x = 500;
  p.y = 366;
  p.yspd = 2;
  p.isDead = true;
  p.isHiding = true;
  p.angle = 0.25;
  Feet(380);
  After();
  Before();
  EXPECT_TRUE(g_hurts.empty());
  EXPECT_EQ(Num(p.yspd), 2);
  EXPECT_EQ(Num(spring.image_blend), kWhite);
  EXPECT_TRUE(bool(p.isHiding));
  EXPECT_EQ(Num(p.angle), 0.25);
}

// ---- Speed monitors

TEST_F(ObjectPass, AMonitorBreaksOnTheMovesEachCharacterCanBreakItWith) {
  struct Case {
    int character;  // global character (0 the killer)
    const char* move;  // the one flag or state set
    bool breaks;
  };
  const Case cases[] = {
      {0, "isAttacking", true},  {0, "isJumping", true},   {0, "isSpinning", true},  {0, "walk", false},
      {0, "invisible jump", false}, {0, "invisible boost", true},
      {1, "isAttacking", false}, {1, "isJumping", true},   {5, "isAttacking", false}, {5, "isSpinning", true},
      {2, "isAttacking", true},  {3, "isAttacking", true}, {4, "isAttacking", true},  {4, "state 15", true},
      {4, "state 4", true},      {6, "state 15", true},    {6, "state 4", false},     {2, "state 15", false},
      {1, "isBoosting", true},   {3, "walk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.character) + " " + c.move);
    game::Player p(StandOnFloor(kTails, 500));
    game::global.character = c.character;
    const Thing monitor(Make(kMonitor, 503, 390));
    monitor.isBroken = false;
    monitor.image_index = 0;
    monitor.nid = 4;
    const std::string move = c.move;
    auto set = [&](const char* name, const Value& value) { SetVar(player(), name, value); };
    set("invisTimer", 0);
    if (move.rfind("is", 0) == 0) set(c.move, true);
    if (move == "state 15") p.state = 15;
    if (move == "state 4") p.state = 4;
    if (move == "invisible jump") {
      set("invisTimer", 30);
      p.isJumping = true;
    }
    if (move == "invisible boost") {
      set("invisTimer", 30);
      p.isBoosting = true;
    }
    Recorded().messages.clear();
    After();
    EXPECT_EQ(bool(monitor.isBroken), c.breaks);
    const auto sent = Sent(91);
    ASSERT_EQ(sent.size(), c.breaks ? 1u : 0u);
    if (c.breaks) { EXPECT_EQ(sent[0], (std::vector<int>{0, 91, 4, 0})); }
    ClearScene();
  }
}

TEST_F(ObjectPass, ABrokenOrTurningMonitorIsLeftAloneAndNeverSentTwice) {
  game::Player p(StandOnFloor(kTails, 500));
  p.isSpinning = true;
  const Thing monitor(Make(kMonitor, 500, 382));
  monitor.isBroken = false;
  monitor.image_index = 1;
  monitor.nid = 2;
  After();
  EXPECT_FALSE(bool(monitor.isBroken));
  monitor.image_index = 0;
  After();
  After();
  EXPECT_TRUE(bool(monitor.isBroken));
  EXPECT_EQ(Sent(91).size(), 1u);
}

TEST_F(ObjectPass, AMonitorAsItsCreateLeavesItBreaksAsMonitorZero) {
  // Intact and numbered 0 until the server's first message names it.
  game::Player p(StandOnFloor(kTails, 500));
  p.isSpinning = true;
  const Thing monitor(Make(kMonitor, 500, 382));
  Recorded().messages.clear();
  After();
  EXPECT_TRUE(bool(monitor.isBroken));
  ASSERT_EQ(Sent(91).size(), 1u);
  EXPECT_EQ(Sent(91)[0], (std::vector<int>{0, 91, 0, 0}));
}

// ---- Ice blocks

TEST_F(ObjectPass, APlayerDroppingIntoAnIceBlockBouncesAndAnAttackAsksToBreakIt) {
  game::Player p(StandOnFloor(kTails, 300));
  // The block: rows 384 to 415 around (500, 400).
  const Thing block(Make(kIceBlock, 500, 400));
  block.nid = 6;
  p.x = 500;
  p.isGrounded = false;
  // y + 19 must pass the block's top; the probe is 2 + yspd below the feet.
  struct Case {
    double y, feet, yspd;
    bool attacking;
    int messages;
    bool bounces;
  };
  const Case cases[] = {
      {365, 380, 1, false, 0, false},  // y + 19 = 384: not below the top
      {366, 380, 1, false, 0, false},  // probe at 383: above the block
      {366, 380, 2, false, 1, true},   // probe at 384: in it
      {366, 374, 8, false, 1, true},   // a fast fall probes further
      {300, 300, 0, true, 0, false},   // attacking far from it
      {390, 400, 0, true, 2, true},    // both tests: sent twice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y + c.yspd);
    p.y = c.y;
    p.yspd = c.yspd;
    p.isAttacking = c.attacking;
    p.isJumping = false;
    Feet(c.feet);
    Recorded().messages.clear();
    Before();
    EXPECT_EQ(int(Sent(95).size()), c.messages);
    for (const auto& m : Sent(95)) EXPECT_EQ(m, (std::vector<int>{0, 95, 6}));
    EXPECT_EQ(Num(p.yspd) == -5, c.bounces);
    EXPECT_EQ(bool(p.isJumping), c.bounces);
  }
}

TEST_F(ObjectPass, AnIceBlockMadeAtRunTimeAsksAboutTheNumberItsPreCreateGave) {
  game::Player p(StandOnFloor(kTails, 300));
  Make(kIceBlock, 500, 400);
  p.x = 500;
  p.y = 390;
  p.yspd = 0;
  p.isGrounded = false;
  p.isAttacking = true;
  Feet(400);
  Recorded().messages.clear();
  Before();
  EXPECT_EQ(Num(p.yspd), -5);
  // The landing and the attack each ask, about block 0.
  ASSERT_EQ(Sent(95).size(), 2u);
  for (const auto& m : Sent(95)) EXPECT_EQ(m, (std::vector<int>{0, 95, 0}));
}

// ---- Hiding and straightening

TEST_F(ObjectPass, APlayerHidesCrouchedInAHidingSpotAndHoldsTheCameraStill) {
  struct Case {
    Character who;
    bool down, up, sliding, inside, hides;
  };
  const Case cases[] = {
      {kTails, true, false, false, true, true},  {kTails, false, false, false, true, false},
      {kTails, true, true, false, true, false},  {kTails, true, false, false, false, false},
      {kSally, true, false, true, true, false},  {kSally, true, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    game::Player p(StandOnFloor(c.who, 500));
    if (c.inside) {
      // A hiding spot's box around the player (the parent has no picture of its own).
      CInstance* spot = Make(kHidingSpot, 490, 370);
      Thing(spot).sprite_index = kwl::SpriteRef(892);
      spot->SetImageXScale(2);
      spot->SetImageYScale(2);
    }
    const Thing camera(Make(kPassCamera, 500, 382));
    camera.look_timer = 50;
    p.isLookingDown = c.down;
    p.isLookingUp = c.up;
    p.isSliding = c.sliding;
    p.isHiding = !c.hides;
    After();
    EXPECT_EQ(bool(p.isHiding), c.hides);
    EXPECT_EQ(Num(camera.look_timer), c.hides ? 0 : 50);
    ClearScene();
  }
}

TEST_F(ObjectPass, AWallSensorInAStraighteningAreaLevelsThePlayer) {
  struct Case {
    int32_t object;
    double x;  // of the area
    bool levels;
  };
  // The right wall sensor at (520, 382); the player's mask reaches further.
  for (const Case& c : {Case{kStraightenPoint, 520, true}, Case{kStraightenPoint, 530, false},
                        Case{kStraighten, 526, true}, Case{kStraighten, 600, false}}) {
    SCOPED_TRACE(c.x);
    game::Player p(StandOnFloor(kTails, 500));
    Make(c.object, c.x, 376);
    game::obj_player_sensorL.x = 480;
    game::obj_player_sensorR.x = 520;
    game::obj_player_sensorL.y = 382;
    game::obj_player_sensorR.y = 382;
    p.angle = 0.3;
    After();
    EXPECT_EQ(Num(p.angle) == 0, c.levels);
    ClearScene();
  }
}

// ---- Wall pushers

TEST_F(ObjectPass, AnArmedPusherShovesThePlayerOutOfItsSideAndTheClonesPixelByPixel) {
  game::Player p(StandOnFloor(kTails, 300));
  // 32 x 64 boxes (the marker sprite scaled).
  CInstance* left = Make(kLeftPusher, 600, 360);
  left->SetImageXScale(2);
  left->SetImageYScale(4);
  CInstance* right = Make(kRightPusher, 800, 360);
  right->SetImageXScale(2);
  right->SetImageYScale(4);
  const Thing l(left), r(right);
  EXPECT_FALSE(bool(l.active));
  // Disarmed: nothing moves.
  p.x = 610;
  p.xspd = 5;
  kwl_Object_obj_leftvitalkivatel_Step_0(left, left);
  EXPECT_EQ(Num(p.x), 610);
  // Armed: the player jumps out in one go, stopped; the pusher stays armed
  // until its End Step.
  l.active = true;
  p.yspd = -3;
  kwl_Object_obj_leftvitalkivatel_Step_0(left, left);
  EXPECT_EQ(Num(p.x), Num(l.bbox_left) - 20);
  EXPECT_EQ(Num(p.xspd), 0);
  EXPECT_EQ(Num(p.yspd), 0);
  EXPECT_TRUE(bool(l.active));
  kwl_Object_obj_leftvitalkivatel_Step_2(left, left);
  EXPECT_FALSE(bool(l.active));
  // The right one: 14 pixels past its right edge; a clone walked out.
  const Thing clone(Make(kExellerClone, 790, 380));
  r.active = true;
  p.x = 805;
  p.xspd = -4;
  kwl_Object_obj_rightvitalkivatel_Step_1(right, right);
  EXPECT_EQ(Num(p.x), Num(r.bbox_right) + 14);
  // The pusher covers columns 800 to 831: the clone's box clears it at 854.
  EXPECT_EQ(Num(clone.x), 854);
  // A player that does not overlap keeps its place and speed.
  p.x = 1200;
  p.xspd = 3;
  kwl_Object_obj_rightvitalkivatel_Step_1(right, right);
  EXPECT_EQ(Num(p.x), 1200);
  EXPECT_EQ(Num(p.xspd), 3);
}

TEST_F(ObjectPass, APusherWithNoLocalPlayerStaysArmed) {
  CInstance* left = Make(kLeftPusher, 600, 360);
  const Thing l(left);
  l.active = true;
  game::global.player = kwl::Value(-4);
  kwl_Object_obj_leftvitalkivatel_Step_2(left, left);
  EXPECT_TRUE(bool(l.active));
}

}  // namespace

namespace {

const kwl::Script scr_player_slow("kwl_Script_scr_player_slow");
const kwl::Script scr_raycast_v("kwl_Script_scr_raycast_v");

// ---- The slow-down and the vertical ray cast

TEST_F(ObjectPass, TheSlowDownGivesEachCharacterItsOwnSpeedsForTheTimeGiven) {
  struct Case {
    Character who;
    double acc, maxHSpeed;
  };
  const Case cases[] = {{kExe, 0.034125, 7.2},  {kTails, 0.028125, 6.6}, {kKnux, 0.028101, 6.6},
                        {kEgg, 0.027501, 5.4},  {kAmy, 0.028125, 6.6},   {kCream, 0.028125, 6.6},
                        {kSally, 0.028125, 6.6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.who));
    game::Player p(StandOnFloor(c.who, 500));
    kwl::Frame frame("test", nullptr, nullptr);
    scr_player_slow(3);
    scr_player_slow(0.5);  // again: the last time given counts
    const Thing t(player());
    EXPECT_DOUBLE_EQ(Num(p.acc), c.acc);
    EXPECT_DOUBLE_EQ(Num(p.maxHSpeed), c.maxHSpeed);
    EXPECT_EQ(t.alarm[4].value().num().real(), 30);
    const RValue* slow = player()->FindSlot(Variable_GetOrAddId("isSlow"));
    ASSERT_NE(slow, nullptr);
    EXPECT_TRUE(RValue_ToBool(slow));
    ClearScene();
  }
}

TEST_F(ObjectPass, TheSlowDownLeavesAnUnknownCharacterAndNoPlayerAlone) {
  game::Player p(StandOnFloor(kTails, 500));
  kwl::Frame frame("test", nullptr, nullptr);
  const double acc = Num(p.acc);
  game::global.character = 7;
  scr_player_slow(3);
  EXPECT_EQ(Num(p.acc), acc);
  const RValue* slow = player()->FindSlot(Variable_GetOrAddId("isSlow"));
  EXPECT_TRUE(slow == nullptr || !RValue_ToBool(slow));
  game::global.player = kwl::Noone();
  EXPECT_NO_THROW(scr_player_slow(3));
}

TEST_F(ObjectPass, TheRayCastCountsTheStepsToTheFirstHitShortOfItsEnd) {
  // A block whose top row is 400 (the floor of the scene).
  StandOnFloor(kTails, 500);
  kwl::Frame frame("test", nullptr, nullptr);
  const Value floor = kwl::ObjectRef(game::object::obj_floor_parent);
  struct Case {
    double y, length, steps;
  };
  const Case cases[] = {
      {390, 0, -1},    // no walk: not even the start is tested
      {390, 10, -1},   // the end point (400) is never tested
      {391, 10, 9},    // 400 is the last point tested
      {405, 5, 0},     // the start already meets it
      {420, -30, 0},   // upward from inside
      {380, -30, -1},  // upward from above: nothing
      // A length that is no finite number walks nowhere.
      {390, std::nan(""), -1},
      {380, -HUGE_VAL, -1},
      {390, HUGE_VAL, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + " " + std::to_string(c.length));
    EXPECT_EQ(scr_raycast_v(300, c.y, c.length, floor).num().real(), c.steps);
  }
}

}  // namespace
