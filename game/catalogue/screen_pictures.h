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

// The level's title card halves, frame = map id: the vertical half a band down the
// left with the map's number, the horizontal half a band across with its name.
orvbuild::Image TitleCardPicture(bool vertical, const std::string& map_name, int map, int width, int height);

// An ending screen: a full dark backdrop with a pale horizon.
orvbuild::Image EndingPicture(int width, int height);

}  // namespace orvgame
