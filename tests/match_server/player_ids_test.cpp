// Player ids over a long run of the server: a client that reconnects in a loop goes
// through every id many times over. The session runs in-process (a real run of that
// many reconnections over sockets takes tens of seconds) with an unopened transport,
// so what it sends goes nowhere.
#include <gtest/gtest.h>

#include "extensions/quelnet/protocol/message_table.h"
#include "tools/match-server/session.h"

namespace {

using matchserver::Player;
using matchserver::PeerId;

class MatchPlayerIds : public ::testing::Test {
 protected:
  MatchPlayerIds() : options(Options()), session(options, transport, log, record) {
    log.Open("", true);
    session.Start();
    quelnet::Encode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, quelnet::msg::kIdentity,
                    {quelnet::kGameProtocol, -1, "looper", "device", 0, -1, uint64_t(0), uint64_t(0)}, identity_bytes);
    quelnet::Decode(quelnet::Direction::ToServer, quelnet::Channel::Reliable, identity_bytes.data(), identity_bytes.size(),
                    &identity);
  }
  static matchserver::ServerOptions Options() {
    matchserver::ServerOptions o;
    o.quiet = true;
    o.seed = 1;
    return o;
  }
  // Connects and identifies a player; its id, or 0 when it was not admitted.
  uint16_t Admit(PeerId peer) {
    session.OnJoin(peer);
    session.OnMessage(peer, identity, identity_bytes.data(), identity_bytes.size());
    for (const Player& p : session.players())
      if (p.peer == peer && !p.gone && p.stage == Player::Stage::Admitted) return p.nid;
    return 0;
  }
  void Leave(PeerId peer) {
    session.OnLeave(peer, "closed by the client");
    session.Step();
  }

  matchserver::ServerOptions options;  // the session keeps a reference
  matchserver::Transport transport;
  matchserver::ServerLog log;
  matchserver::MessageRecord record;
  matchserver::Session session;
  quelnet::Bytes identity_bytes;
  quelnet::Message identity;
};

TEST_F(MatchPlayerIds, FreedIdsComeBackOnlyAfterEveryOtherFreeId) {
  constexpr int64_t kIds = 65534;
  const uint16_t stayer = Admit(1);  // present all along
  ASSERT_NE(stayer, 0);
  std::vector<int64_t> freed_at(65536, -1);  // admissions so far when the id was freed
  int64_t admissions = 0;
  PeerId peer = 2;
  for (int64_t i = 0; i < kIds + 1000; ++i, ++peer) {
    uint16_t nid = Admit(peer);
    ASSERT_NE(nid, 0) << "refused after " << i << " reconnections";
    ASSERT_NE(nid, stayer);
    if (freed_at[nid] >= 0) {
      ASSERT_GE(admissions - freed_at[nid], kIds - 2) << "id " << nid << " handed out again too soon";
    }
    ++admissions;
    Leave(peer);
    freed_at[nid] = admissions;
  }
  // The long-present player leaves: its id is not the next one handed out.
  Leave(1);
  uint16_t next = Admit(peer);
  EXPECT_NE(next, 0);
  EXPECT_NE(next, stayer);
}

}  // namespace
