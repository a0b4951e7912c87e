// The local character's variables the ability HUD reads, for the HUD's tests.
#pragma once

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

}  // namespace gametest
