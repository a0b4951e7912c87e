// The achievements page's sheet: one row per achievement, stacked from the top,
// each with its name and reward. The game holds no achievement texts; the list
// draws row i of this picture for achievement i.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

inline constexpr int kAchievementRows = 50;

// The name and reward shown on row i (0 to 49).
std::string AchievementRowText(int row);

// The sheet: rows of height / 50 pixels.
orvbuild::Image AchievementSheet(int width, int height);

}  // namespace orvgame
