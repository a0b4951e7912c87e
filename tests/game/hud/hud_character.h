// The local character's variables the ability HUD reads, and the scene the
// HUD's device tests share (the HUD shown, the controls given).
#pragma once

#include "../game_device.h"
#include "../scene.h"
#include "game/globals/globals.h"
#include "game/player/player.h"

namespace gametest {

struct HudCharacter : game::Player {
  using Player::Player;
  Field<"invisTimer"> invisTimer{*this};
  Field<"bringTimer"> bringTimer{*this};
  Field<"canSpawnRings"> canSpawnRings{*this};
  Field<"cloneTimer"> cloneTimer{*this};
  Field<"cloneCount"> cloneCount{*this};
  Field<"flyTimer"> flyTimer{*this};
  Field<"djumpRecharge"> djumpRecharge{*this};
  Field<"trackerRecharge"> trackerRecharge{*this};
  Field<"isColliding"> isColliding{*this};
  Field<"hjumpTimer"> hjumpTimer{*this};
  Field<"dashTimer"> dashTimer{*this};
  Field<"ringsTimer"> ringsTimer{*this};
  Field<"stuckDir"> stuckDir{*this};
};

class HudDeviceTest : public SceneTest {
 protected:
  void SetUp() override {
    if (!EnsureGameDevice()) GTEST_SKIP() << "no X display";
    SceneTest::SetUp();
    game::global.showHud = true;
    game::global.playerControls = true;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    SceneTest::TearDown();
  }
};

}  // namespace gametest
