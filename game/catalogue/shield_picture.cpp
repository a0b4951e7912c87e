/*
 * Draws an elliptical bubble from a look string: each pixel's distance from the centre, scaled so
 * the frame's ellipse is 1, picks wash, inner edge or rim.
 */
#include "game/catalogue/shield_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvgame {

// Seven characters of prefix and six of colour make 13; ShieldFrame reads the colour from offset
// 7.
bool IsShieldLook(const std::string& look) { return look.rfind("shield ", 0) == 0 && look.size() == 13; }

orvbuild::Image ShieldFrame(const std::string& look, int frame, int frames, int width, int height) {
  const uint32_t rgb = uint32_t(std::strtoul(look.c_str() + 7, nullptr, 16));
  orvbuild::Image img(width, height);
  const double rx = width / 2.0 - 0.5, ry = height / 2.0 - 0.5;
  // Where the glint stands on the rim in this frame.
  const double glint = 2 * M_PI * frame / std::max(1, frames);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Measured at pixel centres: at width 32, x = 0 gives -15.5 / 15.5 = -1, just on the rim.
      const double dx = (x + 0.5 - width / 2.0) / rx, dy = (y + 0.5 - height / 2.0) / ry;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > 1.0) continue;
      uint32_t alpha = 36;  // the inside: a faint wash
      uint32_t colour = rgb;
      if (r > 0.88) {
        // The rim, brighter where the glint passes.
        double off = std::fabs(std::remainder(std::atan2(dy, dx) - glint, 2 * M_PI));
        // The remainder keeps the glint whole across atan2's jump at pi; shine reaches 0 at 0.9
        // radians either side.
        const double shine = std::max(0.0, 1 - off / 0.9);
        alpha = 200;
        const uint32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
        // Moves a channel towards white: 100 at shine 0.5 becomes 177.
        const auto lift = [&](uint32_t c) { return uint32_t(c + (255 - c) * shine); };
        colour = lift(red) << 16 | lift(green) << 8 | lift(blue);
      } else if (r > 0.78) {
        alpha = 90;  // a soft inner edge
      }
      img.set(x, y, colour << 8 | alpha);
    }
  return img;
}

}  // namespace orvgame
