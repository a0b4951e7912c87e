// The remote player puppet: its record and what it owns, a state stream as the
// network client writes it (extrapolation, a late update, a lost one, a
// teleport), hostile state that must never leave it at an unusable position,
// and the killer-side hit on the local survivor.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Prompt : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
};

struct Depth : kwl::View {
  using View::View;
  Field<"depth"> depth{*this};
};

double Count(int32_t object) {
  kwl::Frame frame("test", nullptr, nullptr);
  return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(object)).num().real();
}

std::string Text(const RValue* v) {
  if (RValue_Kind(v) == VALUE_UNDEFINED) return "undefined";
  if (RValue_Kind(v) == VALUE_BOOL) return RValue_ToBool(v) ? "true" : "false";
  char text[32];
  std::snprintf(text, sizeof text, "%g", RValue_ToReal(v));
  return text;
}

RValue* RecordHurt(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  std::string call = "hurt";
  for (int i = 0; i < argc; ++i) call += " " + Text(args[i]);
  Recorded().calls.push_back(call);
  return result;
}
RValue* RecordCheckWin(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Recorded().calls.push_back("checkwin");
  return result;
}
RValue* RecordSlow(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Recorded().calls.push_back("slow");
  return result;
}
RValue* Nothing(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

class PuppetTest : public SceneTest {
 protected:
  // A puppet as the network client makes it: at (0, 0), then named.
  CInstance* MakePuppet(int character, int killer = -1, int nid = 9) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.character = character;
    p.exeCharacter = killer;
    p.master_id = nid;
    return i;
  }
  // What the network client writes for one state update of the puppet's player.
  static void Update(CInstance* i, double x, double y, double xspd, double yspd, double state = 0) {
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.isInactive = false;
    p.alarm[1] = Value(60);
    p.alarm[2] = Value(5);
    p.pX = p.x;
    p.pY = p.y;
    p.x = x;
    p.y = y;
    p.xspd = xspd;
    p.yspd = yspd;
    p.state = state;
  }
  static double X(CInstance* i) { return Num(game::Puppet(i).x); }
  static double Y(CInstance* i) { return Num(game::Puppet(i).y); }
};

TEST_F(PuppetTest, ANewPuppetHasTheRecordsStartValuesAndItsOwnPromptsAndPalettes) {
  CInstance* spawn = Instance_CreateDepth(game::puppet::obj_spawnpoint, 37, nullptr, nullptr, 300, 300);
  CInstance* a = MakePuppet(2);
  CInstance* b = MakePuppet(3);
  kwl::Frame frame("test", a, a);
  Depth(spawn).depth = 80;  // later changes do not move a puppet
  const game::Puppet p(a);
  EXPECT_EQ(Num(p.depth), 39);
  struct Start {
    const char* name;
    double value;
  };
  const Start starts[] = {{"hp", 100}, {"deadTimer", 31}, {"deadColor", 16777215}, {"state", 0}, {"xspd", 0},
                          {"yspd", 0}, {"pX", 0}, {"pY", 0}, {"rings", 0}, {"shards", 0}, {"revivalTimes", 0},
                          {"image_speed", 0}, {"nicknameWidth", 0}, {"is_cheating", 0}, {"potatoTimer", 0}};
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(kwl::Call(kwl::kFn<"variable_instance_get">, double(a->i_id), s.name).num().real(), s.value);
  }
  EXPECT_FALSE(bool(p.isInactive));
  EXPECT_FALSE(bool(p.isAttacking));
  // Each puppet its own prompts, at the creation point until the first step.
  EXPECT_EQ(Count(game::object::obj_revival_puppet), 2);
  EXPECT_EQ(Count(game::puppet::obj_heal_progress), 2);
  const Prompt revive(kwl::Place::Of(p.reviveObj.value()));
  EXPECT_EQ(Num(revive.x), 0);
  EXPECT_EQ(Num(revive.y), 0);
  const Value mineRevive = p.reviveObj.value(), otherRevive = game::Puppet(b).reviveObj.value();
  EXPECT_NE(RValue_ToReal(&mineRevive), RValue_ToReal(&otherRevive));
  // The palette arrays are separate: a change to one shows nowhere else.
  kwl::Value mine = p.fromPallete.value();
  kwl::array_set(mine, 0, Value(5));
  p.fromPallete = mine;
  EXPECT_EQ(kwl::array_get(game::Puppet(b).fromPallete.value(), 0).num().real(), 0);
  EXPECT_EQ(kwl::array_get(p.toPallete.value(), 0).num().real(), 0);
}

TEST_F(PuppetTest, WithoutASpawnPositionAPuppetIsStillMade) {
  CInstance* a = MakePuppet(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Num(game::Puppet(a).hp), 100);
}

TEST_F(PuppetTest, TheCleanUpDestroysThePromptsItStillOwns) {
  struct Case {
    const char* what;
    bool keepRevive, keepHeal;
  };
  const Case cases[] = {
      {"both prompts", true, true}, {"no revive prompt", false, true}, {"no heal prompt", true, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = MakePuppet(2);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    // A prompt given up stays in the room, owned by nobody.
    if (!k.keepRevive) p.reviveObj = kwl::Noone();
    if (!k.keepHeal) p.healObj = kwl::Noone();
    Instance_Destroy(i);
    Step(1);
    EXPECT_EQ(Count(game::object::obj_revival_puppet), k.keepRevive ? 0 : 1);
    EXPECT_EQ(Count(game::puppet::obj_heal_progress), k.keepHeal ? 0 : 1);
    ClearScene();
  }
}

TEST_F(PuppetTest, AStateStreamPlacesThePuppetAndCarriesItBrieflyBetweenUpdates) {
  CInstance* i = MakePuppet(2);
  kwl::Frame frame("test", i, i);
  const game::Puppet p(i);
  // An update places the puppet at once; its speeds carry it for a few steps.
  Update(i, 100, 300, 2, -1);
  std::vector<double> xs;
  for (int s = 0; s < 8; ++s) {
    Step(1);
    xs.push_back(X(i));
  }
  const std::vector<double> carried = {102, 104, 106, 108, 108, 108, 108, 108};
  EXPECT_EQ(xs, carried);
  EXPECT_EQ(Y(i), 296);
  // The prompts follow the puppet's position.
  EXPECT_EQ(Num(Prompt(kwl::Place::Of(p.reviveObj.value())).x), 108);
  EXPECT_EQ(Num(Prompt(kwl::Place::Of(p.reviveObj.value())).y), 256);
  EXPECT_EQ(Num(Prompt(kwl::Place::Of(p.reviveObj.value())).master_id), 9);
  EXPECT_EQ(Num(Prompt(kwl::Place::Of(p.healObj.value())).y), 296 - 45);
  // A late update (after the carry has ended) and a teleport: each placed at
  // once, with no blending from where the puppet stood.
  Update(i, 1000, 40.5, 0, 0);
  EXPECT_EQ(Num(p.pX), 108);
  Step(1);
  EXPECT_EQ(X(i), 1000);
  EXPECT_EQ(Y(i), 40.5);
  EXPECT_EQ(Num(Prompt(kwl::Place::Of(p.healObj.value())).y), 40 - 45);
  EXPECT_EQ(Num(p.image_blend), 16777215);
  // Lost updates: after 60 silent steps the puppet goes dark, stands in state
  // 0 and no longer attacks.
  p.isAttacking = true;
  p.state = 5;
  Step(58);
  EXPECT_FALSE(bool(p.isInactive));
  Step(2);
  EXPECT_TRUE(bool(p.isInactive));
  EXPECT_FALSE(bool(p.isAttacking));
  EXPECT_EQ(Num(p.state), 0);
  Step(1);
  EXPECT_EQ(Num(p.image_blend), 4210752);
  // The next update brings it back.
  Update(i, 1000, 40, 0, 0);
  Step(1);
  EXPECT_EQ(Num(p.image_blend), 16777215);
}

TEST_F(PuppetTest, HostileStateNeverLeavesThePuppetAtAnUnusablePosition) {
  struct Case {
    const char* what;
    double oldX, oldY, x, y, xspd, yspd;
    double character, state, revivalTimes;
    double endX, endY;
  };
  const double big = std::numeric_limits<double>::max();
  const Case cases[] = {
      {"x not a number", 50, 60, kNaN, 10, 1, 1, 2, 0, 0, 50, 60},
      {"y infinite", 50, 60, 10, kInf, 1, 1, 2, 0, 0, 50, 60},
      {"x infinitely negative", 50, 60, -kInf, 10, 0, 0, 2, 0, 0, 50, 60},
      {"speeds that run away", 50, 60, 10, 10, big, big, 2, 0, 0, 50, 60},
      {"the stored position unusable as well", kNaN, kInf, kNaN, 10, 0, 0, 2, 0, 0, 0, 0},
      {"a character out of range", 50, 60, 70, 80, 0, 0, 200, 255, 0, 70, 80},
      {"no character", 50, 60, kNaN, 80, 0, 0, -1, 0, 0, 50, 60},
      {"revivals far out of range", 50, 60, 70, 80, 0, 0, 3, 255, -1e300, 70, 80},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* i = MakePuppet(2);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.x = k.oldX;
    p.y = k.oldY;
    Update(i, 0, 0, 0, 0);  // the stored position is the old one
    p.pX = k.oldX;
    p.pY = k.oldY;
    p.x = k.x;
    p.y = k.y;
    p.xspd = k.xspd;
    p.yspd = k.yspd;
    p.character = k.character;
    p.state = k.state;
    p.revivalTimes = k.revivalTimes;
    p.image_index = 1e9;
    Step(3);
    EXPECT_EQ(X(i), k.endX);
    EXPECT_EQ(Y(i), k.endY);
    EXPECT_TRUE(std::isfinite(Num(Prompt(kwl::Place::Of(p.reviveObj.value())).y)));
    EXPECT_TRUE(std::isfinite(Num(Prompt(kwl::Place::Of(p.healObj.value())).x)));
    ClearScene();
  }
}

class PuppetHitTest : public PuppetTest {
 protected:
  void SetUp() override {
    PuppetTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", RecordHurt));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_exe_checkwin", RecordCheckWin));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_slow", RecordSlow));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", Nothing));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_quick_effect", Nothing));
  }
  void TearDown() override {
    m_doubles.clear();
    PuppetTest::TearDown();
  }
  // An attacking demonized puppet over the local player, in a state the
  // survivor's own touch scan does not take for a jump or a spin.
  CInstance* Attacker(double x, double y, int character, int killer) {
    CInstance* i = MakePuppet(character, killer, 9);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.x = x;
    p.y = y;
    p.sprite_index = kwl::SpriteRef(844);
    p.visible = true;
    p.revivalTimes = character == 0 ? 0 : 2;
    p.isAttacking = true;
    p.state = 4;
    p.alarm[1] = Value(60);
    return i;
  }

 private:
  std::vector<std::unique_ptr<ScriptDouble>> m_doubles;
};

TEST_F(PuppetHitTest, TheAttackOfADemonizedPuppetIsResolvedAsTheLocalSurvivorAllows) {
  struct Case {
    const char* what;
    Character local;
    bool localAttacking;
    double shieldTimer;
    int character, killer;
    std::vector<std::string> calls;
    bool knockedBack;  // bounced or blocked: not hurt, but pushed away for 60 steps
  };
  const std::string killerHit40 = "hurt 40 3 -3 153 139 undefined";
  const std::string hit20 = "hurt 20 3 -3 153 139 undefined";
  const std::string m88 = "message 88", m107 = "message 107", m136 = "message 136";
  const Case cases[] = {
      {"the killer hits amy for 40", kAmy, false, 0, 0, 0, {killerHit40, "checkwin", m107, m136}, false},
      {"the slime killer hits for 20", kAmy, false, 0, 0, 1, {hit20, "checkwin", m107, m136}, false},
      {"a demonized egg slows as it hits", kTails, false, 0, 3, -1, {"slow", hit20, m107, m136}, false},
      {"a demonized amy reports its hit first", kKnux, false, 0, 4, -1, {m88, hit20, m107, m136}, false},
      {"attacking sally bounces the killer off", kSally, true, 0, 0, 0, {}, true},
      {"attacking knux bounces a demonized tails off", kKnux, true, 0, 1, -1, {}, true},
      {"attacking egg is immune to the killer", kEgg, true, 0, 0, 2, {}, false},
      {"attacking egg is not immune to a demonized amy", kEgg, true, 0, 4, -1, {m88, hit20, m107, m136}, false},
      {"attacking amy is not hurt", kAmy, true, 0, 0, 3, {}, false},
      {"sally's raised shield blocks", kSally, false, 5, 0, 0, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const game::Survivor s(StandOnFloor(k.local, 500));
    Attacker(490, Num(s.y), k.character, k.killer);
    s.isAttacking = k.localAttacking;
    s.shieldTimer = k.shieldTimer;
    Recorded().calls.clear();
    Step(1);
    EXPECT_EQ(Recorded().calls, k.calls);
    if (k.knockedBack) {
      // Set to 60 (and counted down by the survivor's own step if it ran after).
      EXPECT_GE(Num(s.hurttime), 59);
      EXPECT_TRUE(bool(s.isHurt));
      EXPECT_GT(Num(s.xspd), 0);  // away from the puppet on its left
      EXPECT_EQ(Num(s.shieldTimer), 0);
    }
    ClearScene();
  }
}

TEST_F(PuppetHitTest, ALocalKillerIsNeverHitByItsOwnSide) {
  const game::Player k(StandOnFloor(kExe, 500));
  Attacker(490, Num(k.y), 2, -1);
  Recorded().calls.clear();
  Step(1);
  EXPECT_TRUE(Recorded().calls.empty());
}

}  // namespace
