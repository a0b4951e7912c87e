// The server's word on revivals, heals and shards (messages 116, 115, 114,
// 111, 112 and 35): what each does to the local player, the indicators, the
// puppets and the achievements, what the flag byte and a missing player leave
// alone, and that a message cut short or naming no player changes nothing.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/instances.h"
#include "game/net/net_fixture.h"
#include "game/script_double.h"

namespace {

using gametest::NetTest;
using gametest::ScriptDouble;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int32_t kLocalPlayer = 272, kIndicator = 246, kSparkle = 112, kInterior = 62, kAchievements = 5;
// No puppet or absent player in these tests has this id; they use 9, 11, 12, 30 and 300.
constexpr int kLocalNid = 4;

struct Local : kwl::View {
  using View::View;
  Field<"hp"> hp{*this};
  Field<"isDead"> isDead{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"hurttime"> hurttime{*this};
  Field<"rings"> rings{*this};
  Field<"shards"> shards{*this};
};

// One view serves several kinds of object: puppets, revival indicators, the interior and sparkles.
// Each use touches just the fields that matter for its object.
struct Marked : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"reviveObj"> reviveObj{*this};
  Field<"show"> show{*this};
  Field<"shards"> shards{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
};

struct Records : kwl::View {
  // Bound to the achievements object rather than to an instance passed in, so a fresh Records()
  // anywhere in a test reads and writes the same record.
  Records() : View(kwl::Place::Target(kAchievements)) {}
  Field<"achivements"> achivements{*this};
  Field<"pelcoins"> pelcoins{*this};
  Field<"revivals"> revivals{*this};
  Field<"revivalLast"> revivalLast{*this};
  Field<"rShardsCollected"> rShardsCollected{*this};
  Field<"save"> save{*this};
  Field<"show"> show{*this};
  Field<"alarm"> alarm{*this};
};

template <class F>
double Num(const F& field) {
  return field.num().real();
}

// Saves, shows and emitted sounds share this one list, so a comparison also checks the order
// between them.
std::vector<std::string> g_calls;
RValue* RecordSave(CInstance*, CInstance*, RValue* result, int, RValue**) {
  g_calls.push_back("save");
  return result;
}
RValue* RecordShow(CInstance*, CInstance*, RValue* result, int, RValue**) {
  g_calls.push_back("show");
  return result;
}
RValue* RecordEmit(CInstance*, CInstance*, RValue* result, int argc, RValue** args) {
  // Keeps just the first argument, the sound. -1 marks a call without arguments.
  g_calls.push_back("emit " + std::to_string(argc > 0 ? RValue_ToInt32(args[0]) : -1));
  return result;
}

class RevivalMessagesTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = kLocalNid;
    // Held by pointer rather than as a plain member, so that it is created after the base SetUp
    // and can be released before the base TearDown.
    m_emit = std::make_unique<ScriptDouble>("kwl_Script_net_sound_emit", &RecordEmit);
    ResetRecords();
  }
  // No achievement owned, no revival counted, save and show recorded.
  static void ResetRecords() {
    g_calls.clear();
    const Records records;
    // Fifty entries, all false. The credit test walks indexes 0 to 49 to list what was granted.
    records.achivements = kwl::Call(kwl::kFn<"array_create">, 50, false);
    records.pelcoins = 0;
    records.revivals = 0;
    records.revivalLast = false;
    // On the record, save and show are fields that hold methods, so they are replaced by
    // assignment; the emit script needs a ScriptDouble instead.
    records.save = kwl::MethodOf(&RecordSave, nullptr);
    records.show = kwl::MethodOf(&RecordShow, nullptr);
  }
  void TearDown() override {
    m_emit.reset();
    NetTest::TearDown();
  }
  // The local survivor, with its own revival indicator tagged as its step tags it.
  static CInstance* MakeLocal() {
    CInstance* i = Instance_CreateDepth(kLocalPlayer, 0, nullptr, nullptr, 50, 60);
    game::global.player = Value(double(i->i_id));
    game::global.character = 1;
    // The tag is set by hand because the messages are delivered without running the player's step
    // first. The player's creation must already have made the indicator that reviveObj names.
    Marked(kwl::Place::Of(Local(i).reviveObj.value())).master_id = kLocalNid;
    return i;
  }
  // A remote player's puppet, its indicator tagged as the puppet's step tags it.
  static CInstance* MakePuppet(double nid) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    kwl::Frame frame("test", i, i);
    Marked(i).master_id = nid;
    // A nonzero start makes a reset to 0 visible.
    Marked(i).shards = 3;
    Marked(kwl::Place::Of(Marked(i).reviveObj.value())).master_id = nid;
    return i;
  }
  // An indicator with no puppet or player behind it, for checking that a message leaves it alone.
  // It starts hidden.
  static CInstance* MakeIndicator(double nid) {
    CInstance* i = Instance_CreateDepth(kIndicator, 0, nullptr, nullptr, 0, 0);
    Marked(i).master_id = nid;
    Marked(i).show = false;
    return i;
  }
  // The reply sent (the build buffer's message), or {0, 2} when none replaced the marker.
  ByteList SentAfter(const ByteList& message) {
    // Starts a message with id 2 in the shared build buffer. A handler that builds a reply
    // overwrites it, so reading the buffer afterwards tells a reply from silence.
    game::cpacket_tcp(2);
    EXPECT_FALSE(Deliver(message));
    return Message(TcpBuffer());
  }

  std::unique_ptr<ScriptDouble> m_emit;
};

const ByteList kNothingSent = {0, 2};

TEST_F(RevivalMessagesTest, TheLocalPlayerRevivedReportsItAndComesBack) {
  struct Case {
    const char* what;
    uint8_t flag;
    double revivalTimes;
    bool revived;
  };
  // The two refusals have separate causes: "a demon" has a clear flag but already two revivals,
  // and "relayed" has no revivals but its flag byte set.
  const Case cases[] = {
      {"first revival", 0, 0, true},
      {"after one revival", 0, 1, true},
      {"a demon", 0, 2, false},
      {"relayed", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* player = MakeLocal();
    const Local local(player);
    local.hp = 0;
    local.isDead = true;
    local.revivalTimes = c.revivalTimes;
    local.hurttime = 0;
    // Copied before the delivery, because a revival sets reviveObj to -4 and the old indicator
    // could no longer be found through the field.
    const Value indicator = local.reviveObj.value();
    ASSERT_TRUE(kwl::instance_exists(indicator));
    CInstance* interior = Instance_CreateDepth(kInterior, 0, nullptr, nullptr, 0, 0);
    // The interior, the camera mode and hurttime all start at values a revival changes, so the
    // checks below can't pass by accident.
    Marked(interior).show = false;
    game::global.cameraMode = 3;
    const ByteList sent = SentAfter({c.flag, 116});
    if (c.revived) {
      // The last byte is the count before this revival: with revivalTimes 1 the reply ends in 1,
      // while the field itself goes on to 2.
      EXPECT_EQ(sent, (ByteList{0, 120, 0, uint8_t(c.revivalTimes)}));
      EXPECT_EQ(Num(local.hp), 40);
      EXPECT_FALSE(local.isDead.value().truthy());
      EXPECT_EQ(Num(local.revivalTimes), c.revivalTimes + 1);
      EXPECT_EQ(Num(local.hurttime), 240);
      EXPECT_FALSE(kwl::instance_exists(indicator));
      EXPECT_EQ(Num(local.reviveObj), -4);
      EXPECT_TRUE(Marked(interior).show.value().truthy());
      EXPECT_EQ(game::global.cameraMode.num().real(), 0);
    } else {
      EXPECT_EQ(sent, kNothingSent);
      EXPECT_EQ(Num(local.hp), 0);
      EXPECT_EQ(Num(local.revivalTimes), c.revivalTimes);
      EXPECT_TRUE(kwl::instance_exists(indicator));
      EXPECT_FALSE(Marked(interior).show.value().truthy());
      EXPECT_EQ(game::global.cameraMode.num().real(), 3);
    }
    // Each case makes its own player and interior, so these are removed to keep the next case from
    // finding two.
    Instance_Destroy(player);
    Instance_Destroy(interior);
    // A revival has already destroyed the indicator; in the refused cases it is still there and
    // must be removed here.
    if (kwl::instance_exists(indicator)) kwl::instance_destroy(indicator);
  }
  // Without a local player nothing is sent.
  game::global.player = kwl::Noone();
  EXPECT_EQ(SentAfter({0, 116}), kNothingSent);
}

TEST_F(RevivalMessagesTest, ARevivalReachingAKillersClientRaisesNoScriptError) {
  // A killer has no revival marker; the message is answered as any other.
  constexpr int32_t kExeller = 83;
  CInstance* killer = Instance_CreateDepth(kExeller, 0, nullptr, nullptr, 50, 60);
  // Here the player is named by object rather than by instance id as in MakeLocal, and character 0
  // marks the killer.
  game::global.player = kwl::ObjectRef(kExeller);
  game::global.character = 0;
  // A reply still goes out, with a count of 0, and reviveObj stays at -4 since there was no
  // indicator to destroy.
  EXPECT_EQ(SentAfter({0, 116}), (ByteList{0, 120, 0, 0}));
  EXPECT_EQ(Num(Local(killer).reviveObj), -4);
}

TEST_F(RevivalMessagesTest, ARevivalCreditTakesTheRingsAndGrantsByTheMatchsCount) {
  // The totals expected after one credit. They are cumulative within a case, because the record is
  // reset once per case and not once per credit.
  struct Credit {
    int32_t room;  // 0: the running room
    double revivalsAfter, coinsAfter;
    std::vector<int> owned;  // after it
  };
  struct Case {
    const char* what;
    bool withinWindow;  // the second credit inside the 60 frames of the first
    std::vector<Credit> credits;
    std::vector<std::string> calls;
  };
  // The coins follow the achievements: 3 brings 25, 4 brings 50, 5 brings 100 and 6 brings 200.
  // Two quick credits give 25 + 50 + 100 = 175, while two apart miss achievement 5 and give 75.
  // Each achievement granted adds "save", "save", "show" to the calls. In room 6 the revivals are
  // still counted, but nothing is granted.
  const Case cases[] = {
      {"two in quick succession", true,
       {{0, 1, 25, {3}}, {0, 2, 175, {3, 4, 5}}},
       {"save", "save", "show", "save", "save", "show", "save", "save", "show"}},
      {"two apart", false, {{0, 1, 25, {3}}, {0, 2, 75, {3, 4}}}, {"save", "save", "show", "save", "save", "show"}},
      {"three apart", false,
       {{0, 1, 25, {3}}, {0, 2, 75, {3, 4}}, {0, 3, 275, {3, 4, 6}}},
       {"save", "save", "show", "save", "save", "show", "save", "save", "show"}},
      {"in the fart zone", true, {{6, 1, 0, {}}, {6, 2, 0, {}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRecords();
    CInstance* player = MakeLocal();
    const Records records;
    for (const Credit& credit : c.credits) {
      // Refilled before every credit, so each one must take the rings again, also in room 6 where
      // nothing is granted.
      Local(player).rings = 30;
      const int32_t room = g_CurrentRoomIndex;
      // Only the room index is swapped, and only for the delivery; no room change runs. It is
      // restored before the checks.
      if (credit.room != 0) g_CurrentRoomIndex = credit.room;
      EXPECT_EQ(SentAfter({0, 115}), kNothingSent);
      g_CurrentRoomIndex = room;
      EXPECT_EQ(Num(Local(player).rings), 0);
      EXPECT_EQ(Num(records.revivals), credit.revivalsAfter);
      EXPECT_EQ(Num(records.pelcoins), credit.coinsAfter);
      std::vector<int> owned;
      for (int k = 0; k < 50; ++k)
        if (kwl::array_get(records.achivements.value(), k).truthy()) owned.push_back(k);
      EXPECT_EQ(owned, credit.owned);
      // Every credit opens the window and sets alarm 0 to 60, including the second one of a case
      // and those in room 6.
      EXPECT_TRUE(records.revivalLast.value().truthy());
      EXPECT_EQ(records.alarm[0].value().num().real(), 60);
      // The window's end, as the record's alarm would close it.
      if (!c.withinWindow) records.revivalLast = false;
    }
    // Compared once per case, so the list holds the calls of all its credits in order.
    EXPECT_EQ(g_calls, c.calls);
    Instance_Destroy(player);
  }
  // Relayed, or without a local player: nothing.
  ResetRecords();
  CInstance* player = MakeLocal();
  Local(player).rings = 30;
  // The flag byte alone must stop this one: the player is there and has 30 rings to lose.
  EXPECT_FALSE(Deliver({1, 115}));
  EXPECT_EQ(Num(Local(player).rings), 30);
  EXPECT_EQ(Num(Records().revivals), 0);
  game::global.player = kwl::Noone();
  EXPECT_FALSE(Deliver({0, 115}));
  EXPECT_EQ(Num(Records().revivals), 0);
}

TEST_F(RevivalMessagesTest, MessagesReachTheIndicatorThePuppetOrTheLocalPlayerTheyName) {
  struct Case {
    const char* what;
    ByteList message;
    std::function<void(RevivalMessagesTest&)> check;
  };
  // The cases below run in order on this one set of objects, and later ones build on what earlier
  // ones left. Moving or removing a case changes the numbers the following ones must expect.
  CInstance* player = MakeLocal();
  Local(player).hp = 70;
  Local(player).shards = 2;
  Local(player).revivalTimes = 1;
  Records().rShardsCollected = 2;
  // Two puppets of player 9 (a player seen twice) and one of player 11, each
  // with its own revival indicator.
  CInstance* puppets[] = {MakePuppet(9), MakePuppet(9), MakePuppet(11)};
  // Goes through the puppet's own reviveObj, so each indicator is known by its puppet even though
  // both of player 9's carry the same master_id.
  const auto IndicatorOf = [](CInstance* puppet) {
    return Instance_Resolve(int32_t(Marked(puppet).reviveObj.value().num().real()));
  };
  CInstance* nine[] = {IndicatorOf(puppets[0]), IndicatorOf(puppets[1])};
  CInstance* eleven = IndicatorOf(puppets[2]);
  for (CInstance* i : {nine[0], nine[1], eleven}) Marked(i).show = false;
  const auto Show = [](CInstance* i) { return Marked(i).show.value().truthy(); };
  const auto Shards = [](CInstance* i) { return Num(Marked(i).shards); };
  const Case cases[] = {
      {"114 shows the first indicator of player 9 (in instance order)", Join({{0, 114, 1}, U16(9)}),
       [&](RevivalMessagesTest&) {
         // The sum says that exactly one of the two is shown without assuming which puppet comes
         // first in instance order.
         EXPECT_EQ(Show(nine[0]) + Show(nine[1]), 1);
         EXPECT_FALSE(Show(eleven));
       }},
      {"114 relayed changes nothing", Join({{1, 114, 0}, U16(9)}),
       [&](RevivalMessagesTest&) { EXPECT_EQ(Show(nine[0]) + Show(nine[1]), 1); }},
      {"114 hides it again", Join({{0, 114, 0}, U16(9)}),
       [&](RevivalMessagesTest&) { EXPECT_EQ(Show(nine[0]) + Show(nine[1]), 0); }},
      {"114 for nobody", Join({{0, 114, 1}, U16(12)}),
       [&](RevivalMessagesTest&) {
         for (CInstance* i : {nine[0], nine[1], eleven}) EXPECT_FALSE(Show(i));
       }},
      {"111 for another player", Join({{0, 111}, U16(9), U16(30)}),
       [&](RevivalMessagesTest&) {
         // Player 9 has puppets here, yet a heal naming it must leave the local player's health
         // alone and emit no sound.
         EXPECT_EQ(Num(Local(player).hp), 70);
         EXPECT_TRUE(g_calls.empty());
       }},
      {"111 for the local player, relayed as it comes", Join({{0, 111}, U16(kLocalNid), U16(30)}),
       [&](RevivalMessagesTest&) {
         // A heal adds 20: 70 becomes 90 here and 110 in the next case, and the one after that
         // leaves it at 110. The next two messages leave out the second number, so a heal works
         // with or without it. Unlike 114 and 35, message 111 also acts with its flag byte set.
         EXPECT_EQ(Num(Local(player).hp), 90);
         // The sound is both emitted through the script and played locally.
         EXPECT_EQ(g_calls, (std::vector<std::string>{"emit 152"}));
         EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(152)));
       }},
      {"111 with its flag byte set", Join({{1, 111}, U16(kLocalNid)}),
       [&](RevivalMessagesTest&) { EXPECT_EQ(Num(Local(player).hp), 110); }},
      {"111 at full health", Join({{0, 111}, U16(kLocalNid)}),
       [&](RevivalMessagesTest&) { EXPECT_EQ(Num(Local(player).hp), 110); }},
      {"35 for player 9: its first puppet only (in instance order)", Join({{0, 35}, U16(9), {1, 0}}),
       [&](RevivalMessagesTest&) {
         // Both puppets start with 3 shards. Resetting one gives 0 + 3 = 3, resetting both would
         // give 0 and resetting neither 6.
         EXPECT_EQ(Shards(puppets[0]) + Shards(puppets[1]), 3);
         EXPECT_EQ(Shards(puppets[2]), 3);
         EXPECT_EQ(Num(Local(player).shards), 2);
       }},
      {"35 not applied", Join({{0, 35}, U16(11), {0, 0}}), [&](RevivalMessagesTest&) { EXPECT_EQ(Shards(puppets[2]), 3); }},
      {"35 relayed", Join({{1, 35}, U16(11), {1, 0}}), [&](RevivalMessagesTest&) { EXPECT_EQ(Shards(puppets[2]), 3); }},
      {"35 for the local player stores its revival count", Join({{0, 35}, U16(kLocalNid), {1, 0}}),
       [&](RevivalMessagesTest&) {
         EXPECT_EQ(Num(Local(player).shards), 0);
         // The message's last byte replaces the count, which was 1, so here it goes back to 0.
         EXPECT_EQ(Num(Local(player).revivalTimes), 0);
         EXPECT_EQ(Num(Records().rShardsCollected), 0);
         // A message naming the local player must not reset a puppet's shards as well.
         EXPECT_EQ(Shards(puppets[2]), 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the recorded calls start afresh for each case; health, shards and indicators carry
    // over.
    g_calls.clear();
    EXPECT_FALSE(Deliver(c.message));
    c.check(*this);
  }
}

TEST_F(RevivalMessagesTest, AHealSparkleAppearsWhereTheMessageSays) {
  // The flag byte is set here and clear in the next message, and both make a sparkle. Only this
  // one carries a third number, which leaves the position as given.
  EXPECT_FALSE(Deliver(Join({{1, 112}, U16(300), U16(40), U16(25)})));
  // 65535 is the largest value the field can hold; read as a signed number it would come out as
  // -1.
  EXPECT_FALSE(Deliver(Join({{0, 112}, U16(65535), U16(0)})));
  const std::vector<CInstance*> sparkles = gametest::InstancesOf(kSparkle);
  ASSERT_EQ(sparkles.size(), 2u);
  std::vector<std::vector<double>> at;
  for (CInstance* i : sparkles) {
    at.push_back({Num(Marked(i).x), Num(Marked(i).y), Num(Marked(i).depth)});
  }
  // Sorted by x first, so the comparison doesn't depend on the order in which the instances are
  // listed.
  std::sort(at.begin(), at.end());
  EXPECT_EQ(at, (std::vector<std::vector<double>>{{300, 40, -10}, {65535, 0, -10}}));
}

TEST_F(RevivalMessagesTest, ShardsAreResetOnlyWhileSomePuppetIsThere) {
  CInstance* player = MakeLocal();
  Local(player).shards = 2;
  Local(player).revivalTimes = 0;
  // It names the local player and is marked as applied with count 2, so the missing puppet is the
  // only thing that holds it back.
  EXPECT_FALSE(Deliver(Join({{0, 35}, U16(kLocalNid), {1, 2}})));
  EXPECT_EQ(Num(Local(player).shards), 2);
  EXPECT_EQ(Num(Local(player).revivalTimes), 0);
  // The puppet belongs to another player than the one the message names. That it exists is enough
  // for the same message to take effect.
  MakePuppet(9);
  EXPECT_FALSE(Deliver(Join({{0, 35}, U16(kLocalNid), {1, 2}})));
  EXPECT_EQ(Num(Local(player).shards), 0);
  EXPECT_EQ(Num(Local(player).revivalTimes), 2);
}

// Hostile or damaged input: each message cut short after its id, and each
// naming a player who is not there, changes nothing and raises no error.
TEST_F(RevivalMessagesTest, ShortMessagesAndUnknownPlayersChangeNothing) {
  CInstance* player = MakeLocal();
  const Local local(player);
  // The starting values are chosen so that a wrongly applied message shows: a heal would raise hp
  // from 0, and a shard reset would clear the 2 shards.
  local.hp = 0;
  local.isDead = true;
  local.revivalTimes = 1;
  local.shards = 2;
  local.rings = 12;
  CInstance* indicator = MakeIndicator(9);
  // With a puppet present, the cut-off message 35 for the local player isn't stopped merely for
  // lack of one. Its missing apply byte has to count as not applied.
  CInstance* puppet = MakePuppet(9);
  const ByteList cases[] = {
      {0, 114},
      {0, 111},
      {0, 35},
      Join({{0, 114, 1}, U16(300)}),
      Join({{0, 111}, U16(300)}),
      Join({{0, 35}, U16(300), {1, 0}}),
      Join({{0, 35}, U16(kLocalNid)}),  // apply cut off
  };
  for (const ByteList& m : cases) {
    // Names the failing case by its message id, the second byte; the first is the flag.
    SCOPED_TRACE(int(m[1]));
    EXPECT_FALSE(Deliver(m));
    EXPECT_EQ(Num(local.hp), 0);
    EXPECT_EQ(Num(local.revivalTimes), 1);
    EXPECT_EQ(Num(local.shards), 2);
    EXPECT_EQ(Num(local.rings), 12);
    EXPECT_FALSE(Marked(indicator).show.value().truthy());
    EXPECT_EQ(Num(Marked(puppet).shards), 3);
  }
  // The list isn't cleared inside the loop, so this covers all the cases together: no sound, save
  // or show came from any of them.
  EXPECT_TRUE(g_calls.empty());
}

}  // namespace
