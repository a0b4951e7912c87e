// The HUD's ability icons: each frame a caption on a small dark badge with white
// text (the game's tint colours the text: white when ready, red otherwise), in
// the part of the cell the window shows where the game draws the icon when it is
// ready. The rest of the cell is clear, so the icons drawn side by side or over
// one another leave each other's captions whole.
#pragma once

#include <string>
#include <vector>

#include "tools/builder/image.h"

namespace orvgame {

// A sprite's look "badge LEFT RIGHT TEXT;TEXT...": the cell's columns [LEFT,
// RIGHT) are on screen; frame f shows text f, the texts taken in turn when fewer.
struct BadgeLook {
  int left = 0, right = 0;
  std::vector<std::string> texts;
};

bool IsBadgeLook(const std::string& look);
// Throws CatalogueError naming `sprite` when the look is malformed.
BadgeLook ParseBadgeLook(const std::string& look, const std::string& sprite);

// One frame: the badge against the right end of the shown columns (so the
// caption stays whole longest while the icon slides in from the left), centred
// on row `origin_y`. Throws CatalogueError naming `sprite` when the caption does
// not fit the shown columns or the cell.
orvbuild::Image BadgeFrame(const BadgeLook& look, int frame, int origin_y, int width, int height,
                           const std::string& sprite);

}  // namespace orvgame
