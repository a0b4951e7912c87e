// The letters the game's text script advances two pixels further than the
// others (w, m, x, n and eleven Cyrillic ones): drawn two columns wider than the
// 5 x 8 face draws them, so that they fill their wider step as the other letters
// fill theirs and every letter stands the same distance from the next.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// Whether the text script advances the character (UTF-8) by the wide step.
bool IsWideLetter(const std::string& text);

// Draws the wide letter with its pen at (x, top): 6 columns from x, 8 rows from
// top, blended over the image in `rgba` (0xRRGGBBAA). False, nothing drawn, for
// a character that is not a wide letter.
bool DrawWideLetter(orvbuild::Image& img, const std::string& text, int x, int top, uint32_t rgba);

}  // namespace orvgame
