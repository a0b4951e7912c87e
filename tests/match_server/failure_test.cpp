// How the server's injected faults and refusals reach a client, where the check
// needs the messages themselves (the error's text, the refused client's round,
// who left) or a client the game cannot be (another protocol): one table of
// scenarios, each a server started with its options and a scripted client driven
// until the scenario's end. The faults whose end the game shows (a close, UDP
// silence, a redirect, a server that stops) are played by the game's own code in
// tests/game/net.
#include <gtest/gtest.h>

#include <functional>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/drive.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using matchclient::ClientChoices;
using matchclient::ScriptedClient;

struct Scenario {
  const char* what;
  std::vector<std::string> args;
  ClientChoices choices;
  std::function<bool(const ScriptedClient&)> done;
  std::function<void(const ScriptedClient&, orvtest::ServerProcess&)> check;
};

const std::vector<std::string> kQuickRound = {"--countdown", "0.2", "--vote", "0.3", "--select", "0.3",
                                              "--end-pause", "0.3", "--results", "0.5"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

bool Errored(const ScriptedClient& c) { return c.error_code() != -1; }

const matchclient::Received* Last(const ScriptedClient& c, uint8_t id) {
  const matchclient::Received* found = nullptr;
  for (const matchclient::Received& r : c.received())
    if (r.event == 3 && r.id == id) found = &r;
  return found;
}

std::vector<Scenario> Scenarios() {
  ClientChoices wrong_protocol;
  wrong_protocol.protocol = 1100;
  return {
      {"an error text becomes error 1",
       {"--bots", "1", "--countdown", "60", "--fault", "error=go away@lobby"},
       {},
       Errored,
       [](const ScriptedClient& c, orvtest::ServerProcess&) {
         EXPECT_EQ(c.error_code(), 1);
         const matchclient::Received* r = Last(c, msg::kServerError);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->message.fields[0].value.s, "go away");
       }},
      {"a refused client waits, then sees the running round's results",
       With({"--bots", "3", "--min-players", "0", "--match", "1.5", "--fault", "refuse"}, kQuickRound),
       {},
       [](const ScriptedClient& c) { return c.state() == 0 && c.Count(3, msg::kLobbyEntered) == 1; },
       [](const ScriptedClient& c, orvtest::ServerProcess&) {
         EXPECT_EQ(c.states_visited(), (std::vector<int>{-1, 4, 0}));
         const matchclient::Received* admission = Last(c, msg::kAdmission);
         ASSERT_NE(admission, nullptr);
         EXPECT_EQ(admission->message.fields[0].value.i, 0);
         EXPECT_TRUE(orvtest::InOrder({msg::kAdmission, msg::kWaitingRoster, msg::kMatchClock, msg::kGotoResults,
                                       msg::kResultRecord, msg::kSendToLobby, msg::kLobbyEntered},
                                      c.Ids(3)))
             << orvtest::Join(c.Ids(3));
         EXPECT_EQ(c.Count(3, msg::kResultRecord), 3);  // the three virtual players
       }},
      {"a virtual player leaving is announced",
       {"--bots", "2", "--countdown", "60", "--fault", "bot-leaves@lobby+0.3"},
       {},
       [](const ScriptedClient& c) { return c.Count(3, msg::kPlayerLeft) == 1; },
       [](const ScriptedClient& c, orvtest::ServerProcess&) {
         uint16_t left = uint16_t(Last(c, msg::kPlayerLeft)->message.fields[0].value.i);
         bool was_member = false;
         for (const matchclient::Received& r : c.received())
           was_member = was_member || (r.id == msg::kLobbyMember && r.message.fields[0].value.i == left);
         EXPECT_TRUE(was_member);
       }},
      {"a client of another protocol is closed with reason 8",
       {"--bots", "1"},
       wrong_protocol,
       Errored,
       [](const ScriptedClient& c, orvtest::ServerProcess&) {
         EXPECT_EQ(c.error_code(), 8);
         EXPECT_EQ(c.Count(3, msg::kAdmission), 0);
       }},
  };
}

TEST(MatchFailures, ScenariosReachTheClientAsTheGameExpects) {
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.what);
    orvtest::ServerProcess server(With(s.args, {"--no-udp", "--seed", "3"}));
    ASSERT_TRUE(server.running());
    matchclient::InProcessTransport transport;
    ScriptedClient client(transport, s.choices);
    ASSERT_TRUE(client.Join("127.0.0.1", server.port()));
    bool done = orvtest::StepUntil({&client}, [&] { return s.done(client); }, 20);
    EXPECT_TRUE(done) << "states " << orvtest::Join(client.states_visited()) << "; received "
                      << orvtest::Join(client.Ids(3)) << "; error " << client.error_code() << "\nlog:\n"
                      << server.Log();
    if (done) s.check(client, server);
  }
}

}  // namespace
