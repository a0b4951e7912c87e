// The level HUD's arithmetic.
#include "game/level/level_hud.h"

#include <cmath>

namespace game::level::hud {

// Derives HUD frames, colours, positions and text from plain numbers and keeps no state between
// calls; survivor 3 at 60 hp, for instance, gets 14 + 2 = frame 16.
int32_t HealthFrame(kwl::Num c, kwl::Num hp, kwl::Num revivals) {
  const double base = 7 * (c.real() - 1);
  if (hp <= 0) return int32_t(base + (revivals == 0 ? 5 : 6));
  // round() of the script halves to even.
  return int32_t(base + std::nearbyint((1 - hp.real() / 100) * 5));
}

int32_t PingColour(kwl::Num ping) {
  if (ping >= 80 && ping < 160) return kOrange;
  if (ping >= 160) return kRed;
  return kGreen;
}

double BarStart(double entries) { return kBarCentre - entries * kIconSpacing / 2; }

// At 1700 ms the quotient 3.4 truncates to 3 dots; the cycle restarts every 2000 ms.
std::string Dots(double currentTimeMs) {
  const auto n = int64_t(std::fmod(currentTimeMs / 500, 4));
  return std::string("...").substr(0, size_t(n < 0 ? 0 : n));
}

}  // namespace game::level::hud
