// The tails projectile on one machine: whom a normal and an exe shot affect
// (stun, the killer's stun cry, damage, sally's shield), the reports sent to
// the shooter and the server, the break on walls and hits, and the end of the
// breaking animation.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/run/instance_create.h"
#include "runtime/value/instance.h"

namespace {

using namespace gametest;
using kwl::Value;

constexpr int32_t kShotObject = 270, kSolidParent = 213;
constexpr int kShooterNid = 9;

using Bytes = std::vector<std::vector<int>>;

struct Shot : kwl::View {
  using View::View;
  Field<"isOwner"> isOwner{*this};
  Field<"isBreaking"> isBreaking{*this};
  Field<"isExe"> isExe{*this};
  Field<"dmg"> dmg{*this};
  Field<"charge"> charge{*this};
  Field<"dir"> dir{*this};
  Field<"_destroy"> _destroy{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"image_index"> image_index{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_speed"> image_speed{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Target : game::Survivor {
  using Survivor::Survivor;
  Field<"invisTimer"> invisTimer{*this};
};

struct Calls {
  std::vector<int> sounds;
  int stunCries = 0;
  // scr_player_hurt: damage, knock-back x and y, and whether the last three
  // arguments were left undefined.
  std::vector<std::vector<double>> hurts;
};
// The doubles are plain functions that carry no state of their own, so what they see lands here.
// Reset() replaces it just before the step under test and SetUp() does not, so a test that reads
// it must call Reset() first.
Calls s_calls;

RValue* RecordSound(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc > 0) s_calls.sounds.push_back(RValue_ToInt32(args[0]));
  return result;
}
RValue* RecordCry(CInstance*, CInstance*, RValue* result, int, RValue**) {
  ++s_calls.stunCries;
  return result;
}
// Takes the damage off hp itself, because the reports expected after an exe shot depend on the hp
// that is left: hp 40 less damage 40 gives 0, and the case that downs the survivor then expects
// one more message than the plain hit.
RValue* RecordHurt(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  kwl::Frame frame(__func__, self, other);
  std::vector<double> call;
  for (int k = 0; k < 3 && k < argc; ++k) call.push_back(RValue_ToReal(args[k]));
  // Stays true when exactly six arguments came and the last three are undefined, and is stored as
  // a fourth number. {40, -4, 2, 1} thus means damage 40, knock-back -4 and 2, defaults left
  // alone; a call with fewer arguments ends in 0.
  bool defaults = argc == 6;
  for (int k = 3; k < argc; ++k) defaults = defaults && RValue_Kind(args[k]) == VALUE_UNDEFINED;
  call.push_back(defaults ? 1 : 0);
  s_calls.hurts.push_back(call);
  // The victim is read from the global player, not from self, so that global must hold the
  // survivor when the script runs.
  const Target p(kwl::Place::Of(game::global.player.value()));
  p.hp -= RValue_ToReal(args[0]);
  return result;
}
RValue* Nothing(CInstance*, CInstance*, RValue* result, int, RValue**) { return result; }

// The messages of the given ids, in the order sent.
Bytes Sent(std::initializer_list<int> ids) {
  Bytes out;
  // Messages form the outer loop so that the result keeps the order of sending across different
  // ids. A message too short to have an id at index 1 is skipped.
  for (const auto& m : Recorded().messages)
    for (int id : ids)
      if (m.size() > 1 && m[1] == id) out.push_back(m);
  return out;
}

class ProjectileTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordSound));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_exe_stunsound", &RecordCry));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_player_hurt", &RecordHurt));
    // The puppets' end step: revivals and heals are out of the way.
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_survivor_revive", &Nothing));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_survivor_heal", &Nothing));
    game::global.playerControls = true;
  }
  void TearDown() override {
    m_doubles.clear();
    SceneTest::TearDown();
  }

  // A remote player far from the local one.
  static void Puppet(int character, int nid) {
    // At x 1800 the puppet stands 1300 px from a survivor placed at 500, so a shot beside that
    // survivor does not touch it.
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 1800, float(kStanding));
    kwl::Frame frame("test", i, i);
    const game::RemotePlayer p(i);
    p.character = character;
    p.exeCharacter = -1;
    p.master_id = nid;
  }
  // A shot as the in-match handler makes it.
  static CInstance* MakeShot(double x, double y, double dmg, bool exe, double charge = 2) {
    CInstance* i = Instance_CreateDepth(kShotObject, 0, nullptr, nullptr, float(x), float(y));
    kwl::Frame frame("test", i, i);
    const Shot s(i);
    s.image_index = charge;
    s.image_xscale = 1;
    s.charge = charge;
    s.dir = 1;
    s.dmg = dmg;
    s.isExe = exe;
    s.isOwner = false;
    return i;
  }
  void Reset() {
    // Belongs after the scene is built and right before the step, or calls and messages from the
    // set-up would count as results. The instances themselves are left alone.
    s_calls = Calls();
    Recorded() = NetRecord();
  }

  std::vector<std::unique_ptr<ScriptDouble>> m_doubles;
};

TEST_F(ProjectileTest, ItCreatesAFlyingShot) {
  CInstance* i = Instance_CreateDepth(kShotObject, 0, nullptr, nullptr, 100, 100);
  const Shot s(i);
  EXPECT_FALSE(s.isOwner);
  EXPECT_FALSE(s.isBreaking);
  EXPECT_FALSE(s.isExe);
  EXPECT_EQ(Num(s.dmg), 0);
  EXPECT_EQ(Num(s.charge), 0);
  EXPECT_NEAR(Num(s.image_speed), 1.2, 1e-6);
  kwl::Frame frame("test", nullptr, nullptr);
  EXPECT_EQ(kwl::Call(kwl::kFn<"is_method">, s._destroy.value()).truthy(), true);
}

TEST_F(ProjectileTest, AHitAffectsOnlyWhomItsKindAffects) {
  struct Case {
    const char* what;
    Character c;
    std::function<void(const Target&)> set;
    bool exe;
    // The sign of dx decides the push, not the shot's dir, which MakeShot() sets to 1 throughout:
    // dx 5 gives xspd -4, dx -5 gives 4 and dx 0 gives 0. The damage sets the stun at 60 a point,
    // so 3 gives 180 and 6 gives 360.
    double dmg, dx;  // the shot's x relative to the player
    bool puppetOfShooter, anyPuppet;
    // What follows: broken, stun, push, messages, stun cries, sounds, hurts.
    bool broke;
    double shocked, xspd;
    Bytes messages;
    int cries;
    std::vector<int> sounds;
    std::vector<std::vector<double>> hurts;
  };
  auto none = [](const Target&) {};
  // The stun report without its last value. The lambda below copies it and appends the damage, so
  // stun(3) ends in 3 and this base stays unchanged for the next case.
  const std::vector<int> stunOf = {0, 136, 1, kLocalNetId, 0, kShooterNid, 0};
  auto stun = [&](int dmg) {
    std::vector<int> m = stunOf;
    m.push_back(dmg);
    return m;
  };
  // Stands last in each expected list: the reports of the hit go out before the report of the
  // break, and the comparison is sensitive to that order.
  const std::vector<int> broke = {0, 82};
  const Case cases[] = {
      {"the killer is stunned", kExe, none, false, 3, 5, true, true, true, 180, -4,
       {{1, 88, kShooterNid, 0, 2, 3}, stun(3), broke}, 1, {111}, {}},
      {"from its left, pushed right", kExe, none, false, 1, -5, true, true, true, 60, 4,
       {{1, 88, kShooterNid, 0, 2, 1}, stun(1), broke}, 1, {111}, {}},
      {"at its x, not pushed", kExe, none, false, 6, 0, true, true, true, 360, 0,
       {{1, 88, kShooterNid, 0, 2, 6}, stun(6), broke}, 1, {111}, {}},
      {"the killer while invisible", kExe, [](auto& p) { p.invisTimer = 5; }, false, 3, 5, true, true, false, 0, 0,
       {}, 0, {}, {}},
      {"the killer in hurt time", kExe, [](auto& p) { p.hurttime = 3; }, false, 3, 5, true, true, false, 0, 0,
       {}, 0, {}, {}},
      {"the dead", kExe, [](auto& p) { p.isDead = true; }, false, 3, 5, true, true, false, 0, 0, {}, 0, {}, {}},
      {"a survivor in its normal form", kKnux, none, false, 3, 5, true, true, false, 0, 0, {}, 0, {}, {}},
      {"a survivor in its exe form", kKnux, [](auto& p) { p.revivalTimes = 2; }, false, 2, 5, true, true, true, 120,
       -4, {stun(2), broke}, 0, {111}, {}},
      {"no puppet of the shooter: no reports", kExe, none, false, 3, 5, false, true, true, 180, -4, {broke}, 1,
       {111}, {}},
      {"no puppet at all: no cry either", kExe, none, false, 3, 5, false, false, true, 180, -4, {broke}, 0, {111}, {}},
      {"an exe shot hurts a normal survivor", kKnux, none, true, 40, 5, true, true, true, 0, 0,
       {{1, 88, kShooterNid, 0, 2, 40}, {0, 136, 2, kShooterNid, 0, 40, 0, 60, 0}, broke}, 0, {}, {{40, -4, 2, 1}}},
      {"an exe shot that downs", kKnux, [](auto& p) { p.hp = 40; }, true, 40, -5, true, true, true, 0, 0,
       {{1, 88, kShooterNid, 0, 2, 40}, {0, 136, 2, kShooterNid, 0, 40, 0, 0, 0}, {1, 88, kShooterNid, 0, 4}, broke},
       0, {}, {{40, 4, 2, 1}}},
      {"an exe shot passes the killer", kExe, none, true, 40, 5, true, true, false, 0, 0, {}, 0, {}, {}},
      {"an exe shot passes an exe form", kKnux, [](auto& p) { p.revivalTimes = 2; }, true, 40, 5, true, true, false,
       0, 0, {}, 0, {}, {}},
      {"an exe shot in hurt time", kKnux, [](auto& p) { p.hurttime = 5; }, true, 40, 5, true, true, false, 0, 0, {},
       0, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearScene();
    const Target p(StandOnFloor(k.c, 500));
    // Both kinds of puppet carry the same net id and differ in character alone. With character 2
    // the reports to the shooter vanish but the cry remains, so the shooter is found by character
    // 1, while the cry needs just some puppet.
    if (k.anyPuppet) Puppet(k.puppetOfShooter ? 1 : 2, kShooterNid);
    k.set(p);
    // Read before the step, which may move the player, so that dx is exact when the shot is made.
    const double x = Num(p.x), y = Num(p.y);
    const Shot s(MakeShot(x + k.dx, y, k.dmg, k.exe));
    Reset();
    Step(1);
    EXPECT_EQ(bool(s.isBreaking), k.broke);
    EXPECT_EQ(Num(p.shockedTimer), k.shocked);
    // The speeds are compared for stunned players alone. In the other cases they come from the
    // survivor's own movement or, for an exe shot, from the hurt script, which is a double here
    // and pushes nobody.
    if (k.shocked > 0) {
      EXPECT_EQ(Num(p.xspd), k.xspd);
      EXPECT_EQ(Num(p.yspd), -2);
      EXPECT_FALSE(p.isGrounded);
    }
    if (k.broke) {
      // The break sprite follows the charge: 832 for MakeShot()'s default of 2, 834 for the charge
      // of 4 in the wall test.
      EXPECT_EQ(s.sprite_index, kwl::SpriteRef(832));
    }
    EXPECT_EQ(Sent({88, 136, 82}), k.messages);
    EXPECT_EQ(s_calls.stunCries, k.cries);
    EXPECT_EQ(s_calls.sounds, k.sounds);
    EXPECT_EQ(s_calls.hurts, k.hurts);
  }
}

TEST_F(ProjectileTest, SallysShieldTakesANormalShot) {
  struct Case {
    double shield;
    bool hurt;
    double shocked;
    std::vector<int> sounds;
    size_t effects;
  };
  // With time left on the shield the shot costs her the shield and 60 of hurt time but no stun.
  // Without it the usual stun applies, 4 * 60 = 240.
  const Case cases[] = {{5, true, 0, {185}, 1}, {0, false, 240, {111}, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shield);
    ClearScene();
    const Target p(StandOnFloor(kSally, 500));
    Puppet(1, kShooterNid);
    // Puts her in the exe form, since a normal shot passes a survivor in the normal form and
    // neither row would then see a hit.
    p.revivalTimes = 2;
    p.shieldTimer = k.shield;
    p.isSliding = true;
    const Shot s(MakeShot(Num(p.x) + 3, Num(p.y), 4, false));
    Reset();
    Step(1);
    EXPECT_TRUE(s.isBreaking);
    EXPECT_EQ(bool(p.isHurt), k.hurt);
    EXPECT_EQ(Num(p.shieldTimer), 0);
    EXPECT_EQ(Num(p.shockedTimer), k.shocked);
    EXPECT_EQ(Num(p.hurttime), k.hurt ? 60 : 0);
    if (!k.hurt) {
      EXPECT_FALSE(p.isSliding) << "a stun stops the slide";
    }
    EXPECT_EQ(s_calls.sounds, k.sounds);
    // The shield's effect is sprite 805, networked effect 12 (the slide's own
    // dust effects are others).
    size_t shieldEffects = 0;
    // Adds 1 for each effect message whose ninth value is 12, so the slide's dust does not disturb
    // the count.
    for (const auto& effect : Sent({125})) shieldEffects += effect[8] == 12;
    EXPECT_EQ(shieldEffects, k.effects);
  }
}

TEST_F(ProjectileTest, WallsBreakItAndTheBreakEndsIt) {
  ClearScene();
  Block(0, kFloor, 2048, 64);
  CInstance* wall = Instance_CreateDepth(kSolidParent, 0, nullptr, nullptr, 300, 200);
  ASSERT_NE(wall, nullptr);
  const Shot away(MakeShot(900, 100, 1, false));
  // Made on the very spot of the wall, so it overlaps from its first step, while the other shot at
  // (900, 100) is clear of both wall and floor.
  const Shot hit(MakeShot(300, 200, 1, false, 4));
  Reset();
  Step(1);
  EXPECT_FALSE(away.isBreaking);
  EXPECT_TRUE(hit.isBreaking);
  EXPECT_EQ(hit.sprite_index, kwl::SpriteRef(834));
  EXPECT_NEAR(Num(hit.image_speed), 1.2, 1e-6);
  // Still overlapping the wall: the break is reported once.
  Step(1);
  EXPECT_EQ(Sent({82}), (Bytes{{0, 82}}));
  // It stays where it broke while its eight-image break plays on from the
  // charge level's image (4, at 1.2 images a step), then goes.
  kwl::Frame frame("test", nullptr, nullptr);
  auto shots = [] { return kwl::Call(kwl::kFn<"instance_number">, kwl::ObjectRef(kShotObject)).num().real(); };
  int steps = 0;
  // The position is read before each step, while both shots still exist. The limit of 20 ends the
  // loop if the break never finishes, and the range check below then fails.
  while (shots() == 2 && steps < 20) {
    EXPECT_EQ(Num(hit.x), 300);
    Step(1);
    ++steps;
  }
  // From image 4 to 8 at 1.2 a step takes 3.33 steps, so the fourth advance passes the end. The
  // two steps made before the loop use up part of that, which leaves one to three.
  EXPECT_GE(steps, 1);
  EXPECT_LE(steps, 3);
  EXPECT_EQ(shots(), 1);
  EXPECT_FALSE(away.isBreaking) << "the other shot flies on";
}

TEST_F(ProjectileTest, ABreakingShotHitsNobodyAndAStrangeChargeKeepsItsSprite) {
  ClearScene();
  const Target p(StandOnFloor(kExe, 500));
  Puppet(1, kShooterNid);
  // Starts 80 px away so that it can be broken by hand before it meets the player. Charge 9 has no
  // break sprite of its own, so the flight sprite 829 must survive.
  const Shot s(MakeShot(Num(p.x) + 80, Num(p.y), 2, false, 9));
  const Value flight = s.sprite_index.value();
  {
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::CallMethod(s._destroy.value());
    // A second call on a shot that is already breaking must do no harm. Both calls come before
    // Reset(), so the report they cause is not counted.
    kwl::CallMethod(s._destroy.value());
  }
  EXPECT_EQ(s.sprite_index, flight);
  EXPECT_TRUE(kwl::Equal(flight, kwl::SpriteRef(829)));
  // Now it lies on the killer, whom a flying shot of damage 2 would stun for 120; the breaking
  // state alone prevents it.
  s.x = Num(p.x);
  Reset();
  Step(1);
  EXPECT_EQ(Num(p.shockedTimer), 0);
  EXPECT_TRUE(Sent({88, 136, 82}).empty());
}

TEST_F(ProjectileTest, AShotThatPassedHitsLater) {
  ClearScene();
  const Target p(StandOnFloor(kExe, 500));
  Puppet(1, kShooterNid);
  p.hurttime = 30;
  const Shot s(MakeShot(Num(p.x) + 4, Num(p.y), 2, false));
  Step(1);
  EXPECT_FALSE(s.isBreaking);
  // Passing someone in hurt time must not use the shot up. Once the hurt time is gone, the same
  // shot, still overlapping, stuns for 2 * 60 = 120.
  p.hurttime = 0;
  Step(1);
  EXPECT_TRUE(s.isBreaking);
  EXPECT_EQ(Num(p.shockedTimer), 120);
}

}  // namespace
