// The one-line key hints of the menu, the lobby screens, the connecting screen
// and the error room. They name the keys as they are bound now (the options'
// Controls page can move jump, left and right), so they are drawn in the game's
// small text at run time rather than baked into the screens' pictures.
#pragma once

#include <string>

#include "game/kwl/kwl.h"

namespace game::hud {

// The hint's text: "{a}", "{left}" and "{right}" become the names of the keys
// bound to jump (which confirms), left and right, as the Controls page names
// them; the rest is kept.
std::string KeyHintText(const std::string& pattern);

// Where a hint stands against its point: its left end, its centre or its right end.
enum class HintAlign { kLeft, kCentre, kRight };

// Draws a hint with its top at y in the hints' grey-blue.
void DrawKeyHint(const std::string& pattern, double x, double y, HintAlign align);

// The width the game's small text takes for a line (scr_text_spr's advance).
double SmallTextWidth(const std::string& text);

}  // namespace game::hud
