// Full-screen overlays the game draws over the whole view at a fading alpha:
// vignettes (darkness, the mine closing in, hiding, blood, the red ring, the
// map's faint frame) and veils (haze, noise, fog, the player list's panel). Each
// leaves the middle of the view clear enough to play under at the alpha the
// game draws it with.
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// "vignette RRGGBB": opaque in that colour at every edge, fading to clear
// around the centre; each later frame closes in further. "vignette RRGGBB
// faint": a light frame of that colour with a clear middle, for an overlay the
// game always draws.
// "veil haze RRGGBB": a soft drifting haze in that colour, thicker towards the
// edges; frame f of a sheet drifts further and thickens, the last the fullest.
// "veil fog RRGGBB": soft wavy bands of fog in that colour.
// "veil puff RRGGBB": a soft round cloud of smoke, clear at the frame's edges,
// billowing from frame to frame.
// "veil noise": grey static, speckles differing from frame to frame.
// "veil panel": a translucent dark panel with a light border where the player
// list's rows stand, clear around it.
bool IsOverlayLook(const std::string& look);

// Frame `frame` of `frames` of such a look; a malformed look is refused with
// the sprite's name (CatalogueError).
orvbuild::Image OverlayFrame(const std::string& look, const std::string& sprite, int frame, int frames, int width,
                             int height);

}  // namespace orvgame
