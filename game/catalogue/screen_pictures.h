// Full-screen pictures behind the menu's pages: one frame per page family, a
// backdrop with the page's title in the top bar, opaque so nothing of an earlier
// page or room shows through.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// The title of a page family's frame (the menu's bars frames: main, join,
// options, touch layout, about, credits, extras, achievements); empty past them.
std::string MenuPageTitle(int frame);

orvbuild::Image MenuPagePicture(int frame, int width, int height);

// The start-up logo: the game's name, transparent around it.
orvbuild::Image LogoPicture(int width, int height);

}  // namespace orvgame
