// Small marks the game draws over a character: the slow marker over a slowed
// player's head, and the mark over the local player's lobby icon when the
// survivor under the cursor is already taken.
#pragma once

#include "tools/builder/image.h"

namespace orvgame {

// A snail, the sign of a slowed player: clear around it, so the head under it
// shows.
orvbuild::Image SlowMark(int width, int height);

// A red band across the frame's middle with the word "taken" in white.
orvbuild::Image TakenMark(int width, int height);

}  // namespace orvgame
