// Virtual players beside the real one (--bots-beside): once a real player's
// state has been heard in the match, every virtual player's state puts it on
// that player's ground a short walk away; without the option they keep to
// their circles high above.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

struct Place {
  int x = 0, y = 0;
};

// The last place each virtual player's state gave, read for `seconds` while
// this player sends its own state (standing at x, y) every 50 ms.
std::map<int, Place> BotPlaces(orvtest::RawPeer& peer, int x, int y, double seconds) {
  std::map<int, Place> places;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto next_send = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < until) {
    if (std::chrono::steady_clock::now() >= next_send) {
      // x, y, speeds, then the survivor's tail of the state.
      quelnet::Bytes m;
      quelnet::Encode(quelnet::Direction::ToServer, Channel::Unreliable, msg::kPlayerState,
                      {x, y, 0.0, 0.0, 1, 0, 0, 1, 100, 0, 0, 0}, m);
      peer.SendFrame(quelnet::FrameType::Unreliable, m);
      next_send += std::chrono::milliseconds(50);
    }
    quelnet::FrameType type;
    quelnet::Bytes payload;
    if (!peer.frames().Next(&type, &payload, 10) || type != quelnet::FrameType::Unreliable) continue;
    quelnet::Message state;
    if (quelnet::Decode(quelnet::Direction::ToClient, Channel::Unreliable, payload.data(), payload.size(), &state) !=
            quelnet::DecodeError::None ||
        state.id != msg::kPlayerState || state.fields.size() < 3)
      continue;
    places[int(state.fields[0].value.i)] = {int(state.fields[1].value.i), int(state.fields[2].value.i)};
  }
  return places;
}

TEST(VirtualPlayersBeside, WalkOnTheRealPlayersGroundOnlyWhenAsked) {
  constexpr int kX = 1000, kY = 900;
  for (bool beside : {true, false}) {
    SCOPED_TRACE(beside);
    std::vector<std::string> options = {"--no-udp", "--bots", "3", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                        "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--seed", "5"};
    if (beside) options.push_back("--bots-beside");
    orvtest::ServerProcess server(options);
    ASSERT_TRUE(server.running());
    orvtest::RawPeer peer;
    ASSERT_TRUE(peer.Connect(server.port()));
    ASSERT_NE(peer.JoinLobby("tails"), 0) << server.Log();
    const std::map<int, Place> places = BotPlaces(peer, kX, kY, 3);
    ASSERT_EQ(places.size(), 3u) << server.Log();
    for (const auto& [nid, at] : places) {
      SCOPED_TRACE(nid);
      if (beside) {
        EXPECT_EQ(at.y, kY);
        EXPECT_GE(std::abs(at.x - kX), 30);
        EXPECT_LE(std::abs(at.x - kX), 200);
      } else {
        EXPECT_LE(at.y, 400);
      }
    }
  }
}

}  // namespace
