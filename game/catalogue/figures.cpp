#include "game/catalogue/figures.h"

#include <algorithm>
#include <cmath>

namespace orvgame {

namespace {

constexpr uint32_t kKillerRim = 0x200008FFu;

uint32_t Rgba(uint32_t bgr) {
  const uint32_t r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
  return r << 24 | g << 16 | b << 8 | 0xFF;
}

// A figure in figure space (40 x 48 units, feet at y 46, facing right) mapped onto
// the frame; every shape is filled with one colour.
class Painter {
 public:
  Painter(orvbuild::Image& img, double scale, double dx, double dy, double tilt, double squash = 1)
      : m_img(img),
        m_scale(scale),
        m_dx(dx),
        m_dy(dy),
        m_cos(std::cos(tilt)),
        m_sin(std::sin(tilt)),
        m_squash(squash),
        m_feet(dy + 30 + 16 * scale) {}

  void Ellipse(double cx, double cy, double rx, double ry, uint32_t rgba) {
    Fill(rgba, [&](double x, double y) {
      const double u = (x - cx) / rx, v = (y - cy) / ry;
      return u * u + v * v <= 1.0;
    });
  }
  // A thick segment from (x0, y0) to (x1, y1).
  void Limb(double x0, double y0, double x1, double y1, double r, uint32_t rgba) {
    Fill(rgba, [&](double x, double y) {
      const double vx = x1 - x0, vy = y1 - y0, len2 = vx * vx + vy * vy;
      double t = len2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / len2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const double ex = x0 + t * vx - x, ey = y0 + t * vy - y;
      return ex * ex + ey * ey <= r * r;
    });
  }
  void Triangle(double ax, double ay, double bx, double by, double cx, double cy, uint32_t rgba) {
    Fill(rgba, [&](double x, double y) {
      auto side = [&](double px, double py, double qx, double qy) { return (qx - px) * (y - py) - (qy - py) * (x - px); };
      const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
      return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
    });
  }

 private:
  template <typename Inside>
  void Fill(uint32_t rgba, Inside inside) {
    for (int py = 0; py < m_img.height; ++py)
      for (int px = 0; px < m_img.width; ++px) {
        // Frame pixel -> figure space: undo the squash towards the feet, the
        // offset, the tilt about the figure's middle and the scale.
        const double sy = m_feet - (m_feet - (py + 0.5)) / m_squash;
        const double fx = (px + 0.5 - m_dx - 20) / m_scale, fy = (sy - m_dy - 30) / m_scale;
        const double x = fx * m_cos + fy * m_sin + 20, y = -fx * m_sin + fy * m_cos + 30;
        if (inside(x, y)) m_img.set(px, py, rgba);
      }
  }
  orvbuild::Image& m_img;
  double m_scale, m_dx, m_dy, m_cos, m_sin, m_squash, m_feet;
};

// A dark rim around the figure so it reads on any ground.
void Outline(orvbuild::Image& img, uint32_t rgba, int width) {
  for (int pass = 0; pass < width; ++pass) {
    orvbuild::Image before = img;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        if (before.alpha(x, y) != 0) continue;
        const bool near = (x > 0 && before.alpha(x - 1, y)) || (x + 1 < img.width && before.alpha(x + 1, y)) ||
                          (y > 0 && before.alpha(x, y - 1)) || (y + 1 < img.height && before.alpha(x, y + 1));
        if (near) img.set(x, y, rgba);
      }
  }
}

// The killers' heavy outline reaches one pixel into the figure too: darker than
// any survivor without changing the silhouette (nor so the collision box).
void Rim(orvbuild::Image& img, uint32_t rgba) {
  const orvbuild::Image before = img;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (before.alpha(x, y) == 0) continue;
      const bool edge = x == 0 || y == 0 || x + 1 == img.width || y + 1 == img.height || !before.alpha(x - 1, y) ||
                        !before.alpha(x + 1, y) || !before.alpha(x, y - 1) || !before.alpha(x, y + 1);
      if (edge) img.set(x, y, rgba);
    }
}

// A belt of every pattern colour the figure does not show yet, on the body's
// pixels nearest the waist row: the palette swap has each colour to replace.
void Belt(orvbuild::Image& img, const std::vector<uint32_t>& colours, uint32_t body, int waist) {
  std::vector<uint32_t> missing;
  for (uint32_t bgr : colours) {
    const uint32_t want = Rgba(bgr);
    bool shown = false;
    for (int y = 0; y < img.height && !shown; ++y)
      for (int x = 0; x < img.width && !shown; ++x) {
        const uint8_t* p = img.at(x, y);
        shown = (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) == want;
      }
    if (!shown) missing.push_back(want);
  }
  size_t next = 0;
  for (int d = 0; d < img.height && next < missing.size(); ++d)
    for (int y : {waist + d / 2 * (d % 2 ? -1 : 1)}) {
      if (y < 0 || y >= img.height) continue;
      for (int x = 0; x < img.width && next < missing.size(); ++x) {
        const uint8_t* p = img.at(x, y);
        if ((uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) == body) img.set(x, y, missing[next++]);
      }
    }
}

}  // namespace

bool IsPose(const std::string& pose) {
  return pose == "stand" || pose == "run" || pose == "jump" || pose == "hurt" || pose == "down" || pose == "crouch";
}

orvbuild::Image FigureFrame(int owner, const std::vector<uint32_t>& colours, const std::string& pose, int frame,
                            int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const size_t n = colours.size();
  auto colour = [&](size_t k) { return Rgba(colours[k % n]); };
  const bool killer = owner >= 40;
  const bool demon = owner >= 21 && owner < 40;
  const int kind = killer ? owner : owner % 20;  // 1-6 survivors, 40-43 killers
  const uint32_t body = colour(0), shade = colour(1), skin = colour(3), shoe = colour(n - 1);
  // Lying down, the figure's height runs across the frame: smaller, so it fits.
  const double scale = std::min(width / 40.0, height / 48.0) * (killer ? 1.0 : 0.82) * (pose == "down" ? 0.78 : 1.0);
  const double phase = frames > 0 ? 2 * M_PI * frame / frames : 0;
  // Feet on the frame's bottom row.
  double tilt = 0, dy = (height - 1 - 30) - 17 * scale;
  if (pose == "hurt") tilt = -0.45;
  if (pose == "down") {
    tilt = -M_PI / 2;
    dy = (height - 1 - 30) - 11 * scale;
  }
  if (pose == "jump") tilt = phase;
  // Crouching (looking down): the standing figure pressed towards its feet.
  Painter p(img, scale, 0, dy, tilt, pose == "crouch" ? 0.7 : 1.0);

  if (pose == "jump") {
    // A spinning ball with the character's mark on it.
    p.Ellipse(20, 30, 13, 13, body);
    p.Triangle(20, 17, 30, 24, 14, 22, shade);
    p.Ellipse(25, 33, 5, 4, skin);
    if (killer) Rim(img, kKillerRim);
    Belt(img, colours, body, int(30 + dy));
    Outline(img, killer ? kKillerRim : 0x181420FFu, killer ? 2 : 1);
    return img;
  }

  const double swing = pose == "run" ? std::sin(phase) : 0;
  const double lean = pose == "run" ? 3 : 0;
  // Behind the body: the silhouette's own marks.
  switch (kind) {
    case 1:  // swept-back spikes
      p.Triangle(16, 8, 2, 10, 14, 18, body);
      p.Triangle(16, 14, 1, 19, 16, 22, body);
      break;
    case 2:  // two tails
      p.Ellipse(8 - swing * 2, 30, 7, 3.5, skin);
      p.Ellipse(7 + swing * 2, 35, 7, 3.5, body);
      break;
    case 3:  // long dreads
      p.Limb(14, 12, 8, 28, 3, body);
      p.Limb(17, 12, 13, 29, 3, shade);
      break;
    case 5:  // a skirt
      p.Triangle(20, 24, 11, 38, 29, 38, shade);
      break;
    case 6:  // long ears
      p.Ellipse(14, 4, 3, 8, body);
      p.Ellipse(19, 3, 3, 8, body);
      break;
    case 40:  // the killer's spikes
      p.Triangle(16, 6, 0, 6, 14, 16, body);
      p.Triangle(15, 13, 0, 18, 15, 21, body);
      p.Triangle(16, 20, 2, 27, 17, 26, body);
      break;
    case 42:  // horns
      p.Triangle(15, 8, 10, -4, 19, 6, shade);
      p.Triangle(23, 7, 30, -4, 27, 8, shade);
      break;
    case 43:  // tall spikes
      p.Triangle(20, 8, 12, -6, 25, 6, body);
      p.Triangle(17, 10, 5, 5, 16, 16, body);
      break;
    default:
      break;
  }
  // Legs, with the shoes.
  const double step = 7 * swing;
  p.Limb(19, 36, 18 - step, 44, 2.4, shade);
  p.Limb(21, 36, 22 + step, 44, 2.4, body);
  p.Ellipse(19 - step, 45, 4.5, 2.5, shoe);
  p.Ellipse(24 + step, 45, 4.5, 2.5, shoe);
  // The body: round for the egg and the slime, slim for the others.
  if (kind == 4 || kind == 41)
    p.Ellipse(20 + lean / 2, 29, 10, 9, body);
  else
    p.Ellipse(20 + lean / 2, 29, 6.5, 8, body);
  p.Ellipse(22 + lean / 2, 30, 3.5, 5, skin);
  // Arms: forward and back while running, up when hurt.
  const double arm = pose == "hurt" ? -10 : 6 * swing;
  p.Limb(18, 25, 13 - arm / 2, 32 + (pose == "hurt" ? -12 : 0), 1.8, skin);
  p.Limb(22, 25, 28 + arm / 2, 31 + (pose == "hurt" ? -12 : 0), 1.8, skin);
  // The head, the muzzle and the eye (white and dark are no pattern colour, so the
  // swap keeps them; the killers' and demons' eyes are red).
  const double hx = 20 + lean, hy = 13;
  p.Ellipse(hx, hy, killer ? 9 : 8, killer ? 8.5 : 7.5, body);
  if (kind == 3 || kind == 6 || kind == 2) {
    p.Triangle(hx - 6, hy - 5, hx - 3, hy - 13, hx, hy - 6, body);
    p.Triangle(hx + 1, hy - 6, hx + 4, hy - 13, hx + 6, hy - 4, body);
  }
  if (kind == 4) p.Ellipse(hx + 4, hy + 1, 5, 2, shade);  // the moustache
  p.Ellipse(hx + 4, hy + 3, 4, 3, skin);
  const uint32_t eye = killer || demon ? 0xE01010FFu : 0xFFFFFFFFu;
  if (pose == "down") {
    p.Limb(hx + 1, hy - 2, hx + 6, hy - 2, 0.8, 0x181420FFu);  // closed
  } else {
    p.Ellipse(hx + 3, hy - 2, 2.4, 3, killer ? 0x000000FFu : eye);
    p.Ellipse(hx + 4, hy - 2, 1.2, 1.8, killer ? eye : 0x101010FFu);
  }
  if (killer) Rim(img, kKillerRim);
  const double waist = 33 * scale + 30 - 30 * scale + dy, feet = dy + 30 + 16 * scale;
  Belt(img, colours, body, pose == "down" ? int(30 + dy) : int(feet - (feet - waist) * (pose == "crouch" ? 0.7 : 1.0)));
  Outline(img, killer ? kKillerRim : 0x181420FFu, killer ? 2 : 1);
  return img;
}

orvbuild::Image TailFrame(const std::vector<uint32_t>& colours, bool trailing, int width, int height, int origin_x,
                          int origin_y) {
  orvbuild::Image img(width, height);
  if (colours.empty()) return img;
  const size_t n = colours.size();
  const uint32_t body = Rgba(colours[0]), shade = Rgba(colours[1 % n]);
  // The tips: the palette's lightest colour.
  uint32_t tip = body;
  double light = -1;
  for (uint32_t bgr : colours) {
    const double l = 0.3 * (bgr & 0xFF) + 0.59 * (bgr >> 8 & 0xFF) + 0.11 * (bgr >> 16 & 0xFF);
    if (l > light) light = l, tip = Rgba(bgr);
  }
  constexpr uint32_t kRim = 0x181420FFu;
  // A tail: a bent stroke from its root to its tip (a quadratic curve through
  // `bend`), thin at the root, fullest seven tenths along, then rounding off to
  // its light tip; `rim` draws it one pixel larger, the dark line around it.
  struct Point {
    double x, y;
  };
  const double scale = std::min(width, height) / 32.0;
  auto at = [&](Point p) { return Point{origin_x + p.x * scale, origin_y + p.y * scale}; };
  auto tail = [&](Point root, Point bend, Point end, uint32_t fill, bool rim) {
    const Point r = at(root), b = at(bend), e = at(end);
    constexpr int kSteps = 48;
    for (int k = 0; k <= kSteps; ++k) {
      const double t = double(k) / kSteps, s = 1 - t;
      const double cx = s * s * r.x + 2 * s * t * b.x + t * t * e.x, cy = s * s * r.y + 2 * s * t * b.y + t * t * e.y;
      const double swell = t < 0.7 ? t / 0.7 : 1 - 0.6 * std::pow((t - 0.7) / 0.3, 2);
      const double radius = scale * (0.7 + 1.9 * swell) + (rim ? 1 : 0);
      for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
        for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x) {
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) > radius) continue;
          img.set(x, y, rim ? kRim : t > 0.8 ? tip : fill);
        }
    }
  };
  // Points relative to the origin, in a 32 x 32 frame's pixels, all behind it.
  struct Tail {
    Point root, bend, end;
  };
  const Tail resting[] = {{{-3, 6}, {-10, 8}, {-13, 11}}, {{-3, 4}, {-10, 5}, {-12, -5}}};
  const Tail streaming[] = {{{-2, 4}, {-9, 7}, {-12, 12}}, {{-2, 2}, {-9, -1}, {-12, -9}}};
  const Tail* tails = trailing ? streaming : resting;
  // The back tail in the shade colour, the front one over it in the body's.
  for (int k = 0; k < 2; ++k) {
    tail(tails[k].root, tails[k].bend, tails[k].end, 0, true);
    tail(tails[k].root, tails[k].bend, tails[k].end, k == 0 ? shade : body, false);
  }
  // In front of the origin nothing: the body hides the roots, the frame's
  // right side stays clear.
  img.fill(origin_x + 1, 0, width, height, 0);
  return img;
}

}  // namespace orvgame
