// Message 52 of NotPerfect. Turns 1 and 3 lie 2904 to the right of turns 0
// and 2, turns 2 and 3 lie 1368 below 0 and 1: the local player keeps its spot
// within its place while the place changes.
#include "game/stage/notperfect.h"

using namespace kwl;

namespace game::stage {

namespace {

using game::object::obj_exeller_clone, game::object::obj_leftvitalkivatel, game::object::obj_rightvitalkivatel,
    game::object::obj_np_controller, game::object::obj_np_white, game::object::obj_tile;
using game::sound::snd_teleport;
constexpr double kPlaceWidth = 2904, kPlaceHeight = 1368;
// The decorative tiles the flash hides.
constexpr double kTileDepth = 90;
// The survivors of these characters change state with a turn.
constexpr int kKnuckles = 2, kCream = 5;

// One view serves tiles, the player, clones, pushers and the controller, so a given instance is
// only expected to have the fields its own use below touches.
struct Turned : View {
  using View::View;
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"depth"> depth{*this};
  Field<"isVis"> isVis{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"active"> active{*this};
  Field<"tid"> tid{*this};
  Field<"isStuck"> isStuck{*this};
  Field<"isGliding"> isGliding{*this};
  Field<"glideTimer"> glideTimer{*this};
  Field<"revivalTimes"> revivalTimes{*this};
  Field<"ringsTimer"> ringsTimer{*this};
  Field<"ringsSpawn"> ringsSpawn{*this};
};

// The callback returns true so that the walk goes on to the next instance; false would stop it
// after the first.
template <class Each>
void Visit(int32_t object, Each each) {
  With(ObjectRef(object), [&](CInstance* i) {
    each(Turned(i));
    return true;
  });
}

// Moves the player and every clone by (dx, dy).
void Shift(const Turned& player, double dx, double dy) {
  player.x = player.x + dx;
  player.y = player.y + dy;
  Visit(obj_exeller_clone, [&](const Turned& clone) {
    clone.x = clone.x + dx;
    clone.y = clone.y + dy;
  });
}

// Any turn outside 0 to 3 fails both tests and so counts as the upper left place, with no offset.
bool Right(const Value& turn) { return turn == 1 || turn == 3; }
bool Below(const Value& turn) { return turn == 2 || turn == 3; }

}  // namespace

MatchResult OnMapTurn(const NetClient&, const Value& buffer, const Value& flag) {
  if (flag.truthy()) return MatchResult::kFinished;
  // The three reads must stay in this order and ahead of the branch, as each one advances through
  // the buffer.
  const Value flash = buffer_read_s(buffer, buf::kBool);
  const Value turn = buffer_read_s(buffer, buf::kU8);
  const Value previous = buffer_read_s(buffer, buf::kU8);
  if (!flash.truthy()) {
    Visit(obj_tile, [](const Turned& tile) {
      if (!(tile.depth == kTileDepth)) return;
      tile.isVis = true;
      tile.image_alpha = 0;
    });
    return MatchResult::kFinished;
  }
  instance_create_depth(-999, -999, -99999, ObjectRef(obj_np_white));
  audio_play_sound(SoundRef(snd_teleport), 0, false);
  Visit(obj_tile, [](const Turned& tile) {
    if (!(tile.depth == kTileDepth)) return;
    tile.isVis = false;
    tile.image_alpha = 0;
  });
  const Value local = global.player.value();
  // Without a local player the flash, sound and hidden tiles still happen, but clones, pushers and
  // controller stay as they were.
  if (!instance_exists(local)) return MatchResult::kFinished;
  const Turned player(Place::Of(local));
  if (global.character == kKnuckles && player.isStuck) {
    player.isStuck = false;
    player.isGliding = false;
    player.glideTimer = 900;
  }
  // The first shift takes the previous place's offset away and the second adds the new one's. From
  // turn 1 to turn 2, a player at (3000, 500) goes to (96, 500), then to (96, 1868). Equal turns
  // cancel out. The result relies on the server's previous turn, not on where the player really
  // stands.
  Shift(player, Right(previous) ? -kPlaceWidth : 0, Below(previous) ? -kPlaceHeight : 0);
  Shift(player, Right(turn) ? kPlaceWidth : 0, Below(turn) ? kPlaceHeight : 0);
  if (global.character == kCream) {
    // Every turn restarts both ring values, with the shorter timer from the second revival on.
    player.ringsTimer = player.revivalTimes >= 2 ? 1800 : 2400;
    player.ringsSpawn = 0;
  }
  for (const int32_t pusher : {obj_leftvitalkivatel, obj_rightvitalkivatel}) {
    Visit(pusher, [](const Turned& p) { p.active = true; });
  }
  Visit(obj_np_controller, [&](const Turned& controller) { controller.tid = turn; });
  return MatchResult::kFinished;
}

}  // namespace game::stage
