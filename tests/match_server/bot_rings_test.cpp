// Virtual survivors taking rings (--bots-take-rings): a real player (a bare
// connection) hears each ring taken by another player removed, and placed
// again at its spawn point once its respawn time has passed; without the
// option no virtual player takes one.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

// The ring updates (57) a player heard, each as its fields, for `seconds` or
// until `enough` holds of them.
std::vector<std::vector<int64_t>> RingUpdates(
    orvtest::RawPeer& peer, double seconds,
    const std::function<bool(const std::vector<std::vector<int64_t>>&)>& enough = nullptr) {
  std::vector<std::vector<int64_t>> out;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until && !(enough && enough(out))) {
    quelnet::FrameType type;
    quelnet::Bytes payload;
    if (!peer.frames().Next(&type, &payload, 15) || type != quelnet::FrameType::Reliable) continue;
    quelnet::Message m;
    if (quelnet::Decode(quelnet::Direction::ToClient, Channel::Reliable, payload.data(), payload.size(), &m) !=
            quelnet::DecodeError::None ||
        m.id != msg::kRingUpdate)
      continue;
    std::vector<int64_t> fields;
    for (const quelnet::Field& f : m.fields) fields.push_back(f.value.i);
    out.push_back(fields);
  }
  return out;
}

TEST(VirtualRings, VirtualSurvivorsTakeRingsThatComeBackAtTheirSpawnPoints) {
  for (const char* every : {"0.5", "0"}) {
    SCOPED_TRACE(every);
    orvtest::ServerProcess server({"--no-udp", "--bots", "2", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                   "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--rings", "3",
                                   "--ring-respawn", "0.5", "--bots-take-rings", every, "--seed", "5"});
    ASSERT_TRUE(server.running());
    orvtest::RawPeer peer;
    ASSERT_TRUE(peer.Connect(server.port()));
    ASSERT_NE(peer.JoinLobby("tails"), 0) << server.Log();
    // Four seconds without virtual survivors taking rings; with them, until
    // four are taken and four placed (a minute at the most: about two
    // seconds of the match's, on a machine of any speed).
    const auto counted = [](const std::vector<std::vector<int64_t>>& updates) {
      size_t placed = 0, removed = 0;
      for (const auto& u : updates) ++(u[0] == 0 ? placed : removed);
      return placed > 3 && removed >= 4;
    };
    const auto updates = std::string(every) == "0" ? RingUpdates(peer, 4) : RingUpdates(peer, 60, counted);
    // Rings placed (kind 0: spawner, id, red) and removed (kind 1: 0, id).
    std::vector<int64_t> placedIds, removedIds;
    for (const auto& u : updates) (u[0] == 0 ? placedIds : removedIds).push_back(u[2]);
    if (std::string(every) == "0") {
      EXPECT_EQ(placedIds.size(), 3u) << server.Log();
      EXPECT_TRUE(removedIds.empty());
      continue;
    }
    // Two virtual survivors, a ring each every half second: most are taken,
    // the oldest first, and come back under new ids.
    ASSERT_GE(removedIds.size(), 4u) << server.Log();
    EXPECT_EQ(removedIds[0], 1);
    EXPECT_EQ(removedIds[1], 2);
    EXPECT_GT(placedIds.size(), 3u) << "no ring came back";
    EXPECT_NE(server.Log().find("takes ring 1"), std::string::npos) << server.Log();
  }
}

}  // namespace
