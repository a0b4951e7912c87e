// Pictures of the menu's pages that carry words: the headings of the About
// pages' rules, the characters' cards, and the credits, which scroll.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// A heading set beside a page's title in its title bar (clear elsewhere); lit,
// in the title's gold.
orvbuild::Image MenuHeading(const std::string& text, bool lit, int width, int height);

// A character's card on its About page: the figure of palette owner `owner` on
// a framed panel, its name under it.
orvbuild::Image MenuPortrait(int owner, const std::string& name, int width, int height);

// The credits as the game's sprite font draws them (its glyph cells, line
// height and colour codes), on a clear picture that scrolls.
orvbuild::Image CreditsPicture(int width, int height);

// The credits picture's height: one line of the sprite font per line of text.
int CreditsHeight();

}  // namespace orvgame
