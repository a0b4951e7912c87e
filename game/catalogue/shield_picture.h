// The survivors' shields: a see-through bubble around the character, its rim
// bright and its inside a faint wash, so the player shows through it. The rim's
// glint goes round over the frames.
#pragma once

#include <cstdint>
#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// Whether a look is a shield's ("shield RRGGBB").
bool IsShieldLook(const std::string& look);
// One frame of the shield of that look.
orvbuild::Image ShieldFrame(const std::string& look, int frame, int frames, int width, int height);

}  // namespace orvgame
