// A survivor puppet's attack on the local killer-side player: ignored by an
// invisible killer, a bounce off an attacking local player, a shield block, or
// a stun with its length, knock-back, sound and the messages in their order.
#include <memory>
#include <string>
#include <vector>

#include "../scene.h"
#include "../script_double.h"
#include "game/puppets/puppet.h"
#include "runtime/run/instance_create.h"

namespace {

using namespace gametest;
using kwl::Value;

// Puts an attacking puppet at x 490 beside a local player at 500, runs one step and compares what
// the game called with what is expected. The fixture swaps the sound, effect and cry scripts for
// recorders while a test runs. Sounds and effects go to a static list of their own, while the cry
// joins the messages in Recorded().calls, so that its place among them can be checked. The logs
// have to be emptied after the scene is built and before the step, or leftovers would be compared
// too.
std::vector<std::string>& Sounds() {
  static std::vector<std::string> sounds;
  return sounds;
}
// Logs the first argument as a whole number, or -1 for a call without arguments.
RValue* RecordSound(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  Sounds().push_back("emit " + std::to_string(argc > 0 ? int(RValue_ToReal(args[0])) : -1));
  return result;
}
// The logged number is the third argument, so a call with fewer than three logs -1 instead of
// reading past them.
RValue* RecordEffect(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  Sounds().push_back("effect " + std::to_string(argc > 2 ? int(RValue_ToReal(args[2])) : -1));
  return result;
}
RValue* RecordCry(CInstance*, CInstance*, RValue* result, int, RValue**) {
  Recorded().calls.push_back("cry");
  return result;
}

// The fields write through to the viewed game instance, which is why a const Local can still be
// assigned to.
struct Local : game::Player {
  using Player::Player;
  Field<"invisTimer"> invisTimer{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"revivalTimes"> revivalTimes{*this};
};

class PuppetStunTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", RecordSound));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_net_quick_effect", RecordEffect));
    m_doubles.push_back(std::make_unique<ScriptDouble>("kwl_Script_scr_exe_stunsound", RecordCry));
  }
  // Undoes SetUp in reverse: the doubles go before the scene they were installed over.
  void TearDown() override {
    m_doubles.clear();
    SceneTest::TearDown();
  }
  // An attacking survivor puppet just left of the local player.
  CInstance* Attacker(double x, double y, int character, int sprite = 844) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    kwl::Frame frame("test", i, i);
    const game::Puppet p(i);
    p.character = character;
    p.master_id = 9;
    p.x = x;
    p.y = y;
    p.sprite_index = kwl::SpriteRef(sprite);
    p.isAttacking = true;
    p.state = 4;
    // A puppet that hears nothing for 60 steps turns inactive and stops attacking; set this far
    // ahead, the alarm cannot end the attack within the steps run here.
    p.alarm[1] = Value(60);
    return i;
  }

 private:
  std::vector<std::unique_ptr<ScriptDouble>> m_doubles;
};

TEST_F(PuppetStunTest, TheAttackOfASurvivorPuppetIsResolvedAsTheLocalKillerAllows) {
  struct Case {
    const char* what;
    Character local;
    double revivalTimes;
    bool localAttacking, invisible;
    double shieldTimer;
    int character, sprite;
    std::vector<std::string> calls;
    std::vector<std::string> sounds;
    // shocked is the stun's length in steps. xspd serves as a flag: 2 or 4 both ask for a speed
    // above zero, and 0 checks nothing.
    double shocked, xspd;
  };
  const std::string m88 = "message 88", m107 = "message 107", m136 = "message 136";
  // The order of calls matters. A plain stun gives 107, 136, 88 and the cry; character 4 adds a
  // second 88 after 136, while sprite 494 puts its extra 88 before 136. Stunned locals with
  // revivalTimes 2 give just 107 and 136.
  const Case cases[] = {
      {"an invisible killer is not stunned", kExe, 0, false, true, 0, 2, 844, {}, {}, 0, 0},
      {"knux bounces off an attacking killer", kExeller, 0, true, false, 0, 2, 844, {}, {"emit 62"}, 0, 2},
      {"tails stuns the killer", kExetior, 0, false, false, 0, 1, 844, {m107, m136, m88, "cry"},
       {"emit 111"}, 180, 4},
      {"egg stuns for two seconds without knock-back", kExe, 0, false, false, 0, 3, 844,
       {m107, m136, m88, "cry"}, {"effect 806", "emit 99"}, 120, 0},
      {"amy's stun counts for her", kChaos, 0, false, false, 0, 4, 844, {m107, m136, m88, m88, "cry"},
       {"emit 111"}, 180, 4},
      {"knux's uppercut counts for him", kExe, 0, false, false, 0, 2, 494, {m107, m88, m136, m88, "cry"},
       {"emit 111"}, 180, 4},
      {"a demonized knux is stunned, no killer count", kKnux, 2, false, false, 0, 5, 844, {m107, m136},
       {"emit 111"}, 180, 4},
      {"demonized sally's shield blocks", kSally, 2, false, false, 5, 1, 844, {}, {"effect 805", "emit 185"}, 0,
       2},
      {"attacking demonized amy is not bounced nor stunned", kAmy, 2, true, false, 0, 2, 844, {}, {}, 0, 0},
      {"attacking demonized egg is not bounced but stunned", kEgg, 2, true, false, 0, 6, 844, {m107, m136},
       {"emit 111"}, 180, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CInstance* me = StandOnFloor(k.local, 500);
    const Local local(me);
    local.revivalTimes = k.revivalTimes;
    local.isAttacking = k.localAttacking;
    local.invisTimer = k.invisible ? 100 : 0;
    local.shieldTimer = k.shieldTimer;
    local.xspd = 0;
    Attacker(490, Num(local.y), k.character, k.sprite);
    Recorded().calls.clear();
    Recorded().messages.clear();
    Sounds().clear();
    Step(1);
    EXPECT_EQ(Recorded().calls, k.calls);
    // The stun's own sounds and effects come last (the local killer's own
    // step may have sounded before the puppet's).
    const std::vector<std::string>& heard = Sounds();
    // Must stop the test on failure: with fewer sounds than expected, the iterator below would
    // start before the list.
    ASSERT_GE(heard.size(), k.sounds.size());
    EXPECT_EQ(std::vector<std::string>(heard.end() - k.sounds.size(), heard.end()), k.sounds);
    // Counted down by the local player's own step when it ran after the stun.
    EXPECT_GE(Num(local.shockedTimer), k.shocked - 1);
    // The lower bound is one step less, so a 180-step stun may read 180 or 179.
    EXPECT_LE(Num(local.shockedTimer), k.shocked);
    if (k.xspd > 0) { EXPECT_GT(Num(local.xspd), 0); }  // pushed away from the puppet on its left
    if (k.shocked > 0) {
      // 107: the attacker, its place and the stun's length; 136: ours, the attacker, the length.
      const std::vector<int>& place = Recorded().messages.front();
      EXPECT_EQ(place[2], 9);
      EXPECT_EQ(place.back(), 0);
      // The message carries seconds: 180 steps give 3, and egg's 120 give 2.
      EXPECT_EQ(place[place.size() - 2], k.shocked / 60);
      for (const std::vector<int>& m : Recorded().messages) {
        // The message's number is its second entry.
        if (m[1] != 136) continue;
        const std::vector<int> report = {0, 136, 1, kLocalNetId, 0, 9, 0, int(k.shocked / 60)};
        EXPECT_EQ(m, report);
      }
    }
    // Without this the next row would start with this row's player and puppet still in the room.
    ClearScene();
  }
}

TEST_F(PuppetStunTest, ASecondContactWhileStunnedDoesNothing) {
  const Local local(StandOnFloor(kExe, 500));
  Attacker(490, Num(local.y), 1);
  Step(1);
  // Proves that the first contact did stun; otherwise the empty call list after the second step
  // would prove nothing.
  ASSERT_GT(Num(local.shockedTimer), 0);
  Recorded().calls.clear();
  Step(1);
  EXPECT_TRUE(Recorded().calls.empty());
}

}  // namespace
