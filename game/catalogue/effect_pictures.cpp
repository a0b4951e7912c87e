#include "game/catalogue/effect_pictures.h"

#include <algorithm>
#include <cmath>

namespace orvgame {

namespace {

uint32_t Rgba(double r, double g, double b, double a) {
  auto c = [](double v) { return uint32_t(std::clamp(std::lround(v * 255), 0L, 255L)); };
  return c(r) << 24 | c(g) << 16 | c(b) << 8 | c(a);
}

// A small fixed pseudo-random number in [0, 1) for (a, b).
double Noise(int a, int b) {
  uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0;
}

}  // namespace

orvbuild::Image FireFrame(int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const double phase = frames > 0 ? 2 * M_PI * frame / frames : 0;
  const double cx = width / 2.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Height above the base (0) to the top (1); the flame narrows upwards and
      // sways, its three tongues rising and falling out of step.
      const double up = (height - 1 - y + 0.5) / height;
      const double sway = std::sin(phase + up * 5) * up * width * 0.12;
      const double u = (x + 0.5 - cx - sway) / (width / 2.0);
      double reach = 0;
      for (int t = -1; t <= 1; ++t) {
        const double top = 0.62 + 0.3 * (t == 0) + 0.1 * std::sin(phase * (t == 0 ? 1 : 2) + t * 2.1);
        const double centre = t * 0.42, half = 0.5 - 0.12 * std::abs(t);
        const double d = std::fabs(u - centre) / half;
        if (up < top) reach = std::max(reach, (1 - d) * (1 - up / top * 0.6));
      }
      if (reach <= 0) continue;
      // Yellow at the heart, orange, then red at the edge.
      const double heat = std::clamp(reach * 1.6 - up * 0.5, 0.0, 1.0);
      img.set(x, y, Rgba(0.85 + 0.15 * heat, 0.15 + 0.8 * heat * heat, 0.05 + 0.4 * std::pow(heat, 4), 1));
    }
  // A dark log under the flames.
  const int log = std::max(2, height / 12);
  img.fill(int(width * 0.15), height - log, int(width * 0.85), height, Rgba(0.28, 0.16, 0.08, 1));
  return img;
}

orvbuild::Image SplashFrame(int frame, int frames, int width, int height, uint32_t rgba) {
  orvbuild::Image img(width, height);
  const double t = frames > 1 ? double(frame) / (frames - 1) : 1;
  const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0;
  const uint32_t blood = rgba | 0xFF;
  const uint32_t dark = Rgba((rgba >> 24) / 255.0 * 0.58, ((rgba >> 16) & 0xFF) / 255.0 * 0.58,
                             ((rgba >> 8) & 0xFF) / 255.0 * 0.58, 1);
  // The pool in the middle grows fast, then stays.
  const double pool = r * (0.18 + 0.22 * std::min(1.0, t * 3));
  // Drops fly out and shrink as they go.
  constexpr int kDrops = 11;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double wobble = 1 + 0.18 * std::sin(std::atan2(dy, dx) * 5);
      const double d = std::hypot(dx, dy);
      if (d <= pool * wobble) {
        img.set(x, y, d > pool * wobble - 1.5 ? dark : blood);
        continue;
      }
      for (int k = 0; k < kDrops; ++k) {
        const double angle = 2 * M_PI * (k + Noise(k, 1)) / kDrops;
        const double far = r * (0.3 + (0.6 + 0.25 * Noise(k, 2)) * std::sqrt(t));
        const double size = std::max(0.8, r * (0.16 - 0.1 * t) * (0.6 + Noise(k, 3)));
        const double px = cx + std::cos(angle) * far, py = cy + std::sin(angle) * far;
        if (std::hypot(x + 0.5 - px, y + 0.5 - py) <= size) {
          img.set(x, y, blood);
          break;
        }
      }
    }
  return img;
}

orvbuild::Image BurstFrame(int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const double t = frames > 1 ? double(frame) / (frames - 1) : 1;
  const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0 - 0.5;
  // The ring widens to the frame's edge; the light fades out over the last half.
  const double ring = r * (0.15 + 0.85 * t), band = std::max(1.5, r * 0.22 * (1 - t) + 1);
  const double fade = t < 0.5 ? 1 : 1 - (t - 0.5) * 1.8;
  constexpr int kRays = 8;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
      if (d > r) continue;
      double light = 0;
      if (std::fabs(d - ring) <= band) light = 1 - std::fabs(d - ring) / band * 0.5;
      // A white core that shrinks away.
      const double core = r * 0.45 * (1 - t);
      if (d <= core) light = 1;
      // Rays between the core and the ring, turning a little as they go.
      const double a = std::atan2(dy, dx) + t * 0.8;
      const double ray = std::fabs(std::sin(a * kRays / 2));
      if (d < ring && ray < 0.12) light = std::max(light, 0.75);
      if (light <= 0) continue;
      // White at the heart, gold towards the outside.
      const double gold = std::clamp(d / r, 0.0, 1.0);
      img.set(x, y, Rgba(1, 1 - 0.22 * gold, 1 - 0.8 * gold, std::clamp(light * fade, 0.0, 1.0)));
    }
  return img;
}

orvbuild::Image ShotFrame(int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const double charge = frames > 1 ? double(frame) / (frames - 1) : 1;
  const double cx = width / 2.0, cy = height / 2.0;
  // The glow's half sizes: the weakest shot a third of the frame, the strongest
  // all but its edge, so the corners stay clear.
  const double rx = (width / 2.0 - 1) * (0.45 + 0.55 * charge), ry = (height / 2.0 - 1) * (0.45 + 0.55 * charge);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry, d = std::hypot(dx, dy);
      if (d > 1) continue;
      // White in the middle, gold, then an orange rim that fades out.
      const double heat = 1 - d;
      const double alpha = std::clamp(heat * 2.2, 0.0, 1.0) * (0.7 + 0.3 * charge);
      img.set(x, y, Rgba(1, 0.55 + 0.45 * std::min(1.0, heat * 2), 0.15 + 0.85 * std::pow(heat, 1.5), alpha));
    }
  return img;
}

orvbuild::Image SparksFrame(int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const double t = frames > 1 ? double(frame) / (frames - 1) : 1;
  const double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0 - 1;
  const double fade = 1 - 0.85 * t;
  constexpr int kSparks = 9;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
      if (d > r) continue;
      double light = 0;
      // The flash where the shot was, gone after the first frames.
      if (d <= r * 0.4 * (1 - 2 * t)) light = 1;
      // Each spark a short streak along its own direction, further out each frame.
      for (int k = 0; k < kSparks; ++k) {
        const double angle = 2 * M_PI * (k + 0.5 * Noise(k, 7)) / kSparks;
        const double ux = std::cos(angle), uy = std::sin(angle);
        const double along = dx * ux + dy * uy, across = std::fabs(dx * uy - dy * ux);
        const double head = r * (0.3 + 0.65 * std::sqrt(t)), tail = head - r * 0.35 * (1 - 0.5 * t);
        if (along >= tail && along <= head && across <= 0.9)
          light = std::max(light, 0.6 + 0.4 * (along - tail) / (head - tail));
      }
      if (light <= 0) continue;
      img.set(x, y, Rgba(1, 0.7 + 0.3 * light, 0.25 + 0.6 * light, std::clamp(light * fade, 0.0, 1.0)));
    }
  return img;
}

}  // namespace orvgame
