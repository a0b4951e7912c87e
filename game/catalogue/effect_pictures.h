// Pictures of the small animated effects: a flickering fire, a splash of blood
// that bursts and settles, and the exit ring's escape flash, a burst of light
// that widens and fades. Frame k of n is the effect at time k / n.
#pragma once

#include <cstdint>

#include "tools/builder/image.h"

namespace orvgame {

// Flames standing on the frame's bottom row, flickering from frame to frame.
orvbuild::Image FireFrame(int frame, int frames, int width, int height);

// Drops flying out from the middle and settling in a pool: blood unless
// another colour (0xRRGGBBAA) is given, as for water.
orvbuild::Image SplashFrame(int frame, int frames, int width, int height, uint32_t rgba = 0x9E050AFFu);

// A ring of light and rays widening from the middle, fading towards the end.
orvbuild::Image BurstFrame(int frame, int frames, int width, int height);

// A shot of light in flight: a white core in a gold glow, longer than high,
// larger and brighter at each frame (frame k: charge k of frames - 1).
orvbuild::Image ShotFrame(int frame, int frames, int width, int height);

// A shot breaking up: a short flash, then sparks flying out from the middle,
// shrinking and fading.
orvbuild::Image SparksFrame(int frame, int frames, int width, int height);

}  // namespace orvgame
