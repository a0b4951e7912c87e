#include "game/catalogue/effect_debris.h"

#include <algorithm>
#include <cmath>

namespace orvgame {

namespace {

uint32_t Rgba(double r, double g, double b, double a) {
  auto c = [](double v) { return uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return c(r) << 24 | c(g) << 16 | c(b) << 8 | c(a);
}

double Channel(uint32_t rgba, int shift) { return ((rgba >> shift) & 0xFF) / 255.0; }

// A small fixed pseudo-random number in [0, 1) for (a, b).
double Noise(int a, int b) {
  uint32_t h = uint32_t(a) * 2246822519u + uint32_t(b) * 3266489917u;
  h = (h ^ (h >> 15)) * 668265263u;
  return ((h ^ (h >> 13)) & 0xFFFF) / 65536.0;
}

}  // namespace

orvbuild::Image DustFrame(int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const double t = frames > 1 ? double(frame) / (frames - 1) : 0;
  const double r = std::min(width, height) / 2.0;
  const double fade = 0.85 * (1 - t * t);
  constexpr int kPuffs = 5;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double cover = 0;
      for (int k = 0; k < kPuffs; ++k) {
        // Each puff starts low in the middle and drifts out and up as it grows.
        const double side = (k - (kPuffs - 1) / 2.0) / ((kPuffs - 1) / 2.0);
        const double px = width / 2.0 + side * r * (0.25 + 0.45 * t) + (Noise(k, 1) - 0.5) * r * 0.2;
        const double py = height - r * 0.35 - r * (0.1 + 0.45 * t) * (0.6 + 0.8 * Noise(k, 2));
        const double size = r * (0.22 + 0.3 * t) * (0.7 + 0.5 * Noise(k, 3));
        const double d = std::hypot(x + 0.5 - px, y + 0.5 - py) / size;
        if (d < 1) cover = std::max(cover, 1 - d * d);
      }
      if (cover <= 0) continue;
      // Sandy grey, lighter on the puffs' tops.
      const double light = 0.55 + 0.25 * cover;
      img.set(x, y, Rgba(light * 0.95, light * 0.86, light * 0.72, std::min(1.0, cover * 1.6) * fade));
    }
  return img;
}

orvbuild::Image RingPieceFrame(int piece, int width, int height, uint32_t rgba) {
  orvbuild::Image img(width, height);
  // The quarter's corner of the whole ring: the ring's centre lies beyond the
  // frame's corner towards the middle of the ring.
  const bool right = piece == 1 || piece == 4, low = piece == 2 || piece == 4;
  const double cx = right ? 0 : width, cy = low ? 0 : height;
  const double outer = std::min(width, height) - 0.5, inner = outer * 0.55;
  const uint32_t light = Rgba(std::min(1.0, Channel(rgba, 24) + 0.35), std::min(1.0, Channel(rgba, 16) + 0.35),
                              std::min(1.0, Channel(rgba, 8) + 0.35), 1);
  const uint32_t dark = Rgba(Channel(rgba, 24) * 0.55, Channel(rgba, 16) * 0.55, Channel(rgba, 8) * 0.55, 1);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d > outer || d < inner) continue;
      const bool edge = d > outer - 1 || d < inner + 1;
      img.set(x, y, edge ? dark : (y + 0.5 < height / 2.0 ? light : rgba));
    }
  return img;
}

orvbuild::Image ShockFrame(int frame, int frames, int width, int height, uint32_t rgba) {
  orvbuild::Image img(width, height);
  const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0 - 1;
  // The field dies away over its last frames, as the effect ends with them.
  const double t = frames > 1 ? double(frame) / (frames - 1) : 0;
  const double fade = t < 0.6 ? 1 : 1 - (t - 0.6) * 1.9;
  const uint32_t alpha = uint32_t(std::clamp(fade, 0.05, 1.0) * 255);
  const uint32_t bolt = (rgba & 0xFFFFFF00u) | alpha, core = 0xFFFFFF00u | alpha;
  constexpr int kBolts = 7;
  // A faint glow of the field, the bolts crackling through it.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
      if (d > 1) continue;
      const double glow = 0.22 * (1 - d) * std::max(fade, 0.0);
      if (glow > 0.02) img.set(x, y, (rgba & 0xFFFFFF00u) | uint32_t(glow * 255));
    }
  for (int k = 0; k < kBolts; ++k) {
    // A jagged line out from near the middle, its kinks new every frame.
    double angle = 2 * M_PI * (k + Noise(k, frame + 11 * frames)) / kBolts;
    double px = cx + std::cos(angle) * r * 0.2, py = cy + std::sin(angle) * r * 0.2;
    const int steps = int(r * 0.8);
    for (int s = 0; s < steps; ++s) {
      angle += (Noise(k * 31 + s, frame) - 0.5) * 1.3;
      px += std::cos(angle);
      py += std::sin(angle);
      const int ix = int(px), iy = int(py);
      if (ix < 0 || iy < 0 || ix >= width || iy >= height) break;
      if (std::hypot(px - cx, py - cy) > r) break;
      img.set(ix, iy, s < steps / 3 ? core : bolt);
    }
  }
  return img;
}

orvbuild::Image SparkleFrame(int frame, int frames, int width, int height, uint32_t rgba) {
  orvbuild::Image img(width, height);
  const double cx = width / 2.0, cy = height / 2.0;
  const double r = (std::min(width, height) / 2.0) * (frames > 1 && frame % 2 == 1 ? 0.65 : 1.0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = std::fabs(x + 0.5 - cx), dy = std::fabs(y + 0.5 - cy);
      // Two thin spikes crossing, fattening towards the middle.
      const bool spike = (dx <= 0.5 + (r - dy) * 0.18 && dy < r) || (dy <= 0.5 + (r - dx) * 0.18 && dx < r);
      if (!spike) continue;
      img.set(x, y, dx + dy < r * 0.45 ? 0xFFFFFFFFu : (rgba | 0xFF));
    }
  return img;
}

}  // namespace orvgame
