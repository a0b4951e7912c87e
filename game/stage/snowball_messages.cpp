// Message 60: the server starts a snowball at the first marker of its track
// (type 0) and breaks every snowball of a track into pieces (type 2) on the
// reliable channel, and places a snowball between two markers of its track on
// the unreliable one (type 1). A track with no such marker or snowball
// changes nothing.
#include <cmath>

#include "game/stage/snowball.h"
#include "game/stage/room_reach.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::sound::snd_shatter;

const Script scr_audio_play_3d("kwl_Script_scr_audio_play_3d");

Num Uniform(double low, double high) { return Call(kFn<"random_range">, low, high).num(); }
Num Whole(double low, double high) { return Call(kFn<"irandom_range">, low, high).num(); }

void Start(const Value& track, const Value& facing) {
  With(ObjectRef(object::obj_nap_snowball_waypoint), [&](CInstance* instance) {
    const Waypoint marker(instance);
    if (!Equal(marker.nid.value(), track) || !(marker.wid == 0)) return true;
    const Value made = instance_create_depth(marker.x + 32, marker.y + 64, 0, ObjectRef(object::obj_nap_snowball));
    const Snowball ball(Place::Of(made));
    ball.nid = track;
    ball.image_xscale = facing;
    return false;
  });
}

// One piece thrown from (x, y - 48), its random values drawn in the order the
// game draws them: height, frame (a small piece's), speed across, speed up.
void Piece(const Snowball& ball, bool big, const Num& bigFrame, double dir) {
  const Value made = instance_create_depth(ball.x, ball.y - 48, 0, ObjectRef(object::obj_nap_snowball_part));
  const SnowballPiece piece(Place::Of(made));
  piece.y += Uniform(big ? -1.5 : -1, big ? 1.5 : 1) * 24;
  piece.image_index = big ? bigFrame : Whole(4, 9);
  piece.xspd = ((big ? 7 : 4) + Uniform(-2, 2)) * dir;
  piece.yspd = Uniform(-2, 2) - 4;
}

void Break(const Snowball& ball) {
  const double dir = ball.nid == 1 || ball.nid == 4 ? 1 : -1;
  const Num k = Whole(0, 2);
  Piece(ball, true, k, dir);
  Piece(ball, true, k + 1, dir);
  for (int j = 0; Whole(3, 6) > j; ++j) Piece(ball, false, 0, dir);
  ball.sndid = scr_audio_play_3d(ball.emitter.value(), SoundRef(snd_shatter), 0, false);
  ball.doDestroy = true;
  ball.visible = false;
}

}  // namespace

MatchResult OnSnowball(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value track = buffer_read_s(buffer, buf::kU8);
  if (kind == 0) {
    Start(track, buffer_read_s(buffer, buf::kS8));
  } else if (kind == 2) {
    With(ObjectRef(object::obj_nap_snowball), [&](CInstance* instance) {
      const Snowball ball(instance);
      if (Equal(ball.nid.value(), track)) Break(ball);
      return true;
    });
  }
  return MatchResult::kFinished;
}

void MoveSnowball(const Value& buffer, const Value& flag) {
  if (!(flag == 0)) return;
  const Value kind = buffer_read_s(buffer, buf::kU8);
  const Value track = buffer_read_s(buffer, buf::kU8);
  if (!(kind == 1)) return;
  const Num w = buffer_read_s(buffer, buf::kU8).num();
  const Value frame = buffer_read_s(buffer, buf::kU8);
  const Num t = buffer_read_s(buffer, buf::kF64).num();
  // A point of the stretch that is no number (a damaged message) moves no ball.
  if (!std::isfinite(t.real())) return;
  CInstance* start = nullptr;
  CInstance* end = nullptr;
  With(ObjectRef(object::obj_nap_snowball_waypoint), [&](CInstance* instance) {
    const Waypoint marker(instance);
    if (!Equal(marker.nid.value(), track)) return true;
    if (marker.wid == w) start = instance;
    if (marker.wid == w + 1) end = instance;
    return true;
  });
  if (start == nullptr || end == nullptr) return;
  With(ObjectRef(object::obj_nap_snowball), [&](CInstance* instance) {
    const Snowball ball(instance);
    if (!Equal(ball.nid.value(), track)) return true;
    const Waypoint a(start), b(end);
    const Num x = a.x + (b.x - a.x) * t + 32, y = a.y + (b.y - a.y) * t + 64;
    // A point far past the stretch (a damaged or hostile message) moves no ball.
    if (!InRoomReach(x, y)) return false;
    ball.x = x;
    ball.y = y;
    ball.image_index = frame;
    return false;
  });
}

}  // namespace game::stage
