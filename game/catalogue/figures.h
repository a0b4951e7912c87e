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

}  // namespace orvgame
