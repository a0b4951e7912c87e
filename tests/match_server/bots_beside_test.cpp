// Virtual players beside the real one (--bots-beside): once a real player's
// state has been heard in the match, every virtual player's state puts it on
// ground that player has stood on, a short walk away; without the option they
// keep to their circles high above.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "extensions/quelnet/protocol/message_table.h"
#include "tests/match_server/raw_peer.h"
#include "tests/match_server/server_process.h"

namespace {

namespace msg = quelnet::msg;
using quelnet::Channel;

struct Place {
  int x = 0, y = 0;
  double yspd = 0;  // the vertical speed its state says (a place the player falls past)
};

// The last place each virtual player's state gave, read for `seconds` while
// this player sends its own state every 50 ms: standing at each place of
// `path` in turn, then at its last.
std::map<int, Place> BotPlaces(orvtest::RawPeer& peer, const std::vector<Place>& path, double seconds) {
  std::map<int, Place> places;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  auto next_send = std::chrono::steady_clock::now();
  size_t at = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (std::chrono::steady_clock::now() >= next_send) {
      // x, y, speeds, then the survivor's tail of the state.
      quelnet::Bytes m;
      quelnet::Encode(quelnet::Direction::ToServer, Channel::Unreliable, msg::kPlayerState,
                      {path[at].x, path[at].y, 0.0, path[at].yspd, 1, 0, 0, 1, 100, 0, 0, 0}, m);
      peer.SendFrame(quelnet::FrameType::Unreliable, m);
      at = std::min(at + 1, path.size() - 1);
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

std::vector<Place> Walk(Place from, Place to, int step) {
  std::vector<Place> path;
  for (int x = from.x; step > 0 ? x <= to.x : x >= to.x; x += step) path.push_back({x, from.y});
  return path;
}

// Passive virtual players: the killer among them keeps its place beside the
// player instead of walking up to it.
orvtest::ServerProcess Server(bool beside) {
  std::vector<std::string> options = {"--no-udp", "--bots", "3", "--killer", "bot", "--skip-vote", "--countdown", "0",
                                      "--select", "0.2", "--load-timeout", "0.3", "--match", "300", "--seed", "5"};
  if (beside) options.push_back("--bots-beside");
  options.push_back("--bots-passive");
  return orvtest::ServerProcess(options);
}

TEST(VirtualPlayersBeside, WalkOnTheRealPlayersGroundOnlyWhenAsked) {
  // The player walks a flat floor at 900 from 800 to 1200 and stops at 1000.
  std::vector<Place> path = Walk({800, 900}, {1200, 900}, 8);
  for (const Place& p : Walk({1200, 900}, {1000, 900}, -8)) path.push_back(p);
  for (bool beside : {true, false}) {
    SCOPED_TRACE(beside);
    orvtest::ServerProcess server = Server(beside);
    ASSERT_TRUE(server.running());
    orvtest::RawPeer peer;
    ASSERT_TRUE(peer.Connect(server.port()));
    ASSERT_NE(peer.JoinLobby("tails"), 0) << server.Log();
    const std::map<int, Place> places = BotPlaces(peer, path, 5);
    ASSERT_EQ(places.size(), 3u) << server.Log();
    for (const auto& [nid, at] : places) {
      SCOPED_TRACE(nid);
      if (beside) {
        EXPECT_EQ(at.y, 900);
        EXPECT_GE(std::abs(at.x - 1000), 30);
        EXPECT_LE(std::abs(at.x - 1000), 200);
      } else {
        EXPECT_LE(at.y, 400);
      }
    }
  }
}

// Never where the player has not stood: beside a player who has stood on one
// spot only they stand on that spot; past a ledge the player climbed, on the
// ledge's height on its side and the floor's on the other.
TEST(VirtualPlayersBeside, StandOnlyWhereThePlayerStood) {
  struct Case {
    const char* what;
    std::vector<Place> path;
    std::function<bool(const Place&)> stood;
  };
  std::vector<Place> climb = Walk({700, 900}, {1000, 900}, 8);
  for (const Place& p : Walk({1000, 700}, {1300, 700}, 8)) climb.push_back(p);
  for (const Place& p : Walk({1300, 700}, {1040, 700}, -8)) climb.push_back(p);
  // Held in the air at its spawn until the controls come (no vertical speed
  // there), then falling to the ground below and standing there.
  std::vector<Place> held(20, Place{1000, 600});
  for (int y = 630; y < 900; y += 30) held.push_back({1000, y, 5.0});
  held.push_back({1000, 900});
  const Case cases[] = {
      {"one spot", {{1000, 900}}, [](const Place& p) { return p.x == 1000 && p.y == 900; }},
      {"held at the spawn, then fallen", held, [](const Place& p) { return p.x == 1000 && p.y == 900; }},
      {"a ledge", climb,
       [](const Place& p) { return (p.x <= 1000 + 24 && p.y == 900) || (p.x >= 1000 - 24 && p.y == 700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvtest::ServerProcess server = Server(true);
    ASSERT_TRUE(server.running());
    orvtest::RawPeer peer;
    ASSERT_TRUE(peer.Connect(server.port()));
    ASSERT_NE(peer.JoinLobby("tails"), 0) << server.Log();
    const std::map<int, Place> places = BotPlaces(peer, c.path, 5);
    ASSERT_EQ(places.size(), 3u) << server.Log();
    for (const auto& [nid, at] : places) EXPECT_TRUE(c.stood(at)) << nid << " at " << at.x << ", " << at.y;
  }
}

}  // namespace
