// The characters' pictures: a figure per palette owner (its own silhouette:
// spikes, tails, ears, a round body, a skirt, long ears; the killers larger with
// a heavy outline and red eyes), painted only in the exact pattern colours of
// its owner so the palette swap recolours it, in a pose per animation (standing,
// running, jumping, hurt, down, crouching), facing right (the game mirrors it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace orvgame {

// Known poses: "stand", "run", "jump", "hurt", "down", "crouch".
bool IsPose(const std::string& pose);

// `colours` are engine colours (0xBBGGRR).
orvbuild::Image FigureFrame(int owner, const std::vector<uint32_t>& colours, const std::string& pose, int frame,
                            int frames, int width, int height);

// The two-tailed survivor's tails, a sprite of their own drawn behind it from
// the point (origin_x, origin_y) a little behind its middle: two fluffy tails in
// its body and shade colours with light tips, in its exact pattern colours (the
// palette swap recolours them with the body), reaching back (left: the game
// mirrors them) and clear in front of the point, where the body stands. Resting
// (standing), they curl up behind the back; trailing (jumping, rolling, on an
// edge: the game turns the picture to the way it moves) they stream straight
// back, spread apart so they show beyond a spinning ball.
orvbuild::Image TailFrame(const std::vector<uint32_t>& colours, bool trailing, int width, int height, int origin_x,
                          int origin_y);

}  // namespace orvgame
