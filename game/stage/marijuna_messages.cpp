// Marijuna's unreliable server message 76: the lava platforms' state and
// height. Every platform takes both; in states 2 and 4, one that meets the
// local player's bottom sensors carries that player, placed 17 px above the new
// height, before the platform itself moves. A height that is not a finite
// number, or one beyond the room's reach, moves nothing.
#include <cmath>

#include "game/globals/globals.h"
#include "game/stage/room_reach.h"
#include "game/stage/marijuna.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kRiderAbove = 17;

bool Carries(const Value& state) {
  const Num s = state.num();
  return s == 2 || s == 4;
}

}  // namespace

void MoveLavaPlatforms(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value state = buffer_read_s(buffer, buf::kU8);
  const Value y = buffer_read_s(buffer, buf::kF32);
  // A height that is no number would put the platform, and its rider,
  // nowhere: such a message is dropped.
  if (!std::isfinite(y.num().real())) return;
  if (!instance_exists(ObjectRef(object::obj_marijuna_lavaplatform))) return;
  bool reachable = true;
  With(ObjectRef(object::obj_marijuna_lavaplatform), [&](CInstance* instance) {
    reachable = reachable && InRoomReach(LavaPlatform(instance).x.num(), y.num() - kRiderAbove);
    return true;
  });
  if (!reachable) return;
  // Each platform in turn; the overlap test runs as that platform.
  With(ObjectRef(object::obj_marijuna_lavaplatform), [&](CInstance* instance) {
    const LavaPlatform platform(instance);
    platform.state = state;
    // Without the local player's sensors nobody rides; the platform still moves.
    if (Carries(state) && instance_exists(ObjectRef(game::object::obj_player_sensorBL)) &&
        (place_meeting(platform.x, platform.y, ObjectRef(game::object::obj_player_sensorBL)) ||
         place_meeting(platform.x, platform.y, ObjectRef(game::object::obj_player_sensorBR)))) {
      const Value p = global.player.value();
      if (instance_exists(p)) LocalPlayer(Place::Of(p)).y = y.num() - kRiderAbove;
    }
    platform.y = y;
    return true;
  });
}

}  // namespace game::stage
