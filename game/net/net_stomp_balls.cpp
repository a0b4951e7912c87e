// The stomp of exetior announced by the server (84): the first pair of stomp
// balls, one running left and one right, on every client; the stomp's own
// client also opens the window in which a shockwave kill counts.
#include <cmath>

#include "game/net/net_match.h"
#include "game/stage/room_reach.h"
#include "game/player/player.h"

using namespace kwl;

namespace game {

namespace {

using game::object::obj_exetior_stompballs;

struct StompBall : View {
  using View::View;
  Field<"dir"> dir{*this};
};

struct ShockwaveWindow : View {
  ShockwaveWindow() : View(Place::Target(object::obj_achivements)) {}
  Field<"alarm"> alarm{*this};
};
const ShockwaveWindow records;

}  // namespace

MatchResult OnStompBalls(const NetClient&, const Value& buffer, const Value&) {
  const Num x = buffer_read_s(buffer, buf::kF32).num();
  const Num y = buffer_read_s(buffer, buf::kF32).num();
  // A place that is no number or beyond the room's reach (a damaged or hostile
  // message) makes no ball.
  if (!stage::InRoomReach(x, y)) return MatchResult::kFinished;
  StompBall(Place::Of(instance_create_depth(x - 25, y + 19, -1, ObjectRef(obj_exetior_stompballs)))).dir = -1;
  StompBall(Place::Of(instance_create_depth(x + 25, y + 19, -1, ObjectRef(obj_exetior_stompballs)))).dir = 1;
  // The achievements record lives for the whole run; without it nothing is counted.
  if (global.character == 0 && instance_exists(ObjectRef(object::obj_achivements))) records.alarm[4] = 60;
  return MatchResult::kFinished;
}

}  // namespace game
