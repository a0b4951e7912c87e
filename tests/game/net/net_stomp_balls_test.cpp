// The stomp announced by the server (84): the first pair of stomp balls on
// every client, running left and right from beside the stomp; the window of
// the shockwave kill opened only on the killer's own client; a message cut
// short reads the zero bytes after it and raises no error.
#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "game/killers/killer.h"
#include "game/net/net_fixture.h"
#include "runtime/run/room.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int32_t kBall = 86, kAchievements = 5;

struct Ball : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"dir"> dir{*this};
};

// The view is bound to an object index instead of an instance pointer, so the tests need not
// create or look up the instance whose alarm they read.
struct Records : kwl::View {
  Records() : View(kwl::Place::Target(kAchievements)) {}
  Field<"alarm"> alarm{*this};
};

// Copies the float's four bytes as they lie in memory, so the message carries it in the byte order
// of the machine running the test.
ByteList F32(float f) {
  uint8_t b[4];
  std::memcpy(b, &f, 4);
  return ByteList(b, b + 4);
}

class StompMessageTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
  }
  void TearDown() override {
    kwl::Call(kwl::kFn<"audio_stop_all">);
    NetTest::TearDown();
  }
  struct Made {
    double x, y, depth, dir;
    // Lets whole lists of balls be compared at once. The comparison is exact, which works because
    // the places used here have binary fractions such as 0.25 and 0.5.
    bool operator==(const Made&) const = default;
  };
  static std::vector<Made> Balls() {
    std::vector<Made> out;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(kBall), [&](CInstance* i) {
      const Ball b(i);
      out.push_back({b.x.num().real(), b.y.num().real(), b.depth.num().real(), b.dir.num().real()});
      return true;
    });
    // Left to right.
    std::sort(out.begin(), out.end(), [](const Made& a, const Made& b) { return a.x < b.x; });
    return out;
  }
  // Destroying and removing are two steps; both are done here so that the next row's Balls()
  // starts from an empty room.
  static void ClearBalls() {
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::Call(kwl::kFn<"instance_destroy">, kwl::ObjectRef(kBall));
    g_RunRoom->RemoveDestroyedInstances(true);
  }
};

TEST_F(StompMessageTest, TheStompMakesABallOnEachSideOnEveryClient) {
  struct Case {
    const char* what;
    double character;
    uint8_t flag;
    bool window;
  };
  const Case cases[] = {
      {"the killer's own client", 0, 0, true},
      {"a survivor's client", 1, 0, false},
      {"flag set: not tested", 4, 1, false},
      {"flag set on the killer's client", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game::global.character = c.character;
    const Records records;
    // Reset for each row, or the 60 set by the first row would still be there when the survivor's
    // row expects -1.
    records.alarm[4] = -1;
    EXPECT_FALSE(Deliver(Join({{c.flag, 84}, F32(100), F32(50)})));
    // The stomp is at (100, 50): the balls start 25 to each side, at 75 and 125, and 19 lower, at
    // 69. Dir is -1 for the left one and 1 for the right one.
    EXPECT_EQ(Balls(), (std::vector<Made>{{75, 69, -1, -1}, {125, 69, -1, 1}}));
    EXPECT_EQ(records.alarm[4].value().num().real(), c.window ? 60 : -1);
    ClearBalls();
  }
}

TEST_F(StompMessageTest, FractionsAndNegativePlacesAreKept) {
  game::global.character = 1;
  EXPECT_FALSE(Deliver(Join({{0, 84}, F32(-10.5f), F32(100.25f)})));
  // The same offsets from (-10.5, 100.25): -35.5 and 14.5 across, 119.25 down.
  EXPECT_EQ(Balls(), (std::vector<Made>{{-35.5, 119.25, -1, -1}, {14.5, 119.25, -1, 1}}));
  ClearBalls();
}

TEST_F(StompMessageTest, APlaceThatIsNoNumberMakesNoBall) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Each pair has one bad coordinate and one good one, so x and y are each shown to be enough to
  // refuse the stomp.
  const std::pair<float, float> places[] = {{nan, 50}, {100, nan}, {inf, 50}, {100, -inf}};
  for (double character : {0.0, 1.0}) {
    game::global.character = character;
    for (auto [x, y] : places) {
      SCOPED_TRACE(testing::Message() << character << ": " << x << ", " << y);
      const Records records;
      records.alarm[4] = -1;
      EXPECT_FALSE(Deliver(Join({{0, 84}, F32(x), F32(y)})));
      EXPECT_TRUE(Balls().empty());
      // This matters for character 0, where a valid stomp would have set the alarm to 60: a
      // refused place opens no window either.
      EXPECT_EQ(records.alarm[4].value().num().real(), -1);
    }
  }
}

TEST_F(StompMessageTest, AMessageCutShortReadsTheZerosAfterItWithoutAnError) {
  for (double character : {0.0, 1.0}) {
    SCOPED_TRACE(character);
    game::global.character = character;
    EXPECT_FALSE(Deliver({0, 84}));
    // Both coordinates read as 0, so only the offsets remain: 25 to each side and 19 down.
    EXPECT_EQ(Balls(), (std::vector<Made>{{-25, 19, -1, -1}, {25, 19, -1, 1}}));
    // Their first step raises no error either.
    Run([] {
      kwl::Frame frame("test", nullptr, nullptr);
      kwl::With(kwl::ObjectRef(kBall), [](CInstance* i) {
        // The step event is called directly, with the ball as both self and other, so no whole
        // frame has to run.
        kwl_Object_obj_exetior_stompballs_Step_0(i, i);
        return true;
      });
      return Value();
    });
    // Over no terrain, they are gone after it.
    g_RunRoom->RemoveDestroyedInstances(true);
    EXPECT_TRUE(Balls().empty());
    ClearBalls();
  }
}

}  // namespace
