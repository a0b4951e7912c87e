#include "game/catalogue/overlay_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "game/catalogue/tsv.h"

namespace orvgame {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r = 0, g = 0, b = 0;
};

uint32_t Pack(const Rgb& c, double alpha) {
  const auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 255.0))); };
  return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(alpha * 255);
}

double Smoothstep(double edge0, double edge1, double v) {
  const double t = std::clamp((v - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Distance from the frame's centre, 1 at the middle of each edge.
double Radius(int x, int y, int width, int height) {
  const double dx = (x + 0.5 - width / 2.0) / (width / 2.0), dy = (y + 0.5 - height / 2.0) / (height / 2.0);
  return std::sqrt(dx * dx + dy * dy);
}

uint32_t Hash(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ (seed + 1) * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

// Smooth noise in [0, 1]: random values on a unit lattice, eased between.
double ValueNoise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = int(fx), iy = int(fy);
  const double tx = Smoothstep(0, 1, x - fx), ty = Smoothstep(0, 1, y - fy);
  const auto v = [&](int dx, int dy) { return double(Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 0xFFFF; };
  const double top = v(0, 0) + (v(1, 0) - v(0, 0)) * tx, bottom = v(0, 1) + (v(1, 1) - v(0, 1)) * tx;
  return top + (bottom - top) * ty;
}

// Billows of two sizes, for haze and fog.
double Cloud(double x, double y, uint32_t seed) {
  return 0.65 * ValueNoise(x / 72, y / 72, seed) + 0.35 * ValueNoise(x / 26, y / 26, seed + 7);
}

bool ParseColour(const std::string& hex, Rgb& out) {
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const unsigned long v = std::stoul(hex, nullptr, 16);
  out = {double(v >> 16 & 0xFF), double(v >> 8 & 0xFF), double(v & 0xFF)};
  return true;
}

orvbuild::Image Vignette(const Rgb& colour, bool faint, int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  // Later frames close in: a smaller clear middle, and a little shade over it.
  const double t = frames > 1 ? double(frame) / (frames - 1) : 0;
  const double inner = faint ? 0.6 : 0.42 - 0.22 * t, outer = faint ? 1.0 : 0.95 - 0.1 * t;
  const double floor = faint ? 0 : 0.15 * t, top = faint ? 0.4 : 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double a = floor + (top - floor) * Smoothstep(inner, outer, Radius(x, y, width, height));
      img.set(x, y, Pack(colour, a));
    }
  return img;
}

orvbuild::Image Haze(const Rgb& colour, int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  // The sheet drifts as it plays and thickens to its last frame, the one the
  // game holds.
  const double density = frames > 1 ? 0.4 + 0.6 * (frame + 1) / frames : 1;
  const double sx = 11.0 * frame, sy = -4.0 * frame;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double n = Cloud(x + sx, y + sy, 59);
      const double edge = 0.55 + 0.45 * std::min(1.0, Radius(x, y, width, height));
      const double shade = 0.8 + 0.4 * n;
      img.set(x, y, Pack({colour.r * shade, colour.g * shade, colour.b * shade}, density * (0.08 + 0.26 * n) * edge));
    }
  return img;
}

// A soft round cloud, thick in the middle (smoke a player must see to keep out
// of) and clear at the frame's edges; each frame billows a little differently.
orvbuild::Image Puff(const Rgb& colour, int frame, int width, int height) {
  orvbuild::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double n = Cloud(x + 17.0 * frame, y - 9.0 * frame, 31);
      const double body = 1 - Smoothstep(0.45 + 0.25 * n, 1.0, Radius(x, y, width, height));
      const double shade = 0.85 + 0.3 * n;
      img.set(x, y, Pack({colour.r * shade, colour.g * shade, colour.b * shade}, body * (0.55 + 0.35 * n)));
    }
  return img;
}

orvbuild::Image Fog(const Rgb& colour, int width, int height) {
  orvbuild::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Bands about 70 px apart, waving along the width the fog slides by.
      const double wave = std::sin(2 * kPi * y / 70 + 1.8 * std::sin(x / 83.0) + 0.9 * std::sin(x / 37.0 + 1));
      const double band = (0.5 + 0.5 * wave) * (0.55 + 0.45 * Cloud(x, y * 2.5, 83));
      img.set(x, y, Pack(colour, 0.06 + 0.28 * band));
    }
  return img;
}

orvbuild::Image Noise(int frame, int width, int height) {
  orvbuild::Image img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double v = double(Hash(x, y, 1009u * uint32_t(frame)) >> 24);
      img.set(x, y, Pack({v, v, v}, 1));
    }
  return img;
}

// The player list's rows stand between x 124 and 350 (the revived badge left
// of the names, the pings right of the portraits), from y 32 down to 251 for
// its seven rows; the panel frames them with a margin.
orvbuild::Image Panel(int width, int height) {
  orvbuild::Image img(width, height);
  const int x0 = std::max(0, width / 2 - 130), x1 = std::min(width, width / 2 + 126);
  const int y0 = std::min(height, 24), y1 = std::max(y0, height - 8);
  const Rgb fill{10, 15, 32}, edge{0x9F, 0xD8, 0xF0};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const bool border = x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
      img.set(x, y, border ? Pack(edge, 1) : Pack(fill, 0.7));
    }
  return img;
}

}  // namespace

bool IsOverlayLook(const std::string& look) { return look.rfind("vignette ", 0) == 0 || look.rfind("veil ", 0) == 0; }

orvbuild::Image OverlayFrame(const std::string& look, const std::string& sprite, int frame, int frames, int width,
                             int height) {
  std::istringstream in(look);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  const auto refuse = [&]() -> orvbuild::Image {
    throw CatalogueError("sprites.tsv: " + sprite + ": look \"" + look +
                         "\" is not \"vignette RRGGBB [faint]\", \"veil haze RRGGBB\", \"veil fog RRGGBB\", "
                         "\"veil puff RRGGBB\", \"veil noise\" or \"veil panel\"");
  };
  Rgb colour;
  if (words.size() >= 2 && words[0] == "vignette") {
    const bool faint = words.size() == 3 && words[2] == "faint";
    if ((words.size() != 2 && !faint) || !ParseColour(words[1], colour)) return refuse();
    return Vignette(colour, faint, frame, frames, width, height);
  }
  if (words.size() == 3 && words[0] == "veil" && ParseColour(words[2], colour)) {
    if (words[1] == "haze") return Haze(colour, frame, frames, width, height);
    if (words[1] == "fog") return Fog(colour, width, height);
    if (words[1] == "puff") return Puff(colour, frame, width, height);
  }
  if (words.size() == 2 && words[0] == "veil") {
    if (words[1] == "noise") return Noise(frame, width, height);
    if (words[1] == "panel") return Panel(width, height);
  }
  return refuse();
}

}  // namespace orvgame
