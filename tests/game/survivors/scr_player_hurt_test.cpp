// Hits and instant kills of the local player: hit points, rings, the shield,
// knock-back, invulnerability, and the reports, sounds and effects they send.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/survivors/survivor.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/method_value.h"

namespace {

using namespace gametest;
using kwl::Value;

// Adds the killer's fields to the survivor view. The table below hands this view to every case,
// survivors included, but only the killer's cases touch invisTimer, won and lost.
struct Killer : game::Survivor {
  using Survivor::Survivor;
  Field<"invisTimer"> invisTimer{*this};
  Field<"won"> won{*this};
  Field<"lost"> lost{*this};
};

struct HurtRecords : kwl::View {
  HurtRecords() : View(kwl::Place::Target(game::object::obj_achivements)) {}
  Field<"rSallyShield"> rSallyShield{*this};
  Field<"wasHurt"> wasHurt{*this};
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
};

struct Clock : kwl::View {
  Clock() : View(kwl::Place::Global()) {}
  Field<"timeMinutes"> timeMinutes{*this};
  Field<"timeSeconds"> timeSeconds{*this};
};

void SetGameEnds(bool ends) {
  // The loop below writes false before each case, so the case that ends the match cannot silence
  // the ones after it.
  kwl::Value v(ends);
  Variable_SetOnObjectWhole(reinterpret_cast<QkObjectBase*>(Instance_Resolve(game::object::obj_netclient)),
                            Variable_GetOrAddId("gameEnds"), &v);
}

// Kept outside the fixture because the double is a plain function that cannot reach it. SetUp
// empties the vector, and so does each case of the table.
std::vector<int> s_sounds;
RValue* HurtRecordSound(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  if (argc > 0) s_sounds.push_back(RValue_ToInt32(args[0]));
  return result;
}

class HurtTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_sounds = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &HurtRecordSound);
    s_sounds.clear();
    HurtRecords().rSallyShield = 0;
    // Five minutes on the clock keeps a hit out of the last minute, where hurttime starts at 60
    // instead of 180.
    Clock().timeMinutes = 5;
    Clock().timeSeconds = 0;
    // save and show as harmless methods.
    Value method;
    // Any callable serves, since no test below looks at what save and show do.
    Method_CreateForIndex(&method, Function_FindBuiltin("randomize"));
    game::obj_achivements.save = method;
    game::obj_achivements.show = method;
  }
  void TearDown() override {
    m_sounds.reset();
    SceneTest::TearDown();
  }

 public:
  // scr_player_hurt(args...) called by the player itself.
  template <class... A>
  void Hurt(const A&... args) {
    kwl::Frame frame("test", player(), player());
    // Arguments left out never reach the script, so its defaults apply: Hurt(30) knocks back by 4
    // and -6.
    kwl::Script("kwl_Script_scr_player_hurt")(args...);
  }

 protected:
  std::unique_ptr<ScriptDouble> m_sounds;
};

using HurtBytes = std::vector<std::vector<int>>;

// A quick effect the hurt announces to the match (message 125 over UDP) at the
// player's place (500, 382): facing, index in the networked effect table, speed.
std::vector<int> HurtQuickEffect(int facing, int effect, bool halfSpeed = false) {
  // Places are sent low byte first: 500 is 244 + 1 * 256 and 382 is 126 + 1 * 256. A facing of -1
  // becomes 255. The last four bytes are a little-endian float, 0, 0, 128, 63 for speed 1 and 0,
  // 0, 0, 63 for 0.5.
  return {1, 125, 244, 1, 126, 1, 0, facing & 0xFF, effect, 0, 0, 0, 0, halfSpeed ? 0 : 128, 63};
}

TEST_F(HurtTest, AHitCostsHitPointsKnocksBackAndProtects) {
  struct Case {
    const char* what;
    Character c;
    std::function<void(const Killer&)> set;
    // Takes the test as a parameter because the lambdas capture nothing. They call through a
    // HurtTest reference, which is why Hurt has to be public: a derived test may not use a
    // protected member that way.
    std::function<void(HurtTest&)> hit;
    double hp, xspd, yspd, hurttime, rings;
    bool isHurt;
    HurtBytes messages;
    std::vector<int> sounds;
  };
  auto none = [](const Killer&) {};
  // The expected speeds, hurttime and isHurt separate three outcomes: a full hurt, a bare
  // knock-back (damage 0, or the sixth argument true while protected), and no effect at all. Where
  // hit points are not at stake (the exe form, the killer, the shield), message 136 is missing
  // too. The quick effect faces the way of the push, so -2 gives -1.
  const Case cases[] = {
      {"a hit of 30", kTails, none, [](HurtTest& t) { t.Hurt(30); }, 70, 4, -6, 180, 0, true, {{0, 136, 3, 30}, HurtQuickEffect(1, 2)}, {153}},
      {"in the last minute", kTails, [](auto&) { Clock().timeMinutes = 0; Clock().timeSeconds = 45; },
       [](HurtTest& t) { t.Hurt(30, -2, -3); }, 70, -2, -3, 60, 0, true, {{0, 136, 3, 30}, HurtQuickEffect(-1, 2)}, {153}},
      {"rings go instead of the hurt sound", kKnux, [](auto& s) { s.rings = 12; },
       [](HurtTest& t) { t.Hurt(10); }, 90, 4, -6, 180, 0, true,
       {{0, 136, 3, 10}, HurtQuickEffect(1, 5, true), HurtQuickEffect(1, 2)}, {182}},
      {"a bounce", kCream, none, [](HurtTest& t) { t.Hurt(0, 1, 2, kwl::SoundRef(62)); },
       100, 1, 2, 0, 0, false, {{0, 136, 3, 0}}, {62}},
      {"a knock without damage is silent", kCream, none, [](HurtTest& t) { t.Hurt(0, 1, 2); },
       100, 1, 2, 0, 0, false, {{0, 136, 3, 0}}, {}},
      {"while protected", kAmy, [](auto& s) { s.hurttime = 10; }, [](HurtTest& t) { t.Hurt(30, 1, 2); },
       100, 0, 0, 10, 0, false, {}, {}},
      {"while protected, knocked back anyway", kAmy, [](auto& s) { s.hurttime = 10; },
       [](HurtTest& t) { t.Hurt(30, 1, 2, Value(), Value(), true); }, 100, 1, 2, 10, 0, false, {}, {}},
      {"the exe form loses no hit points", kEgg, [](auto& s) { s.revivalTimes = 2; s.rings = 3; },
       [](HurtTest& t) { t.Hurt(10); }, 100, 4, -6, 180, 0, true, {HurtQuickEffect(1, 5, true), HurtQuickEffect(1, 2)}, {182}},
      {"sally's shield", kSally, [](auto& s) { s.shieldTimer = 5; s.hp = 15; }, [](HurtTest& t) { t.Hurt(10); },
       15, 0, 0, 60, 0, false, {HurtQuickEffect(1, 6)}, {185}},
      {"the match is over", kAmy, [](auto&) {}, [](HurtTest& t) {
         SetGameEnds(true);
         t.Hurt(30);
       }, 100, 0, 0, 0, 0, false, {}, {}},
      {"the dead", kAmy, [](auto& s) { s.isDead = true; }, [](HurtTest& t) { t.Hurt(30); },
       100, 0, 0, 0, 0, false, {}, {}},
      {"the killer while invisible", kExe, [](auto& s) { s.invisTimer = 5; }, [](HurtTest& t) { t.Hurt(30); },
       10000, 0, 0, 0, 0, false, {}, {}},
      {"the killer after its win", kExe, [](auto& s) { s.won = true; s.lost = false; },
       [](HurtTest& t) { t.Hurt(30); }, 10000, 0, 0, 0, 0, false, {}, {}},
      {"the killer loses rings only", kExe, [](auto& s) { s.won = false; s.lost = false; s.rings = 2; },
       [](HurtTest& t) { t.Hurt(30); }, 10000, 4, -6, 180, 0, true, {HurtQuickEffect(1, 5, true), HurtQuickEffect(1, 2)}, {182}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Undoes the last-minute case. Its 45 seconds stay on the clock, which does no harm: at 5:45 a
    // hit still gives 180.
    Clock().timeMinutes = 5;
    SetGameEnds(false);
    const Killer s(StandOnFloor(k.c, 500));
    // Both speeds start at zero, so an expected 0 means that the hit wrote no knock-back.
    s.xspd = 0;
    s.yspd = 0;
    k.set(s);
    // Cleared after the case is set up, so that only what the hit itself sends is compared.
    Recorded() = NetRecord();
    s_sounds.clear();
    k.hit(*this);
    EXPECT_EQ(Num(s.hp), k.hp);
    EXPECT_EQ(Num(s.xspd), k.xspd);
    EXPECT_EQ(Num(s.yspd), k.yspd);
    EXPECT_EQ(Num(s.hurttime), k.hurttime);
    EXPECT_EQ(Num(s.rings), k.rings);
    EXPECT_EQ(bool(s.isHurt), k.isHurt);
    // Compares order as well as content: effect 5 for the lost rings has to come before effect 2.
    EXPECT_EQ(Recorded().messages, k.messages);
    EXPECT_EQ(s_sounds, k.sounds);
    ClearScene();
  }
}

// A hit of 30 on 20 hit points reports 20, not 30, and the report goes out before the kill's own
// messages. The 5 rings vanish without effect 5 or sound 182, which a survived hit would have
// given.
TEST_F(HurtTest, AFatalHitReportsWhatWasLeftAndKillsAtOnce) {
  const game::Survivor s(StandOnFloor(kKnux, 500));
  s.hp = 20;
  s.rings = 5;
  s.revivalTimes = 1;
  s.shards = 3;
  s.chunkX = 40;
  // The knock-back of 7 and 8 differs from the kill's own push of 2, so the speed checked below
  // shows which of them won.
  Hurt(30, 7, 8);
  EXPECT_EQ(Recorded().messages, (HurtBytes{{0, 136, 3, 20}, {0, 120, 1, 1}, HurtQuickEffect(1, 3)}));
  EXPECT_TRUE(bool(s.isDead));
  EXPECT_EQ(Num(s.hp), 0);
  EXPECT_EQ(Num(s.rings), 0);
  EXPECT_EQ(Num(s.shards), 0);
  EXPECT_EQ(Num(s.chunkX), -1000);
  EXPECT_EQ(Num(s.deadTimer), 31);
  // The kill's own push, not the hit's knock-back; no protection starts.
  EXPECT_EQ(Num(s.xspd), 2);
  EXPECT_EQ(Num(s.hurttime), 0);
  EXPECT_EQ(Num(game::global.cameraMode), 3);
  EXPECT_EQ(s_sounds, std::vector<int>{86});
  // A second kill of the dead does nothing.
  Recorded() = NetRecord();
  kwl::Frame frame("test", player(), player());
  kwl::Script("kwl_Script_scr_player_instakill")();
  EXPECT_TRUE(Recorded().messages.empty());
}

// The count goes up with each block at 20 hit points. The second block grants entry 32 and 75
// pelcoins; the third still counts but pays nothing more.
TEST_F(HurtTest, TheSecondShieldBlockAtLowHealthEarnsTheAchievementOnce) {
  const Killer s(StandOnFloor(kSally, 500));
  s.hp = 20;
  for (int block = 1; block <= 3; ++block) {
    SCOPED_TRACE(block);
    s.shieldTimer = 5;
    // A block starts protection of its own (hurttime 60 in the table above), which could turn the
    // next hit away before the shield counts it.
    s.hurttime = 0;
    Hurt(10);
    EXPECT_EQ(Num(HurtRecords().rSallyShield), block);
    EXPECT_EQ(bool(HurtRecords().achivements[32]), block >= 2);
    EXPECT_EQ(Num(HurtRecords().pelcoins), block >= 2 ? 75 : 0);
  }
}

}  // namespace
