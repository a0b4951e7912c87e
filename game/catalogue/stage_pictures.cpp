#include "game/catalogue/stage_pictures.h"

#include <algorithm>
#include <cmath>

namespace orvgame {

namespace {

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto ch = [&](int shift) {
    const double v = ((a >> shift) & 0xFF) * (1 - t) + ((b >> shift) & 0xFF) * t;
    return uint32_t(std::clamp(std::lround(v), 0L, 255L)) << shift;
  };
  return ch(24) | ch(16) | ch(8) | 0xFF;
}

uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

orvbuild::Image BackdropPicture(const std::string& group, int width, int height) {
  // Each map's own hue: the sky, the mountains and the hills take it in turn.
  const uint32_t h = Hash(group);
  const double hue = (h % 360) / 360.0;
  auto colour = [&](double shift, double light, double sat) {
    const double a = 2 * M_PI * (hue + shift);
    auto c = [&](double phase) { return std::clamp(light + sat * std::cos(a + phase), 0.0, 1.0); };
    return uint32_t(c(0) * 255) << 24 | uint32_t(c(2.094) * 255) << 16 | uint32_t(c(4.189) * 255) << 8 | 0xFF;
  };
  const uint32_t sky_top = colour(0, 0.22, 0.15), sky_low = colour(0.05, 0.55, 0.2), far = colour(0.5, 0.32, 0.12),
                 near = colour(0.33, 0.2, 0.12);
  const double f1 = 0.02 + (h >> 9 & 7) * 0.004, f2 = 0.045 + (h >> 13 & 7) * 0.005;
  orvbuild::Image img(width, height);
  for (int x = 0; x < width; ++x) {
    // Tiles side by side: the ridges repeat across the width.
    const double u = 2 * M_PI * x / width;
    const double mountain = height * (0.45 + 0.12 * std::sin(u * 2 + h % 7) + 0.06 * std::sin(u * 5 + f1 * 100));
    const double hill = height * (0.72 + 0.06 * std::sin(u * 3 + h % 5) + 0.03 * std::sin(u * 7 + f2 * 100));
    for (int y = 0; y < height; ++y) {
      uint32_t c = Mix(sky_top, sky_low, double(y) / height);
      if (y > mountain) c = Mix(far, sky_low, 0.25);
      if (y > hill) c = near;
      img.set(x, y, c);
    }
  }
  return img;
}

orvbuild::Image RingFrame(int width, int height, int frame, int frames, uint32_t rgba) {
  orvbuild::Image img(width, height);
  // The ring turns about its vertical axis: its width narrows and widens.
  const double turn = frames > 1 ? std::fabs(std::cos(M_PI * frame / frames)) : 1.0;
  const double rx = std::max(1.0, (width / 2.0 - 0.5) * std::max(0.2, turn)), ry = height / 2.0 - 0.5;
  const uint32_t light = Mix(rgba, 0xFFFFFFFFu, 0.55), dark = Mix(rgba, 0x000000FFu, 0.45);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = (x + 0.5 - width / 2.0) / rx, dy = (y + 0.5 - height / 2.0) / ry;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > 1.0 || (r < 0.6 && turn > 0.35)) continue;
      const bool edge = r > 0.86 || r < 0.7;
      img.set(x, y, edge ? dark : (dy < -0.2 ? light : rgba));
    }
  return img;
}

orvbuild::Image PitPicture(int width, int height) {
  orvbuild::Image img(width, height);
  for (int x = 0; x < width; ++x) {
    // The rim's depth wavers along the edge: broken ground.
    const int rim = 2 + int(2.5 + 2.5 * std::sin(x * 0.9) * std::cos(x * 0.37));
    for (int y = 0; y < height; ++y) {
      const double deep = double(y) / std::max(1, height - 1);
      const uint32_t dark = uint32_t(24 * (1 - deep));
      img.set(x, y, y < rim ? 0x5A4632FFu : (dark << 24 | dark << 16 | (dark + 8) << 8 | 0xFFu));
    }
  }
  return img;
}

orvbuild::Image SpikedBallPicture(int width, int height) {
  orvbuild::Image img(width, height);
  const double cx = width / 2.0, cy = height / 2.0, reach = std::min(width, height) / 2.0 - 0.5;
  const double body = reach * 0.62;
  constexpr int kSpikes = 8;
  constexpr double kPi = 3.14159265358979323846;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
      if (d <= body) {
        // Lit from the upper left: light iron there, near black at the far rim.
        const double lit = std::clamp(0.55 - (dx + dy) / (2.4 * body) - 0.35 * d / body, 0.0, 1.0);
        uint32_t c = Mix(0x1C1C24FFu, 0x8A8C98FFu, lit);
        if (std::hypot(dx + body * 0.35, dy + body * 0.35) < body * 0.18) c = 0xD8DAE4FFu;  // the glint
        img.set(x, y, c);
        continue;
      }
      if (d > reach) continue;
      // A spike narrows from the body to its point; the corners stay clear.
      const double a = std::atan2(dy, dx), sector = 2 * kPi / kSpikes;
      const double off = std::fabs(std::remainder(a, sector)) * d;
      const double half = (reach - d) / (reach - body) * body * 0.32;
      if (off <= half) img.set(x, y, Mix(0x9A9CA8FFu, 0x4A4C56FFu, (d - body) / (reach - body)));
    }
  return img;
}

orvbuild::Image DoorPicture(int width, int height) {
  orvbuild::Image img(width, height);
  const bool upright = height >= width;
  const int along = upright ? height : width, across = upright ? width : height;
  const int frame = std::max(2, across / 8);
  const int planks = std::max(2, across / 8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // a: along the door's long side, b: across it.
      const int a = upright ? y : x, b = upright ? x : y;
      uint32_t c;
      if (a < frame || a >= along - frame || b < frame || b >= across - frame) {
        c = 0x2A2A30FFu;  // the iron frame
      } else {
        const int inner = across - 2 * frame;
        const int plank = (b - frame) * planks / std::max(1, inner);
        const bool seam = (b - frame) * planks % std::max(1, inner) < planks;
        c = seam ? 0x4A2E16FFu : (plank % 2 ? 0x8A5A2EFFu : 0x7A4E26FFu);
        // Two iron bands across the planks, a quarter in from each end.
        const int band = std::max(2, along / 16);
        for (int at : {along / 4, along - along / 4 - band})
          if (a >= at && a < at + band) c = 0x3C3C44FFu;
      }
      img.set(x, y, c);
    }
  // Rivets where the bands meet the frame.
  const int band = std::max(2, along / 16);
  for (int at : {along / 4, along - along / 4 - band})
    for (int b : {frame, across - frame - 1}) {
      const int x = upright ? b : at + band / 2, y = upright ? at + band / 2 : b;
      if (x >= 0 && x < width && y >= 0 && y < height) img.set(x, y, 0xC8C8D0FFu);
    }
  return img;
}

bool IsEyeLook(const std::string& look) {
  return look == "eye idle" || look == "eye looking" || look == "eye used";
}

orvbuild::Image EyeFrame(const std::string& look, int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, r = std::min(width, height) / 2.0 - 0.5;
  const bool looking = look == "eye looking", used = look == "eye used";
  // The charge: the share of the ring lit, clockwise from the top.
  const double charge = frames > 1 ? double(frame) / (frames - 1) : 1;
  const double pupilY = cy + (looking ? r * 0.25 : 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
      if (d > r) continue;
      uint32_t c = 0x1C1824FFu;  // the disc
      if (d > r - 3) {
        const double turn = std::fmod(std::atan2(dx, -dy) / (2 * M_PI) + 1, 1);
        c = turn < charge ? 0x48D848FFu : 0x404048FFu;
      }
      const double ex = dx / (r * 0.78), ey = dy / (r * 0.45);
      if (ex * ex + ey * ey <= 1) c = 0xF0F0F0FFu;  // the white of the eye
      if (std::hypot(x - cx, y - pupilY) <= r * 0.3) c = used ? 0xE83030FFu : 0x202028FFu;
      img.set(x, y, c);
    }
  return img;
}

orvbuild::Image HandlePicture(int width, int height) {
  orvbuild::Image img(width, height);
  constexpr uint32_t kDark = 0x303038FFu, kMetal = 0x9098A8FFu, kLight = 0xD8DCE8FFu;
  const int cx = width / 2, wheel = std::max(2, std::min(width, height) / 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The pulley: a disc with a dark rim at the top middle, on the line.
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - wheel);
      if (d <= wheel) img.set(x, y, d > wheel - 1.5 ? kDark : kMetal);
      // The two straps down to the grip, and the grip across the bottom.
      const bool strap = (x == cx - wheel || x == cx + wheel - 1) && y > wheel && y < height - 3;
      const bool grip = y >= height - 3 && x >= 1 && x < width - 1;
      if (strap) img.set(x, y, kDark);
      if (grip) img.set(x, y, y == height - 3 ? kLight : y == height - 1 ? kDark : kMetal);
    }
  return img;
}

orvbuild::Image CrusherWallPicture(int width, int height) {
  orvbuild::Image img(width, height);
  constexpr uint32_t kPlate = 0x4A4458FFu, kPlateLight = 0x6A6280FFu, kPlateDark = 0x35313FFFu, kSeam = 0x1E1B26FFu;
  constexpr uint32_t kHazard = 0xF0C020FFu, kHazardDark = 0x1C1814FFu, kRim = 0x14121AFFu;
  // Plates in courses of kCourse rows, half a plate apart from one course to the next.
  constexpr int kCourse = 6, kPlateWidth = 16;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int fromRight = width - 1 - x, fromBottom = height - 1 - y;
      uint32_t c;
      if (fromRight == 0 || fromBottom == 0) {
        // The face: yellow and black in turn, two texels along the right edge,
        // one along the bottom (the wall above is stretched twice as wide).
        c = (fromRight == 0 ? y / 2 : x) % 2 ? kHazardDark : kHazard;
      } else if (fromRight == 1 || fromBottom == 1) {
        c = kRim;
      } else {
        const int course = y / kCourse, row = y % kCourse;
        const int col = (x + (course % 2) * kPlateWidth / 2) % kPlateWidth;
        c = row == kCourse - 1 ? kSeam : row == 0 ? kPlateLight : row == kCourse - 2 ? kPlateDark : kPlate;
        if (col == 0 && row != kCourse - 1) c = kPlateDark;
      }
      img.set(x, y, c);
    }
  return img;
}

orvbuild::Image SpeedMonitorFrame(bool broken, int width, int height) {
  orvbuild::Image img(width, height);
  constexpr uint32_t kOutline = 0x16161CFFu, kCase = 0xB4B8C4FFu, kCaseLight = 0xE2E6EEFFu, kCaseDark = 0x7C808CFFu;
  constexpr uint32_t kScreen = 0x1F58C0FFu, kScreenDeep = 0x143C8CFFu, kArrow = 0xF8D830FFu, kFoot = 0x3A3A44FFu;
  constexpr uint32_t kLamp = 0xE03030FFu, kHole = 0x0E0E14FFu, kGlass = 0x9CC8F0FFu;
  // Drawn on a 32 x 32 plan, scaled to the frame.
  const double sx = width / 32.0, sy = height / 32.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = (x + 0.5) / sx, v = (y + 0.5) / sy;
      uint32_t c = 0;
      // The foot, widening to the ground.
      if (v >= 27 && u >= 9 - (v - 27) && u <= 23 + (v - 27)) c = v < 28 ? kOutline : kFoot;
      // The set: a case with rounded corners, lit at its top left.
      const double cu = std::clamp(u, 5.0, 27.0), cv = std::clamp(v, 5.0, 24.0);
      const double corner = std::hypot(u - cu, v - cv);
      // Broken, the case ends at a jagged edge across its middle.
      const double top = broken ? 14 + 1.6 * std::sin(u * 1.3) + 1.4 * std::fabs(std::sin(u * 0.9 + 1)) : 2;
      if (corner <= 3 && v >= top) {
        if (corner > 2 || v < top + 1) c = kOutline;
        else if (u < 4 || v < 4) c = kCaseLight;
        else if (u > 28 || v > 25) c = kCaseDark;
        else c = kCase;
        if (u >= 6 && u < 26 && v >= 6 && v < 21) {
          if (broken) {
            // Glass left in the screen's corners.
            const bool glass = (u < 8.5 && v < 19 - 2 * (u - 6)) || (u >= 23.5 && v < 19 - 2 * (26 - u));
            c = glass ? kGlass : kHole;
          } else {
            c = u < 7 || v < 7 || u >= 25 || v >= 20 ? kScreenDeep : kScreen;
            // Two arrows pointing ahead: ">>".
            for (double tip : {16.0, 23.5}) {
              const double back = tip - std::fabs(v - 13.5);
              if (std::fabs(v - 13.5) <= 4.5 && u <= back && u >= back - 2.5) c = kArrow;
            }
          }
        }
        if (u >= 23 && u < 26 && v >= 22 && v < 24.5) c = kLamp;
      }
      img.set(x, y, c);
    }
  if (broken) {
    // A wisp of smoke rising from the hole.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const double u = (x + 0.5) / sx, v = (y + 0.5) / sy;
        if (img.alpha(x, y) != 0) continue;
        // Puffs growing fainter as they rise.
        const double puffs[][4] = {{15, 11, 3.2, 150}, {18, 6.5, 2.6, 110}, {16, 2.5, 2, 70}};
        for (const auto& p : puffs)
          if (std::hypot(u - p[0], v - p[1]) < p[2]) {
            img.set(x, y, 0x70707800u | uint32_t(p[3]));
            break;
          }
      }
    // Shards thrown to the ground on both sides of the foot.
    const int pieces[][3] = {{2, 30, 0}, {4, 29, 1}, {27, 30, 1}, {29, 29, 0}, {6, 31, 0}, {25, 31, 0}};
    for (const auto& p : pieces) {
      const int px = int(p[0] * sx), py = int(p[1] * sy);
      img.fill(px, py, px + std::max(1, int(2 * sx)), py + std::max(1, int(sy)), p[2] ? kGlass : kCaseDark);
    }
  }
  return img;
}

}  // namespace orvgame
