// A player who leaves during a match (3): its puppet goes, and a camera that
// was spectating that puppet (a dead player's, or the ending's locked on the
// killer) spectates no one and chooses again, instead of following an
// instance that is gone: its pre-draw and its Alarm 1 then run without error.
#include "game/hud/camera.h"
#include "game/instances.h"
#include "game/net/net_fixture.h"

namespace {

using gametest::NetTest;
using kwl::Value;

constexpr int32_t kCamera = 34;
constexpr int kSpectate = 2;

struct Puppet : kwl::View {
  using View::View;
  Field<"master_id"> master_id{*this};
  Field<"character"> character{*this};
  Field<"isDemonized"> isDemonized{*this};
  Field<"state"> state{*this};
};

class PlayerLeftTest : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    Client().state = game::client_state::kMatch;
    Client().gameEnds = false;
    Client().exeId = -1;
    kwl::Call(kwl::kFn<"ds_map_clear">, Client().players.value());
    for (int nid : {5, 6}) {
      kwl::Call(kwl::kFn<"ds_map_set">, Client().players.value(), nid,
                kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", nid, "character", nid - 3));
    }
    // The local survivor is out: spectating.
    game::global.player = kwl::Noone();
  }
  void TearDown() override {
    kwl::Call(kwl::kFn<"audio_stop_all">);
    NetTest::TearDown();
  }
  static CInstance* MakePuppet(int nid) {
    CInstance* i = Instance_CreateDepth(game::object::obj_player_puppet, 0, nullptr, nullptr, 300, 300);
    const Puppet p(i);
    p.master_id = nid;
    p.character = nid - 3;
    p.isDemonized = false;
    p.state = 0;
    return i;
  }
};

TEST_F(PlayerLeftTest, ACameraSpectatingTheLeavingPlayersPuppetChoosesAgain) {
  struct Case {
    const char* what;
    bool locked;  // the ending's camera, locked on the killer
    int killer;
    int watched;  // whose puppet the camera spectates
    int leaving;
    int after;    // whose puppet it spectates after a pre-draw; 0: none
  };
  const Case cases[] = {
      {"a dead player spectating the one who leaves", false, -1, 5, 5, 6},
      {"the ending's camera on the killer, who leaves", true, 5, 5, 5, 6},
      {"a camera spectating someone else", false, -1, 6, 5, 6},
      {"the last other player leaves", false, -1, 5, 5, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Client().exeId = k.killer;
    CInstance* five = MakePuppet(5);
    CInstance* six = k.after == 0 ? nullptr : MakePuppet(6);
    if (six == nullptr) kwl::Call(kwl::kFn<"ds_map_delete">, Client().players.value(), 6);
    CInstance* cameraInstance = Instance_CreateDepth(kCamera, 0, nullptr, nullptr, 0, 0);
    const game::Camera camera(cameraInstance);
    game::global.cameraMode = kSpectate;
    camera.locked = k.locked;
    camera.spectatingObj = Value(double((k.watched == 5 ? five : six)->i_id));
    const Value watchedBefore = camera.spectatingObj.value();

    EXPECT_FALSE(Deliver(Join({{0, 3}, U16(k.leaving)})));
    EXPECT_EQ(gametest::InstancesOf(game::object::obj_player_puppet).size(), six == nullptr ? 0u : 1u);
    if (k.watched == k.leaving) {
      EXPECT_TRUE(kwl::IsNoone(camera.spectatingObj.value()));
    } else {
      EXPECT_TRUE(kwl::Equal(camera.spectatingObj.value(), watchedBefore));
    }
    // The camera's alarm and its next pre-draw run without reaching the
    // puppet that is gone; the pre-draw's search finds whom to spectate.
    Run([&] {
      kwl_Object_obj_camera_Alarm_1(cameraInstance, cameraInstance);
      kwl_Object_obj_camera_Draw_76(cameraInstance, cameraInstance);
      return Value();
    });
    if (k.after == 0) {
      EXPECT_TRUE(kwl::IsNoone(camera.spectatingObj.value()));
    } else {
      EXPECT_EQ(camera.spectatingObj.num().real(), double(six->i_id));
    }

    for (int32_t object : {int32_t(game::object::obj_player_puppet), kCamera}) {
      for (CInstance* i : gametest::InstancesOf(object)) Instance_Destroy(i);
    }
    kwl::Call(kwl::kFn<"ds_map_set">, Client().players.value(), 5,
              kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", 5, "character", 2));
    kwl::Call(kwl::kFn<"ds_map_set">, Client().players.value(), 6,
              kwl::Call(kwl::kFn<"@@NewObject@@">, "nid", 6, "character", 3));
  }
}

}  // namespace
