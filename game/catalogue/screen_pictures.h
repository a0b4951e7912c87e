// Full-screen pictures behind the menu's pages: one frame per page family, a
// backdrop with the page's title in the top bar, opaque so nothing of an earlier
// page or room shows through, but for the window of a family whose layer scrolls
// behind it.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// The title of a page family's frame (the menu's bars frames: main, join,
// options, touch layout, about, credits, the shop's pages, the achievements with
// the pets and taunts); empty past them.
std::string MenuPageTitle(int frame);

// A page family's window, clear in its picture, through which a layer behind
// the bars shows (the credits, the achievements list); empty when it has none.
struct MenuWindow {
  int left = 0, top = 0, right = 0, bottom = 0;
};
MenuWindow MenuPageWindow(int frame);

orvbuild::Image MenuPagePicture(int frame, int width, int height);

// The menu's backdrop under the bars: the body of the list's frame (no title, no
// window), so that frame's window matches the page around it when nothing is behind it.
orvbuild::Image MenuBackdropPicture(int width, int height);
// The main page's small print, which says what its build label and links are:
// clear but for the words, on a layer of the main page's own, since the main
// page's bars frame is also the About root page's.
orvbuild::Image MenuMainHints(int width, int height);

// The start-up logo: the game's name, transparent around it.
orvbuild::Image LogoPicture(int width, int height);

// The level's title card halves, frame = map id: the vertical half a band down the
// left with the map's number, the horizontal half a band across with its name.
orvbuild::Image TitleCardPicture(bool vertical, const std::string& map_name, int map, int width, int height);

// An ending screen: a full dark backdrop with a pale horizon.
orvbuild::Image EndingPicture(const std::string& outcome, int width, int height);

// The results card's overlay, frame by layout (0 survivor, 1 survivor with the
// killer's numbers, 2 killer): its edge and each column's name over its numbers.
orvbuild::Image ResultsCard(int frame, int width, int height);

}  // namespace orvgame
