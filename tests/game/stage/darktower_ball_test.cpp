// Dark tower balls on the real data file: the server's phase (unreliable 71)
// places every ball at its centre plus phase x direction x amplitude, a set
// flag byte is ignored, and a ball hurts the local player it touches.
#include <cstring>

#include "stage_fixture.h"

namespace {

using namespace gametest;
namespace obj = game::stage::object;
using kwl::Value;

double DarktowerBallNum(const kwl::Num& n) { return n.real(); }

struct Ball : kwl::View {
  using View::View;
  Field<"dir"> dir{*this};
  Field<"dist"> dist{*this};
  Field<"sY"> sY{*this};
  Field<"y"> y{*this};
};

class DarkTowerBallTest : public StageTest {
 protected:
  void Phase(float phase, int flag = 0) {
    const Value buffer = Client().buffer.value();
    auto* b = static_cast<uint8_t*>(kwl::Call(kwl::kFn<"buffer_get_address">, buffer).ptr);
    std::memset(b, 0, game::buf::kMessageSize);
    b[0] = uint8_t(flag);
    b[1] = 71;
    std::memcpy(b + 2, &phase, 4);
    kwl::Call(kwl::kFn<"buffer_seek">, buffer, game::buf::kSeekStart, 0);
    game::net_udpprocess(buffer);
  }
};

TEST_F(DarkTowerBallTest, ThePhaseSwingsEveryBallByItsOwnAmplitudeAndDirection) {
  Phase(0.5f);  // no ball: nothing to move
  const Ball a(Make(obj::obj_darktower_ball, 100, 300));
  const Ball b(Make(obj::obj_darktower_ball, 200, 300));
  EXPECT_EQ(DarktowerBallNum(a.dir), 1);
  EXPECT_EQ(DarktowerBallNum(a.dist), 100);
  EXPECT_EQ(DarktowerBallNum(a.sY), 300);
  b.dir = -1;
  b.dist = 76;
  Phase(0.5f);
  EXPECT_EQ(DarktowerBallNum(a.y), 350);
  EXPECT_EQ(DarktowerBallNum(b.y), 262);
  Phase(-1.0f, 1);  // a set flag: ignored
  EXPECT_EQ(DarktowerBallNum(a.y), 350);
  Phase(-1.0f);
  EXPECT_EQ(DarktowerBallNum(a.y), 200);
  EXPECT_EQ(DarktowerBallNum(b.y), 376);
}

TEST_F(DarkTowerBallTest, ABallHurtsThePlayerItTouches) {
  std::vector<std::string> hurts;
  ScriptDouble hurt("kwl_Script_scr_player_hurt", &RecordCall<kEffect>);
  game::Player p(StandOnFloor(kTails, 600));
  Make(obj::obj_darktower_ball, 900, kStanding);
  Recorded().calls.clear();
  Step(1);
  EXPECT_EQ(Calls("effect"), 0);  // out of reach
  Make(obj::obj_darktower_ball, 600, kStanding);
  Step(1);
  // 20 damage, knocked back 4 against its facing (right: -4).
  ASSERT_EQ(Calls("effect"), 1);
  EXPECT_EQ(Recorded().calls.back(), "effect 20 -4 undefined undefined undefined undefined");
  (void)p;
}

}  // namespace
