#include "game/catalogue/hud_survivors.h"

#include <algorithm>
#include <cmath>

#include "game/catalogue/catalogue.h"
#include "game/catalogue/figures.h"
#include "game/catalogue/tsv.h"

namespace orvgame {

namespace {

constexpr int kSteps = 5;  // health steps a bar shows
constexpr uint32_t kFrame = 0x181420FFu, kLit = 0x48D848FFu, kUnlit = 0x404048FFu, kRedRing = 0xE83030FFu;


// A bar across rows [top, top + 4) with `lit` of its steps lit, in a frame of
// `frame` colour.
void Bar(orvbuild::Image& img, int top, int lit, uint32_t frame, uint32_t on = kLit) {
  img.fill(0, top, img.width, top + 4, frame);
  const int inner = img.width - 2;
  for (int k = 0; k < kSteps; ++k) {
    const int x0 = 1 + inner * k / kSteps, x1 = 1 + inner * (k + 1) / kSteps - (k + 1 < kSteps ? 1 : 0);
    img.fill(x0, top + 1, x1, top + 3, k < lit ? on : kUnlit);
  }
}

// The head of palette owner `owner`'s standing figure (its ears, spikes or
// quills and face), scaled by whole source pixels into rows [0, rows) of the
// icon, centred, resting on the bar: its colours are the figure's own.
void Head(orvbuild::Image& img, int owner, int rows) {
  const orvbuild::Image figure = FigureFrame(owner, PaletteColours(owner), "stand", 0, 1, 40, 48);
  int top = figure.height, left = figure.width, right = -1;
  for (int y = 0; y < figure.height; ++y)
    for (int x = 0; x < figure.width; ++x)
      if (figure.alpha(x, y) != 0) {
        top = std::min(top, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (right < 0) return;
  // The top 40 % of the figure is its head.
  const int height = std::max(1, (figure.height - top) * 2 / 5), width = right - left + 1;
  const double scale = std::min(double(img.width) / width, double(rows) / height);
  const int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
  const int x0 = (img.width - w) / 2, y0 = rows - h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = figure.at(left + int(x / scale), top + int(y / scale));
      if (p[3] != 0) img.set(x0 + x, y0 + y, uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    }
}

// Grey of the same lightness: a survivor no longer in play.
void Grey(orvbuild::Image& img) {
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.at(x, y);
      if (p[3] == 0) continue;
      const uint32_t v = uint32_t(0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) / 2 + 40;
      img.set(x, y, v << 24 | v << 16 | v << 8 | 0xFFu);
    }
}

// A red cross over the head, corner to corner of its rows [0, rows).
void Cross(orvbuild::Image& img, int rows) {
  const int side = std::min(img.width, rows) - 4, x0 = (img.width - side) / 2, y0 = (rows - side) / 2;
  for (int k = 0; k < side; ++k) {
    img.fill(x0 + k, y0 + k, x0 + k + 2, y0 + k + 1, kRedRing);
    img.fill(x0 + side - 2 - k, y0 + k, x0 + side - k, y0 + k + 1, kRedRing);
  }
}

}  // namespace

bool IsSurvivorIconLook(const std::string& look) { return look.rfind("survivor_icon ", 0) == 0; }

orvbuild::Image SurvivorIconFrame(const std::string& look, int frame, int width, int height,
                                  const std::string& sprite) {
  const std::string kind = look.substr(look.find(' ') + 1);
  const bool health = kind == "health" || kind == "red_ring";
  if (!health && kind != "demonized" && kind != "out")
    throw CatalogueError("sprites.tsv: " + sprite + ": unknown survivor icon \"" + kind + "\"");
  orvbuild::Image img(width, height);
  const int survivor = 1 + (health ? frame / 7 : frame) % 6, bar = height - 4;
  if (kind == "demonized") {
    // The survivor's demon form, its bar all red.
    Head(img, survivor + 20, bar);
    Bar(img, bar, kSteps, kFrame, kRedRing);
    return img;
  }
  Head(img, survivor, bar);
  if (kind == "out") {
    Grey(img);
    Bar(img, bar, 0, kFrame);
    return img;
  }
  const int step = frame % 7;
  // None left after a revival: no second chance, so the head dims and a red
  // cross over it says the survivor is out for good (in the HUD's bar and on
  // the results card of a survivor who died).
  if (step == 6) {
    Grey(img);
    Cross(img, bar);
  }
  Bar(img, bar, std::max(0, kSteps - step), kind == "red_ring" ? kRedRing : kFrame);
  return img;
}

bool IsHealthMarkerLook(const std::string& look) { return look == "health_marker" || look.rfind("health_marker ", 0) == 0; }

orvbuild::Image HealthMarkerFrame(const std::string& look, int frame, int width, int height) {
  orvbuild::Image img(width, height);
  const int top = height / 2 - 2;
  if (frame == 0) {
    // Demonized: a red cross where the bar would be.
    const int side = std::min(width, height) - 2, x0 = (width - side) / 2, y0 = (height - side) / 2;
    for (int k = 0; k < side; ++k) {
      img.fill(x0 + k, y0 + k, x0 + k + 2, y0 + k + 1, kRedRing);
      img.fill(x0 + side - 2 - k, y0 + k, x0 + side - k, y0 + k + 1, kRedRing);
    }
    return img;
  }
  Bar(img, top, std::min(frame, kSteps), look == "health_marker red_ring" ? kRedRing : kFrame);
  return img;
}

orvbuild::Image RevivedBadge(int width, int height) {
  orvbuild::Image img(width, height);
  const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0, r = std::min(width, height) / 2.0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (std::hypot(x - cx, y - cy) <= r) img.set(x, y, kFrame);
  img.fill(int(cx), 1, int(cx) + 2 - width % 2, height - 1, kLit);
  img.fill(1, int(cy), width - 1, int(cy) + 2 - height % 2, kLit);
  return img;
}

orvbuild::Image HeadsFrame(int frame, int width, int height) {
  orvbuild::Image img(width, height);
  Head(img, frame < 6 ? frame + 1 : 40 + (frame - 6) % 4, height);
  return img;
}

orvbuild::Image SignalFrame(int frame, int frames, int width, int height) {
  orvbuild::Image img(width, height);
  img.fill(0, 0, width, height, kRedRing);
  img.fill(1, 1, width - 1, height - 1, kFrame);
  constexpr int kBars = 4;
  const int lit = frames > 1 ? frame * (kBars + 1) / frames : kBars;
  const int gap = 2, bar = (width - 4 - gap * (kBars - 1)) / kBars;
  for (int k = 0; k < kBars; ++k) {
    const int x0 = 2 + k * (bar + gap), top = height - 3 - (height - 6) * (k + 1) / kBars;
    img.fill(x0, top, x0 + bar, height - 3, k < lit ? 0xF0D040FFu : kUnlit);
  }
  return img;
}

}  // namespace orvgame
