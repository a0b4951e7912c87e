// obj_darktower_ball: a ball that swings up and down with the server's shared
// phase (unreliable message 71), each by its own amplitude and direction, and
// hurts the local player it touches.
#include <cmath>

#include "game/player/player.h"
#include "game/stage/room_reach.h"
#include "game/stage/stage.h"

using namespace kwl;

namespace game::stage {

namespace {

constexpr double kDamage = 20, kKnockBack = 4;

struct Ball : View {
  using View::View;
  Field<"dir"> dir{*this};
  Field<"dist"> dist{*this};
  Field<"sY"> sY{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
};

struct Facing : View {
  using View::View;
  Field<"image_xscale"> image_xscale{*this};
};

}  // namespace

void SwingBalls(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value phase = buffer_read_s(buffer, buf::kF32);
  // A phase that is no number, or that would swing a ball out of the room's
  // reach (a damaged or hostile message), leaves the balls where they are.
  if (!std::isfinite(phase.num().real())) return;
  bool reachable = true;
  With(ObjectRef(object::obj_darktower_ball), [&](CInstance* i) {
    const Ball ball(i);
    reachable = InRoomReach(ball.x.num(), ball.sY + phase.num() * ball.dir * ball.dist);
    return reachable;
  });
  if (!reachable) return;
  With(ObjectRef(object::obj_darktower_ball), [&](CInstance* i) {
    const Ball ball(i);
    ball.y = ball.sY + phase.num() * ball.dir * ball.dist;
    return true;
  });
}

}  // namespace game::stage

using namespace game;
using namespace game::stage;

void kwl_Object_obj_darktower_ball_PreCreate_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  Call(kFn<"event_inherited">);
  const Ball self(selfInstance);
  self.dir = 1;
  self.dist = 100;
}

void kwl_Object_obj_darktower_ball_Create_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ball self(selfInstance);
  self.sY = self.y.value();
}

// No cooldown of its own: the hurt script ignores hits while the player's
// hurt timer runs.
void kwl_Object_obj_darktower_ball_Step_0(CInstance* selfInstance, CInstance* other) {
  Frame frame(__func__, selfInstance, other);
  const Ball self(selfInstance);
  const Value p = global.player.value();
  if (!instance_exists(p) || !place_meeting(self.x, self.y, p)) return;
  scr_player_hurt(kDamage, -Facing(Place::Of(p)).image_xscale * kKnockBack, Value(), Value(), Value(), Value());
}
