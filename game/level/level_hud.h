// The rules of the level HUD that are plain arithmetic: the health icon's
// frame, the ping colours, the bar's first slot and the dots of the waiting
// text. obj_level_draw.cpp draws with them.
#pragma once

#include <cstdint>
#include <string>

#include "game/kwl/num.h"

namespace game::level::hud {

constexpr int32_t kWhite = 16777215, kGreen = 3800847, kOrange = 50431, kRed = 65791, kShardGreen = 2359079;
constexpr double kIconSpacing = 28, kBarY = 268, kBarCentre = 240;

// Frame of survivor c's health icon at `hp` with `revivals` revivals:
// 0 at full health to 5 at none; at 0 health 5 before a revival, 6 after.
int32_t HealthFrame(kwl::Num c, kwl::Num hp, kwl::Num revivals);
// The ping read-out's colour (also the player list's for a measured ping).
int32_t PingColour(kwl::Num ping);
// x of the bar's first icon for a players map of `entries` entries.
double BarStart(double entries);
// "", ".", ".." or "..." by the clock: one more dot every 500 ms.
std::string Dots(double currentTimeMs);

}  // namespace game::level::hud
