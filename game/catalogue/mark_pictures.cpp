/*
 * Draws two small marks straight into pixels at whatever size the caller asks for. The snail is
 * built from filled boxes and a disc tested pixel by pixel, then passed through a shared outlining
 * step that has to come last. The word mark covers its whole frame, so it needs no outline.
 */
#include "game/catalogue/mark_pictures.h"

#include <cmath>

#include "tools/builder/glyph_face.h"

namespace orvgame {

namespace {

constexpr uint32_t kOutline = 0x101018FFu;

// A dark edge around every drawn pixel, so the mark reads over any colour.
void Outline(orvbuild::Image& img) {
  // Tests read this untouched copy while the edge goes into `img`. Reading `img` itself would let
  // each new edge pixel count as ink and smear the outline on to the right and downwards.
  const orvbuild::Image ink = img;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (ink.alpha(x, y) != 0) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          const int nx = x + dx, ny = y + dy;
          near = nx >= 0 && ny >= 0 && nx < img.width && ny < img.height && ink.alpha(nx, ny) != 0;
        }
      if (near) img.set(x, y, kOutline);
    }
}

}  // namespace

orvbuild::Image SlowMark(int width, int height) {
  orvbuild::Image img(width, height);
  constexpr uint32_t kBody = 0xC8D8A8FFu, kShell = 0xD08838FFu, kSpiral = 0x6A3A14FFu;
  // The body along the bottom, its head raised at the right with two feelers.
  const int foot = height - 3;
  img.fill(2, foot - 1, width - 3, foot + 1, kBody);
  img.fill(width - 5, foot - 5, width - 3, foot - 1, kBody);
  img.set(width - 5, foot - 7, kBody);
  img.set(width - 5, foot - 6, kBody);
  img.set(width - 3, foot - 7, kBody);
  img.set(width - 3, foot - 6, kBody);
  // The shell on its back, a spiral in it.
  const double cx = width * 0.42, cy = foot - height * 0.3, r = std::min(width, height) * 0.3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
      if (d > r) continue;
      const double turn = std::atan2(dy, dx) / (2 * M_PI) + 0.5;
      // `turn` grows by 1 over a full circle, so the stripes shift by one whole period and meet
      // where the angle wraps, forming a spiral instead of rings. At `turn` 0.5 the dark line is
      // centred at d / r of 0, about 0.45 and about 0.91.
      const bool line = std::fabs(std::fmod(d / r * 2.2 + turn, 1.0) - 0.5) < 0.16;
      img.set(x, y, line ? kSpiral : kShell);
    }
  Outline(img);
  return img;
}

orvbuild::Image TakenMark(int width, int height) {
  orvbuild::Image img(width, height);
  constexpr uint32_t kBand = 0xB01820FFu, kEdge = 0xFF7070FFu;
  img.fill(0, 0, width, height, kEdge);
  img.fill(1, 1, width - 1, height - 1, kBand);
  static const orvbuild::GlyphFace face(orvbuild::kFixed5x8Path, 8);
  face.DrawCentred(img, "taken", width / 2, height / 2, 0xFFFFFFFFu);
  return img;
}

}  // namespace orvgame
