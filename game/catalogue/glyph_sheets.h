// The sprite sheets the game draws text with, one glyph per frame: the letter
// sheet and the digit sheets (the HUD's small digits, the clock's counter digits,
// the lobby's countdown, timer and vote numbers, the hot potato's seconds). Each frame is the glyph the
// game's own character mapping gives it, rendered from a Debian font at the
// sheet's cell size, white (the game tints it) over a dark shadow.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// The text each frame of a sheet shows ("letters", "digits", "counter",
// "countdown", "timer", "votes", "seconds"); empty when the set is unknown or the frame is
// past its end.
std::string GlyphSheetText(const std::string& set, int frame);
bool IsGlyphSheet(const std::string& set);

// One frame of the sheet, width x height pixels, transparent around the glyph.
orvbuild::Image GlyphSheetFrame(const std::string& set, int frame, int width, int height);

}  // namespace orvgame
