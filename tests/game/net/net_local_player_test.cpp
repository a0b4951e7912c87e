// A player caught cheating (138) and the local player's teleport (43): who is
// marked, where a marker of the local player is left, when the player moves,
// and positions that are no number.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "game/net/net_fixture.h"

namespace {

using gametest::NetTest;
using kwl::Value;
using ByteList = std::vector<uint8_t>;

constexpr int32_t kMarker = 222, kLocalPlayer = 272;  // obj_player_POVODOK, obj_tails

struct Placed : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"master_id"> master_id{*this};
  Field<"is_cheating"> is_cheating{*this};
};

ByteList F32(float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  return {b[0], b[1], b[2], b[3]};
}

class LocalPlayerTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().nid = 4;
  }
  static std::vector<CInstance*> All(int32_t object) {
    std::vector<CInstance*> out;
    kwl::Frame frame("test", nullptr, nullptr);
    kwl::With(kwl::ObjectRef(object), [&](CInstance* i) {
      out.push_back(i);
      return true;
    });
    return out;
  }
  static CInstance* MakePuppet(double nid) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 0, 0);
    Placed(i).master_id = nid;
    Placed(i).is_cheating = 0;
    return i;
  }
  static CInstance* MakeLocalPlayer() {
    CInstance* i = Instance_CreateDepth(kLocalPlayer, 0, nullptr, nullptr, 50, 60);
    game::global.player = Value(double(i->i_id));
    return i;
  }
};

TEST_F(LocalPlayerTest, ACheatMarkGoesToThatPlayersPuppetsOrLeavesAMarkerForTheLocalOne) {
  CInstance* five[] = {MakePuppet(5), MakePuppet(5)};
  CInstance* six = MakePuppet(6);
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(5), F32(10), F32(20)})));
  for (CInstance* p : five) EXPECT_EQ(Placed(p).is_cheating.num().real(), 1);
  EXPECT_EQ(Placed(six).is_cheating.num().real(), 0);
  EXPECT_TRUE(All(kMarker).empty());
  // The local player, twice: two markers where the server saw it; no puppet marked.
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(4), F32(100.5f), F32(-20)})));
  EXPECT_FALSE(Deliver(Join({{1, 138}, U16(4), F32(300), F32(40)})));
  const std::vector<CInstance*> markers = All(kMarker);
  ASSERT_EQ(markers.size(), 2u);
  std::vector<std::pair<double, double>> at;
  for (CInstance* m : markers) at.push_back({Placed(m).x.num().real(), Placed(m).y.num().real()});
  std::sort(at.begin(), at.end());
  EXPECT_EQ(at, (std::vector<std::pair<double, double>>{{100.5, -20}, {300, 40}}));
  EXPECT_EQ(Placed(six).is_cheating.num().real(), 0);
  // A player without a puppet: nothing.
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(9), F32(1), F32(1)})));
  EXPECT_EQ(All(kMarker).size(), 2u);
}

TEST_F(LocalPlayerTest, TheServerMovesTheLocalPlayerUnlessRelayedOrNoNumber) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    uint8_t flag;
    float x, y;
    double wantX, wantY;
  };
  const Case cases[] = {
      {"moved", 0, 640.25f, 96, 640.25, 96},
      {"relayed: stays", 1, 700, 100, 50, 60},
      {"not a number: stays", 0, nan, 100, 50, 60},
      {"infinite: stays", 0, 10, -inf, 50, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CInstance* player = MakeLocalPlayer();
    EXPECT_FALSE(Deliver(Join({{c.flag, 43}, F32(c.x), F32(c.y)})));
    EXPECT_EQ(Placed(player).x.num().real(), c.wantX);
    EXPECT_EQ(Placed(player).y.num().real(), c.wantY);
    Instance_Destroy(player);
  }
  // No local player: nothing to move, nothing breaks.
  game::global.player = kwl::Noone();
  EXPECT_FALSE(Deliver(Join({{0, 43}, F32(1), F32(2)})));
  // A marker at a position that is no number is not made.
  EXPECT_FALSE(Deliver(Join({{0, 138}, U16(4), F32(nan), F32(2)})));
  EXPECT_TRUE(All(kMarker).empty());
}

}  // namespace
