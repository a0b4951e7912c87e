// When the relay's core starts a room and with whom: each start request names
// the seats its player still plays with, and the room starts with the largest
// group that all asked and all name each other, once every seat they name has
// asked. A seat left out is told so and freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "relay_core_fixture.h"

namespace relay {
namespace {

TEST_F(RelayCoreTest, ARoomStartsWithTheSeatsItsStartRequestsAgreeOn) {
  const struct {
    const char* name;
    uint64_t size;
    std::vector<std::pair<int, uint32_t>> requests;  // seat, the seats it names
    uint32_t started;                                 // 0: the room waits
  } cases[] = {
      {"every seat asks, naming all", 3, {{0, 7}, {1, 7}, {2, 7}}, 7},
      {"a seat its players let go before the start", 3, {{0, 3}, {1, 3}}, 3},
      {"a player still counts on the silent seat", 3, {{0, 7}, {1, 3}}, 0},
      {"two that let each other go, the third names both", 3, {{0, 5}, {1, 6}, {2, 7}}, 5},
      {"requests naming nobody name everybody", 2, {{0, 0}, {1, 0}}, 3},
      {"a request naming nobody waits for the others", 2, {{0, 0}}, 0},
      {"alone, the other seat let go", 2, {{0, 1}}, 1},
      {"a seat that names others but not itself is still in", 2, {{0, 2}, {1, 3}}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    sent.clear();
    log.clear();
    const int seats = int(c.size);
    for (int s = 0; s < seats; s++) Join(s + 1, 5, c.size);
    uint32_t id = 1;
    for (const auto& [seat, names] : c.requests) AskStartNaming(seat + 1, id++, names);
    for (int s = 0; s < seats; s++) {
      SCOPED_TRACE(s);
      const auto starts = To(s + 1, UdpRelayMsg::StartGame);
      const auto ends = To(s + 1, UdpRelayMsg::EndGame);
      if (c.started == 0) {
        EXPECT_TRUE(starts.empty());
        EXPECT_TRUE(ends.empty());
      } else if ((c.started & (1u << s)) != 0) {
        ASSERT_EQ(starts.size(), 1u) << log;
        EXPECT_EQ(starts[0].u.start_game.peers, c.started);
        EXPECT_TRUE(ends.empty());
      } else {
        EXPECT_TRUE(starts.empty());
        ASSERT_EQ(ends.size(), 1u) << log;
        EXPECT_STREQ(ends[0].u.end_game.message, "the game started without this player");
        EXPECT_NE(log.find("room 5: player " + std::to_string(s) + " left out of the start (" +
                           Client(s + 1).Text() + ")"),
                  std::string::npos)
            << log;
      }
    }
    EXPECT_EQ(log.find(" started") != std::string::npos, c.started != 0) << log;
  }
}

// The seat left out is free: a newcomer joins the running game there, and the
// one left out gets no seat again (its request is no longer answered).
TEST_F(RelayCoreTest, ASeatLeftOutOfTheStartIsFreeForALateJoiner) {
  for (int s = 1; s <= 3; s++) Join(s, 5, 3);
  AskStartNaming(1, 1, 3);
  AskStartNaming(2, 1, 3);
  ASSERT_EQ(To(3, UdpRelayMsg::EndGame).size(), 1u) << log;
  const size_t answers = To(3, UdpRelayMsg::ResponseInfo).size();
  Join(3, 5, 3);
  EXPECT_EQ(To(3, UdpRelayMsg::ResponseInfo).size(), answers);
  Join(4, 5, 3);
  const auto answer = To(4, UdpRelayMsg::ResponseInfo);
  ASSERT_EQ(answer.size(), 1u) << log;
  EXPECT_EQ(answer[0].u.response_info.you, 2);
  EXPECT_GE(answer[0].u.response_info.join_frame, 0);
}

}  // namespace
}  // namespace relay
