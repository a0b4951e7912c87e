// The server's exit: the exit ring placed at a spawn point the first time (29),
// its look switched afterwards, nothing after the match's end or without a
// place to stand; a player gone through it (30) leaves with a flash.
#include <vector>

#include "game/instances.h"
#include "game/net/net_fixture.h"

namespace {

using gametest::NetTest;
using kwl::Value;

constexpr int32_t kTeleport = 16, kExitRing = 25, kCamera = 34, kLevel = 123, kSpawn = 251, kExitAchievements = 5;
constexpr double kOpenSprite = 128, kClosedSprite = 129;
constexpr int32_t kEscapeSound = 208;

struct Thing : kwl::View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"sprite_index"> sprite_index{*this};
  Field<"state"> state{*this};
  Field<"master_id"> master_id{*this};
  Field<"spectatingObj"> spectatingObj{*this};
  Field<"rPlayersEscaped"> rPlayersEscaped{*this};
};

class ExitTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().gameEnds = false;
  }
  void TearDown() override {
    kwl::Call(kwl::kFn<"audio_stop_all">);
    NetTest::TearDown();
  }
  static CInstance* Make(int32_t object, double x = 0, double y = 0) {
    return Instance_CreateDepth(object, 0, nullptr, nullptr, float(x), float(y));
  }
  static void DestroyAll(int32_t object) {
    for (CInstance* i : gametest::InstancesOf(object)) Instance_Destroy(i);
  }
};

TEST_F(ExitTest, TheExitOpensAtASpawnPointOnceThenOnlyChangesItsLook) {
  for (int k = 0; k < 3; ++k) Make(kSpawn, 100 * (k + 1), 50);
  CInstance* level = Make(kLevel);
  Thing(level).state = 0;
  // Relayed, or opened while none stands: nothing.
  EXPECT_FALSE(Deliver({1, 29, 0, 7}));
  EXPECT_FALSE(Deliver({0, 29, 1, 7}));
  EXPECT_TRUE(gametest::InstancesOf(kExitRing).empty());
  // The exit opens: index 7 of 3 spawn points is the one found at 1.
  EXPECT_FALSE(Deliver({0, 29, 0, 7}));
  const Thing chosen(kwl::Place::Of(kwl::Call(kwl::kFn<"instance_find">, kwl::ObjectRef(kSpawn), 1)));
  ASSERT_EQ(gametest::InstancesOf(kExitRing).size(), 1u);
  const Thing ring(gametest::InstancesOf(kExitRing)[0]);
  EXPECT_EQ(ring.x.num().real(), chosen.x.num().real());
  EXPECT_EQ(ring.y.num().real(), 50);
  EXPECT_EQ(Thing(level).state.num().real(), 1);
  // Afterwards the ring stands and only switches its look.
  EXPECT_FALSE(Deliver({0, 29, 1, 0}));
  EXPECT_EQ(ring.sprite_index.num().real(), kOpenSprite);
  EXPECT_FALSE(Deliver({0, 29, 0, 0}));
  EXPECT_EQ(ring.sprite_index.num().real(), kClosedSprite);
  EXPECT_EQ(gametest::InstancesOf(kExitRing).size(), 1u);
  // After the match's end: ignored.
  Client().gameEnds = true;
  EXPECT_FALSE(Deliver({0, 29, 1, 0}));
  EXPECT_EQ(ring.sprite_index.num().real(), kClosedSprite);
}

TEST_F(ExitTest, AnExitWithNowhereToStandIsNotPlaced) {
  CInstance* level = Make(kLevel);
  Thing(level).state = 0;
  EXPECT_FALSE(Deliver({0, 29, 0, 2}));  // no spawn point in the room
  EXPECT_TRUE(gametest::InstancesOf(kExitRing).empty());
  EXPECT_EQ(Thing(level).state.num().real(), 0);
  EXPECT_NE(m_session.ConsoleText().find("no spawn point"), std::string::npos);
}

TEST_F(ExitTest, APlayerThroughTheExitLeavesWithAFlashAndIsCounted) {
  const Thing records(kwl::Place::Target(kExitAchievements));
  records.rPlayersEscaped = 0;
  // No puppet at all: only counted.
  EXPECT_FALSE(Deliver({0, 30, 5, 0}));
  EXPECT_EQ(records.rPlayersEscaped.num().real(), 1);
  EXPECT_FALSE(kwl::audio_is_playing(kwl::SoundRef(kEscapeSound)));
  CInstance* five = Make(game::object::obj_player_puppet);
  CInstance* six = Make(game::object::obj_player_puppet);
  Thing(five).master_id = 5;
  Thing(six).master_id = 6;
  CInstance* camera = Make(kCamera);
  Thing(camera).spectatingObj = Value(double(five->i_id));
  Make(kExitRing, 400, 300);
  EXPECT_FALSE(Deliver({0, 30, 5, 0}));
  EXPECT_EQ(records.rPlayersEscaped.num().real(), 2);
  ASSERT_EQ(gametest::InstancesOf(game::object::obj_player_puppet).size(), 1u);
  EXPECT_EQ(gametest::InstancesOf(game::object::obj_player_puppet)[0], six);
  EXPECT_EQ(Thing(camera).spectatingObj.num().real(), -4);
  EXPECT_TRUE(kwl::audio_is_playing(kwl::SoundRef(kEscapeSound)));
  ASSERT_EQ(gametest::InstancesOf(kTeleport).size(), 1u);
  EXPECT_EQ(Thing(gametest::InstancesOf(kTeleport)[0]).x.num().real(), 400);
  EXPECT_EQ(Thing(gametest::InstancesOf(kTeleport)[0]).y.num().real(), 300);
  // A player without a puppet while others stand: counted, the flash all the same.
  Thing(camera).spectatingObj = Value(double(six->i_id));
  EXPECT_FALSE(Deliver({0, 30, 9, 0}));
  EXPECT_EQ(records.rPlayersEscaped.num().real(), 3);
  EXPECT_EQ(gametest::InstancesOf(game::object::obj_player_puppet).size(), 1u);
  EXPECT_EQ(Thing(camera).spectatingObj.num().real(), double(six->i_id));
  EXPECT_EQ(gametest::InstancesOf(kTeleport).size(), 2u);
}

}  // namespace
