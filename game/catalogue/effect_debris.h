// Pictures of the effects that a character's moves and hits leave behind: the
// dust a dash kicks up, the four pieces a broken ring falls apart into, the
// crackling field of a shock and the twinkle of a heal. Frame k of n is the
// effect at time k / n; each is clear at its corners, so what it is drawn over
// shows.
#pragma once

#include <cstdint>

#include "tools/builder/image.h"

namespace orvgame {

// Puffs of dust rising from the frame's lower middle, growing and thinning out.
orvbuild::Image DustFrame(int frame, int frames, int width, int height);

// Piece `piece` (1 to 4) of a broken ring in `rgba` (0xRRGGBBAA): the ring's
// top-right, bottom-left, top-left and bottom-right quarter, as the pieces fly
// from those places of the ring; the arc fills the frame.
orvbuild::Image RingPieceFrame(int piece, int width, int height, uint32_t rgba);

// A field of crackling bolts in `rgba` around the middle, flickering frame to
// frame and dying away over the last frames.
orvbuild::Image ShockFrame(int frame, int frames, int width, int height, uint32_t rgba);

// A four-pointed twinkle in `rgba` with a white heart; each frame a different
// size of it.
orvbuild::Image SparkleFrame(int frame, int frames, int width, int height, uint32_t rgba);

}  // namespace orvgame
