// The server's word on the exeller's clones (message 69): placements fill the
// exeller's slots 0 and 1 on its own client (a third while both are taken
// overwrites slot 1) and make the clone everywhere with its owner's name; a
// use takes the exeller to the clone, frees the slot and starts the long
// cooldown on its client and removes the clone everywhere. A set flag, an
// unknown clone, a missing owner, another killer and messages cut short
// change nothing they should not, and raise no script error.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/killers/exeller.h"
#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int32_t kExeller = 83, kExe = 78, kTails = 272, kClone = 79, kAchievements = 5, kStompIndicator = 85;
// The owner's id differs from the local one, so the slot checks show that a clone goes into the
// slots because the local player is the exeller, even though the message names another player as
// owner.
constexpr int kLocalNid = 4, kOwnerNid = 9;

// Both recorders append to this one list, so a comparison covers the order of sounds and effects
// as well as their arguments. SetUp and several tests empty it before the step they look at.
std::vector<std::string> g_calls;
// Builds one line per call, such as "effect 300 232 771 false 1 0 0 2". Booleans are written as
// words, so a 0 passed where false is expected fails the comparison; %g prints whole numbers like
// these without a decimal point.
std::string Arguments(const char* what, int argc, RValue** args) {
  std::string call = what;
  for (int i = 0; i < argc; ++i) {
    char text[32];
    if (RValue_Kind(args[i]) == VALUE_BOOL) {
      std::snprintf(text, sizeof text, " %s", RValue_ToBool(args[i]) ? "true" : "false");
    } else {
      std::snprintf(text, sizeof text, " %g", RValue_ToReal(args[i]));
    }
    call += text;
  }
  return call;
}
RValue* RecordEmit(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  g_calls.push_back(Arguments("emit", argc, args));
  return result;
}
RValue* RecordEffect(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  g_calls.push_back(Arguments("effect", argc, args));
  return result;
}

struct Records : kwl::View {
  Records() : View(kwl::Place::Target(kAchievements)) {}
  Field<"alarm"> alarm{*this};
  Field<"rUsedClone"> rUsedClone{*this};
};
struct StompIndicator : kwl::View {
  StompIndicator() : View(kwl::Place::Target(kStompIndicator)) {}
  Field<"showTimer"> showTimer{*this};
};

double Num(const Value& v) { return v.num().real(); }

class ExellerCloneMessageTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kLocalNid;
    m_emit = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordEmit);
    m_effect = std::make_unique<ScriptDouble>("kwl_Script_net_quick_effect", &RecordEffect);
    g_calls.clear();
    const Value players = Client().players.value();
    // The map is emptied so that kOwnerNid is its one entry and an owner such as 33 is surely
    // missing.
    kwl::Call(kwl::kFn<"ds_map_clear">, players);
    kwl::Call(kwl::kFn<"ds_map_set">, players, kOwnerNid, kwl::Call(kwl::kFn<"@@NewObject@@">, "nickname", "eller"));
    // Known starting values, so the 60 in alarm 3 and the true flag after a use can only come from
    // that message. An alarm of -1 is not running.
    Records().alarm[3] = -1;
    Records().rUsedClone = false;
  }
  void TearDown() override {
    m_effect.reset();
    m_emit.reset();
    NetTest::TearDown();
  }
  // The local player: `object` made at (50, 60); character 0 for a killer.
  static CInstance* Local(int32_t object) {
    CInstance* i = Instance_CreateDepth(object, 0, nullptr, nullptr, 50, 60);
    game::global.player = kwl::ObjectRef(object);
    game::global.character = object == kTails ? 1 : 0;
    return i;
  }
  // Twelve bytes: flag, id 69, kind 0, four 16-bit numbers and the scale as one signed byte, so a
  // scale of -1 is sent as 255. Kind 0 marks a placement.
  static ByteList Placed(int nid, int owner, int x, int y, int8_t scale, uint8_t flag = 0) {
    return Join({{flag, 69, 0}, U16(nid), U16(owner), U16(x), U16(y), {uint8_t(scale)}});
  }
  static ByteList Used(int nid, uint8_t kind = 1, uint8_t flag = 0) { return Join({{flag, 69, kind}, U16(nid)}); }
  static std::vector<CInstance*> Clones() {
    std::vector<CInstance*> out;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kClone), [&](CInstance* i) {
      out.push_back(i);
      return true;
    });
    return out;
  }
  // The clone of the highest id.
  static CInstance* Newest() {
    CInstance* newest = nullptr;
    for (CInstance* i : Clones())
      if (newest == nullptr || game::ExellerClone(i).nid > game::ExellerClone(newest).nid) newest = i;
    return newest;
  }
  // A clone by its fields: nid, pindex, x, y, image_xscale, and its name.
  static std::string Describe(CInstance* i) {
    const game::ExellerClone c(i);
    // Kept in a local so the text stays alive while snprintf reads it. A name that is not a string
    // shows as "<not text>", which differs from an empty name.
    const Value name = c.pname.value();
    char text[128];
    std::snprintf(text, sizeof text, "%g %g %g %g %g %s", Num(c.nid.value()), Num(c.pindex.value()), Num(c.x.value()),
                  Num(c.y.value()), Num(c.image_xscale.value()),
                  RValue_Kind(&name) == VALUE_STRING ? name.str->text : "<not text>");
    return text;
  }
  // A slot holds the id of its clone, or -1 when free.
  static std::vector<double> Slots(CInstance* eller) {
    const Value clones = game::Killer(eller).clones.value();
    return {Num(kwl::array_get(clones, 0)), Num(kwl::array_get(clones, 1))};
  }

  // Clones gathers the whole list before the first one is destroyed, so no instance is removed
  // while With is walking them.
  static void ClearClones() {
    for (CInstance* i : Clones()) Instance_Destroy(i);
  }

  std::unique_ptr<ScriptDouble> m_emit, m_effect;
};

TEST_F(ExellerCloneMessageTest, PlacementsFillSlotZeroThenOneAndAThirdOverwritesSlotOne) {
  CInstance* eller = Local(kExeller);
  const game::Killer k(eller);
  struct Step {
    ByteList message;
    std::string clone;
    std::vector<double> slots;
    double count;
  };
  // The second field of the text is the slot the clone was given: 0, 1 and again 1. The third
  // placement puts 5 over 4 in slot 1, yet cloneCount still goes up to 3, so it is not limited to
  // the two slots.
  const Step steps[] = {
      {Placed(3, kOwnerNid, 300, 200, -1), "3 0 300 200 -1 eller", {3, -1}, 1},
      {Placed(4, kOwnerNid, 320, 210, 1), "4 1 320 210 1 eller", {3, 4}, 2},
      {Placed(5, kOwnerNid, 340, 220, 1), "5 1 340 220 1 eller", {3, 5}, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clone);
    g_calls.clear();
    EXPECT_FALSE(Deliver(s.message));
    CInstance* made = Newest();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Describe(made), s.clone);
    EXPECT_EQ(Num(game::ExellerClone(made).depth.value()), 8);
    EXPECT_EQ(Slots(eller), s.slots);
    EXPECT_EQ(Num(k.cloneCount.value()), s.count);
    // The placement sound for the others, and the flash 32 pixels under the clone.
    const std::string x = std::to_string(int(Num(game::ExellerClone(made).x.value())));
    const std::string y = std::to_string(int(Num(game::ExellerClone(made).y.value())) + 32);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"emit 117", "effect " + x + " " + y + " 771 false 1 0 0 2"}));
  }
  // Besides going through net_sound_emit, sound 117 plays on the exeller's own client; the
  // survivor's client in the next test does neither.
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(117)));
}

TEST_F(ExellerCloneMessageTest, OnASurvivorsClientAPlacementMakesTheCloneOnly) {
  Local(kTails);
  EXPECT_FALSE(Deliver(Placed(7, kOwnerNid, 100, 150, -1)));
  ASSERT_EQ(Clones().size(), 1u);
  EXPECT_EQ(Describe(Clones()[0]), "7 0 100 150 -1 eller");
  EXPECT_EQ(g_calls, (std::vector<std::string>{"effect 100 182 771 false 1 0 0 2"}));
  EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(117)));
}

TEST_F(ExellerCloneMessageTest, AnOwnerMissingFromThePlayersMapLeavesTheNameEmpty) {
  Local(kTails);
  EXPECT_FALSE(Deliver(Placed(7, 33, 100, 150, 1)));
  ASSERT_EQ(Clones().size(), 1u);
  // Owner 33 is not in the map, so nothing follows the last space: the name must be an empty
  // string, since any other kind would print "<not text>".
  EXPECT_EQ(Describe(Clones()[0]), "7 0 100 150 1 ");
}

TEST_F(ExellerCloneMessageTest, AUseTakesTheExellerToTheCloneAndStartsTheLongCooldown) {
  CInstance* eller = Local(kExeller);
  const game::Killer k(eller);
  EXPECT_FALSE(Deliver(Placed(3, kOwnerNid, 300, 200, 1)));
  EXPECT_FALSE(Deliver(Placed(4, kOwnerNid, 600, 250, 1)));
  // Values unlike the expected ones, so 420 and 1800 must come from the use; the 40 left in
  // cloneTimer is overwritten, not added to.
  StompIndicator().showTimer = 0;
  k.cloneTimer = 40;
  g_calls.clear();
  // Any kind but 0 is a use.
  EXPECT_FALSE(Deliver(Used(4, 7)));
  EXPECT_EQ(Num(k.x.value()), 600);
  EXPECT_EQ(Num(k.y.value()), 250);
  // Clone 4 sat in slot 1, so only that slot goes back to -1 and clone 3 keeps slot 0. The count
  // falls from 2 to 1.
  EXPECT_EQ(Slots(eller), (std::vector<double>{3, -1}));
  EXPECT_EQ(Num(k.cloneTimer.value()), 1800);
  EXPECT_EQ(Num(k.cloneCount.value()), 1);
  EXPECT_EQ(Num(Records().alarm[3].value()), 60);
  EXPECT_TRUE(Records().rUsedClone.value().truthy());
  EXPECT_EQ(Num(StompIndicator().showTimer.value()), 420);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"emit 100", "effect 600 282 771 false 1 0 0 2"}));
  ASSERT_EQ(Clones().size(), 1u);
  EXPECT_EQ(Num(game::ExellerClone(Clones()[0]).nid.value()), 3);
  // The freed slot 1 is taken again by the next placement; slot 0 stays.
  EXPECT_FALSE(Deliver(Placed(5, kOwnerNid, 700, 250, 1)));
  EXPECT_EQ(Slots(eller), (std::vector<double>{3, 5}));
}

TEST_F(ExellerCloneMessageTest, OnASurvivorsClientAUseRemovesTheCloneSilently) {
  CInstance* survivor = Local(kTails);
  EXPECT_FALSE(Deliver(Placed(3, kOwnerNid, 300, 200, 1)));
  g_calls.clear();
  EXPECT_FALSE(Deliver(Used(3)));
  EXPECT_TRUE(Clones().empty());
  // Unlike a placement, a use makes no flash on this client, and no sound either.
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(100)));
  EXPECT_EQ(Num(game::Killer(survivor).x.value()), 50);
  EXPECT_FALSE(Records().rUsedClone.value().truthy());
}

TEST_F(ExellerCloneMessageTest, ASetFlagAnUnknownCloneOrNoCloneChangesNothing) {
  CInstance* eller = Local(kExeller);
  const game::Killer k(eller);
  struct Case {
    const char* what;
    ByteList message;
  };
  // The second case names clone 3, which does exist, so the flag alone is what stops it.
  const Case cases[] = {
      {"placement with flag 1", Placed(8, kOwnerNid, 300, 200, 1, 1)},
      {"use with flag 1", Used(3, 1, 1)},
      {"use of an unknown clone", Used(77)},
  };
  EXPECT_FALSE(Deliver(Placed(3, kOwnerNid, 300, 200, 1)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    EXPECT_FALSE(Deliver(c.message));
    ASSERT_EQ(Clones().size(), 1u);
    EXPECT_EQ(Describe(Clones()[0]), "3 0 300 200 1 eller");
    EXPECT_EQ(Slots(eller), (std::vector<double>{3, -1}));
    EXPECT_EQ(Num(k.cloneCount.value()), 1);
    EXPECT_EQ(Num(k.x.value()), 50);
    EXPECT_TRUE(g_calls.empty());
  }
  // With no clone at all a use changes nothing either.
  Instance_Destroy(Clones()[0]);
  EXPECT_FALSE(Deliver(Used(3)));
  // The clone was destroyed directly, without a message, so the count is still 1 and the use must
  // leave it there.
  EXPECT_EQ(Num(k.cloneCount.value()), 1);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(ExellerCloneMessageTest, AnotherKillersClientKeepsNoSlots) {
  CInstance* exe = Local(kExe);
  EXPECT_FALSE(Deliver(Placed(3, kOwnerNid, 300, 200, 1)));
  ASSERT_EQ(Clones().size(), 1u);
  // Only the flash is recorded: this killer sends no placement sound, although its character is 0
  // like the exeller's. Being a killer is not enough; the object has to be the exeller.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"effect 300 232 771 false 1 0 0 2"}));
  EXPECT_FALSE(Deliver(Used(3)));
  EXPECT_TRUE(Clones().empty());
  EXPECT_EQ(Num(game::Killer(exe).x.value()), 50);
}

TEST_F(ExellerCloneMessageTest, MessagesCutShortRaiseNoScriptError) {
  for (int32_t local : {kExeller, kTails}) {
    SCOPED_TRACE(local);
    Local(local);
    const ByteList whole = Placed(3, kOwnerNid, 300, 200, 1);
    // Lengths from 2 to the full 12 bytes: the flag and the id are always there, and the cut falls
    // once after each byte from the id on.
    for (size_t n = 2; n <= whole.size(); ++n) Deliver(ByteList(whole.begin(), whole.begin() + long(n)));
    const ByteList use = Used(3);
    for (size_t n = 2; n <= use.size(); ++n) Deliver(ByteList(use.begin(), use.begin() + long(n)));
    // At the very end of the receive buffer, where every read gives -1.
    DeliverAtEnd({0, 69, 0});
    DeliverAtEnd({0, 69, 1});
    DeliverAtEnd({0, 69});
    // The longer messages can leave clones behind, and the survivor's round should start without
    // those of the exeller's.
    ClearClones();
  }
}

}  // namespace
