// Revivals and heals at the server, in a match of three real survivors (bare
// connections) and a passive virtual killer (it hits nobody): the requests
// that start a revival and those that cannot, its progress and its end for the
// revived player and each reviver, a revival nobody keeps asking for, a second
// revival of the same player, the seconds a downed player has to be revived,
// and the heal messages passed on to the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/recording_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

// A survivor's connection that keeps every message it receives, on both channels.
class Survivor : public orvtest::RecordingPeer {
 public:
  // The rings this player takes to keep in step with the server: ids from
  // `first_ring` on, none taken by another player.
  explicit Survivor(int first_ring) : m_ring(first_ring - 1) {}
  bool Join(int port, const char* name) {
    nid = peer.Connect(port) ? peer.JoinLobby(name) : 0;
    return nid != 0;
  }
  int Count(uint8_t id) const { return int(Of(id).size()); }
  // Takes ring `id` (placed at the match's start): the server answers the taker
  // alone, after everything it sent before.
  bool Sync() {
    int before = Count(msg::kRingCollected);
    peer.SendMessage(msg::kTakeRing, {0, ++m_ring});
    return Until([&] { return Count(msg::kRingCollected) > before; }, 10);
  }

  uint16_t nid = 0;

 private:
  int m_ring;
};

constexpr uint8_t kDeadTimer = 36, kDeathOutcome = 37;

// 114 messages about `nid`: the values of their show field.
std::vector<int> Shown(const Survivor& s, uint16_t nid) {
  std::vector<int> out;
  for (const quelnet::Message& m : s.Of(msg::kRevivalShow))
    if (m.fields[1].value.i == nid) out.push_back(int(m.fields[0].value.i));
  return out;
}
std::vector<double> Progress(const Survivor& s, uint16_t nid) {
  std::vector<double> out;
  for (const quelnet::Message& m : s.Of(msg::kRevivalProgress))
    if (m.fields[0].value.i == nid) out.push_back(m.fields[1].value.d);
  return out;
}

class MatchRevival : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<orvtest::ServerProcess>(std::vector<std::string>{
        "--no-udp", "--bots", "1", "--killer", "bot", "--bots-passive", "--skip-vote", "--countdown", "0",
        "--min-players", "3", "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--rings", "30", "--seed",
        "5"});
    ASSERT_TRUE(server->running());
    for (Survivor* s : {&a, &b, &c}) ASSERT_TRUE(s->Join(server->port(), "survivor")) << server->Log();
    for (Survivor* s : {&a, &b, &c})
      ASSERT_TRUE(s->Until([&] { return s->Count(msg::kServerReady) > 0; }, 20)) << server->Log();
  }
  // The player goes down, as its death report says.
  void Down(Survivor& s, int revivals) {
    s.peer.SendMessage(msg::kDeathState, {true, revivals});
  }
  void Ask(Survivor& reviver, uint16_t downed) { reviver.peer.SendMessage(msg::kRevive, {downed, 0}); }

  std::unique_ptr<orvtest::ServerProcess> server;
  // The match's 30 rings, ten for each to take.
  Survivor a{1}, b{11}, c{21};
};

TEST_F(MatchRevival, TwoSurvivorsBringADownedOneBackOnceAndAreCredited) {
  Down(a, 0);
  ASSERT_TRUE(a.Sync());
  // Both ask every frame until the revived player hears of it.
  ASSERT_TRUE(a.Until([&] { return a.Count(msg::kLocalRevived) > 0; }, 30, [&] {
    Ask(b, a.nid);
    Ask(c, a.nid);
    b.Pump(0);
    c.Pump(0);
  })) << server->Log();
  const auto Ended = [&](const Survivor& s) {
    const std::vector<int> shown = Shown(s, a.nid);
    return !shown.empty() && shown.back() == 0 && !Progress(s, a.nid).empty() && Progress(s, a.nid).back() == 1;
  };
  for (Survivor* s : {&b, &c}) {
    ASSERT_TRUE(s->Until([&] { return s->Count(msg::kReviveCredit) > 0; }, 10)) << server->Log();
  }
  for (Survivor* s : {&a, &b, &c}) {
    SCOPED_TRACE(s->nid);
    ASSERT_TRUE(s->Until([&] { return Ended(*s); }, 10)) << server->Log();
    // Shown, then hidden at its end (a test held up for half a second lets it
    // lapse and start again: each start is followed by its end); the progress
    // of the last start rises to 1.
    const std::vector<int> shown = Shown(*s, a.nid);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], i % 2 == 0 ? 1 : 0);
    const std::vector<double> progress = Progress(*s, a.nid);
    const auto last = std::find(progress.rbegin(), progress.rend(), 0.0).base();
    EXPECT_TRUE(std::is_sorted(last, progress.end()));
    EXPECT_GT(*last, 0);
  }
  EXPECT_EQ(a.Count(msg::kLocalRevived), 1);
  EXPECT_EQ(a.Count(msg::kReviveCredit), 0);
  for (Survivor* s : {&b, &c}) {
    EXPECT_EQ(s->Count(msg::kReviveCredit), 1);
    EXPECT_EQ(s->Count(msg::kLocalRevived), 0);
  }
  // Down again: a player is revived once a round.
  const size_t shownBefore = Shown(b, a.nid).size();
  Down(a, 1);
  ASSERT_TRUE(a.Sync());
  for (int i = 0; i < 30; ++i) Ask(b, a.nid);
  ASSERT_TRUE(b.Sync());
  b.Pump(300);
  EXPECT_EQ(Shown(b, a.nid).size(), shownBefore);
  EXPECT_EQ(a.Count(msg::kLocalRevived), 1);
  EXPECT_NE(server->Log().find("revived by 2"), std::string::npos) << server->Log();
}

TEST_F(MatchRevival, ARevivalNobodyKeepsAskingForLapsesAndStartsAgainFromNothing) {
  Down(a, 0);
  ASSERT_TRUE(a.Sync());
  for (int i = 0; i < 5; ++i) {
    Ask(b, a.nid);
    b.Pump(16);
  }
  ASSERT_TRUE(b.Until([&] { return Shown(b, a.nid).size() == 2; }, 10)) << server->Log();
  EXPECT_EQ(Shown(b, a.nid), (std::vector<int>{1, 0}));
  const std::vector<double> lapsed = Progress(b, a.nid);
  ASSERT_FALSE(lapsed.empty());
  EXPECT_LT(lapsed[lapsed.size() - 2], 1);
  EXPECT_EQ(lapsed.back(), 0);
  // C alone, later: from the start, and only C is credited.
  ASSERT_TRUE(a.Until([&] { return a.Count(msg::kLocalRevived) > 0; }, 30, [&] {
    Ask(c, a.nid);
    c.Pump(0);
  })) << server->Log();
  ASSERT_TRUE(c.Until([&] { return c.Count(msg::kReviveCredit) > 0; }, 10)) << server->Log();
  ASSERT_TRUE(b.Sync());
  EXPECT_EQ(b.Count(msg::kReviveCredit), 0);
  // C heard the first revival lapse (its progress back to 0), then the new one.
  const std::vector<double> all = Progress(c, a.nid);
  const auto lapse = std::find(all.begin(), all.end(), 0.0);
  ASSERT_NE(lapse, all.end());
  ASSERT_NE(lapse + 1, all.end());
  EXPECT_LT(*(lapse + 1), 0.05);
  EXPECT_EQ(all.back(), 1);
  EXPECT_NE(server->Log().find("revived by 1"), std::string::npos) << server->Log();
}

TEST_F(MatchRevival, RequestsThatCannotReviveStartNothing) {
  Down(a, 0);
  ASSERT_TRUE(a.Sync());
  struct Case {
    const char* what;
    Survivor* from;
    int downed;
  };
  const Case cases[] = {
      {"for a living player", &b, c.nid},
      {"for oneself", &a, a.nid},
      {"from a downed player", &a, b.nid},
      {"for nobody", &b, 999},
      {"for the killer", &b, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The killer is the one round player that is none of the three.
    const int downed = k.downed >= 0 ? k.downed : [&] {
      const quelnet::Message* vote = nullptr;
      for (const quelnet::Message& m : b.received)
        if (m.id == msg::kVoteResult) vote = &m;
      return vote != nullptr ? int(vote->fields[0].value.i) : 0;
    }();
    for (int i = 0; i < 10; ++i) Ask(*k.from, uint16_t(downed));
    ASSERT_TRUE(k.from->Sync());
  }
  b.Pump(500);
  for (Survivor* s : {&a, &b, &c}) {
    EXPECT_TRUE(s->Of(msg::kRevivalShow).empty());
    EXPECT_TRUE(s->Of(msg::kRevivalProgress).empty());
  }
}

TEST_F(MatchRevival, HealsArePassedOnToTheOthersAsTheClientsReadThem) {
  // A heal of C by B, its sparkle, and a heal of nobody.
  b.peer.SendMessage(msg::kHealPlayer, {c.nid, 20});
  b.peer.SendMessage(msg::kHealParticle, {640, 380, 20});
  b.peer.SendMessage(msg::kHealPlayer, {999, 20});
  ASSERT_TRUE(b.Sync());
  for (Survivor* s : {&a, &c}) {
    ASSERT_TRUE(s->Until([&] { return s->Count(msg::kHealParticle) > 0; }, 10)) << server->Log();
    s->Pump(100);
    const std::vector<quelnet::Message> heals = s->Of(msg::kHealPlayer);
    ASSERT_EQ(heals.size(), 1u);
    EXPECT_EQ(heals[0].flag, 0);
    EXPECT_EQ(heals[0].fields[0].value.i, c.nid);
    EXPECT_EQ(heals[0].fields[1].value.i, 20);
    const quelnet::Message sparkle = s->Of(msg::kHealParticle)[0];
    EXPECT_EQ(sparkle.flag, 0);
    EXPECT_EQ(sparkle.fields[0].value.i, 640);
    EXPECT_EQ(sparkle.fields[1].value.i, 380);
  }
  EXPECT_EQ(b.Count(msg::kHealPlayer), 0);
  EXPECT_EQ(b.Count(msg::kHealParticle), 0);
}

// The seconds a downed survivor has left, as the round hears them (36): the
// seconds, each with its colour (1 red).
std::vector<std::pair<int, int>> Seconds(const Survivor& s, uint16_t nid) {
  std::vector<std::pair<int, int>> out;
  for (const quelnet::Message& m : s.Of(kDeadTimer))
    if (m.fields[1].value.i == nid) out.emplace_back(int(m.fields[2].value.i), int(m.fields[0].value.i));
  return out;
}
// The word that it stays dead (37).
std::vector<int> Outcomes(const Survivor& s) {
  std::vector<int> out;
  for (const quelnet::Message& m : s.Of(kDeathOutcome)) out.push_back(int(m.fields[0].value.i));
  return out;
}

// With the server's own time to be revived (30 s), ten times what the revival
// takes here (two revivers whose asks, a frame apart, the server hears in every
// other step: 3 s): A is revived in time, its count stops and it is not told
// it stays dead; down again after its revival it is out for good at once.
TEST_F(MatchRevival, ARevivedSurvivorsSecondsStopAndDownAgainItStaysDeadAtOnce) {
  Down(a, 0);
  ASSERT_TRUE(a.Until([&] { return a.Count(msg::kLocalRevived) > 0; }, 30, [&] {
    Ask(b, a.nid);
    Ask(c, a.nid);
    b.Pump(0);
    c.Pump(0);
  })) << server->Log();
  ASSERT_TRUE(b.Sync());
  const std::vector<std::pair<int, int>> heard = Seconds(b, a.nid);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), (std::pair<int, int>{30, 0}));
  Down(a, 1);
  ASSERT_TRUE(a.Until([&] { return !Outcomes(a).empty(); }, 5)) << server->Log();
  EXPECT_EQ(Outcomes(a), std::vector<int>{0});
  // A's count stopped with its revival: by the time C, down now, hears its own
  // second second (sixty steps on), nothing more was heard of A's.
  Down(c, 0);
  ASSERT_TRUE(c.Until([&] { return Seconds(c, c.nid).size() >= 2; }, 30)) << server->Log();
  ASSERT_TRUE(b.Sync());
  EXPECT_EQ(Seconds(b, a.nid), heard);
  EXPECT_EQ(Seconds(c, a.nid), heard);
  EXPECT_TRUE(Outcomes(b).empty());
  EXPECT_TRUE(Outcomes(c).empty());
}

// A short time to be revived (3 s): nobody asks for B, so it hears its
// seconds run out and stays dead, and its time being up nobody can revive it.
class MatchDownTime : public MatchRevival {
 protected:
  void SetUp() override {
    server = std::make_unique<orvtest::ServerProcess>(std::vector<std::string>{
        "--no-udp", "--bots", "1", "--killer", "bot", "--bots-passive", "--skip-vote", "--countdown", "0",
        "--min-players", "3", "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--rings", "30", "--seed",
        "5", "--down", "3"});
    ASSERT_TRUE(server->running());
    for (Survivor* s : {&a, &b, &c}) ASSERT_TRUE(s->Join(server->port(), "survivor")) << server->Log();
    for (Survivor* s : {&a, &b, &c})
      ASSERT_TRUE(s->Until([&] { return s->Count(msg::kServerReady) > 0; }, 20)) << server->Log();
  }
};

TEST_F(MatchDownTime, ADownedSurvivorLeftAloneHearsItsSecondsRunOutAndIsRevivedByNobodyAfter) {
  // 3, 2, 1, 0, every one red (ten seconds or less), then it alone is told it
  // stays dead.
  Down(b, 0);
  ASSERT_TRUE(b.Until([&] { return !Outcomes(b).empty(); }, 30)) << server->Log();
  ASSERT_TRUE(a.Sync());
  ASSERT_TRUE(c.Sync());
  for (Survivor* s : {&a, &b, &c}) {
    SCOPED_TRACE(s->nid);
    EXPECT_EQ(Seconds(*s, b.nid), (std::vector<std::pair<int, int>>{{3, 1}, {2, 1}, {1, 1}, {0, 1}}));
  }
  EXPECT_EQ(Outcomes(b), std::vector<int>{0});
  EXPECT_TRUE(Outcomes(a).empty());
  EXPECT_TRUE(Outcomes(c).empty());
  // Asked for once its time is up, it is shown to nobody as being revived.
  for (int i = 0; i < 10; ++i) {
    Ask(a, b.nid);
    Ask(c, b.nid);
  }
  for (Survivor* s : {&a, &b, &c}) {
    SCOPED_TRACE(s->nid);
    ASSERT_TRUE(s->Sync());
    EXPECT_TRUE(Shown(*s, b.nid).empty());
    EXPECT_EQ(s->Count(msg::kReviveCredit), 0);
  }
  EXPECT_EQ(b.Count(msg::kLocalRevived), 0);
}

// A virtual survivor that dies at the exit's opening and is told it stays dead
// says so in its state from then on as a player's client does: once revived
// (37 false sets its revival count to 1), so no other player's screen shows it
// as one still to revive (the seconds under its icon, the prompt over its body).
TEST(VirtualSurvivorDown, StaysDeadAsItsStateSaysOnceItsSecondsRunOut) {
  orvtest::ServerProcess server({"--no-udp", "--bots", "2", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                 "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--exit", "299.5",
                                 "--bots-at-exit", "die", "--down", "1", "--seed", "5"});
  ASSERT_TRUE(server.running());
  Survivor me(1);
  ASSERT_TRUE(me.Join(server.port(), "survivor")) << server.Log();
  // The virtual survivor: the one whose states carry a survivor's fields (the killer's are fewer).
  constexpr size_t kSurvivorFields = 13;
  constexpr int kDownState = 6;
  const auto bot = [&]() -> const quelnet::Message* {
    const quelnet::Message* last = nullptr;
    for (const quelnet::Message& m : me.received)
      if (m.id == msg::kPlayerState && m.fields.size() >= kSurvivorFields) last = &m;
    return last;
  };
  ASSERT_TRUE(me.Until([&] { return server.Log().find("is out for good") != std::string::npos; }, 30)) << server.Log();
  me.received.clear();
  ASSERT_TRUE(me.Until([&] { return bot() != nullptr; }, 10)) << server.Log();
  const quelnet::Message& state = *bot();
  EXPECT_EQ(state.fields[5].value.i, kDownState);
  EXPECT_EQ(state.fields[9].value.i, 0) << "health";
  EXPECT_EQ(state.fields[10].value.i, 1) << "revivals";
}

}  // namespace
