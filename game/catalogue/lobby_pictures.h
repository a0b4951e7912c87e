// Pictures of the lobby's screens and the match's HUD: the gathering, vote and
// character-select screens, the waiting screens, the map thumbnails, the name
// plates, the players' icons and the labelled panels (banners, chat box, ability
// icons, clock face). Screens are opaque where nothing of the game is drawn
// under them, so no earlier screen shows through; they stay clear where the game
// draws first and the screen frames it (the vote's map backdrop, the character
// select's portrait, the waiting room's mini-game).
#pragma once

#include <string>

#include "tools/builder/image.h"

namespace orvgame {

// Screens a "screen KIND" look names: gathering, vote, charselect (frame 0
// survivor, 1 killer), waiting, refused, and taken (the empty card the
// character select's portrait window shows where no portrait is drawn).
bool IsLobbyScreen(const std::string& kind);
orvbuild::Image LobbyScreenPicture(const std::string& kind, int frame, int width, int height);

// A dark panel with a light edge and `text` centred in white ("|" breaks a line);
// white, so a tint the game draws it with colours the text too.
orvbuild::Image LabelPanel(const std::string& text, int width, int height);

// The vote's thumbnail of a map: its backdrop with its name across the bottom.
orvbuild::Image MapThumbnail(const std::string& group, int width, int height);

// A player's lobby icon `frame`: a badge of its own colour and symbol.
orvbuild::Image PlayerIcon(int frame, int width, int height);

// A HUD pointer: an arrow pointing right (the game turns it), in `rgba` with a
// dark edge.
orvbuild::Image ArrowPicture(uint32_t rgba, int width, int height);

// A HUD meter's frame `frame` of `frames`: a dark trough with a light edge,
// filled in `rgba` from the left to frame / (frames - 1) of its inside, so the
// first frame reads empty and the last full.
orvbuild::Image MeterFrame(uint32_t rgba, int frame, int frames, int width, int height);

// The map name's words apart: "HideAndSeek2" reads "Hide And Seek 2".
std::string MapWords(const std::string& name);

}  // namespace orvgame
