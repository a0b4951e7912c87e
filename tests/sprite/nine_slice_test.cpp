// Nine-slice layout: where each cell of a 32 x 32 frame with 8-pixel insets
// lands for target sizes, tile modes, mirroring and cropped page entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gfx/texture_table.h"
#include "runtime/gfx/tile_bound.h"
#include "runtime/sprite/sprite.h"
#include "support/capture_console.h"

namespace {

struct Frame {
  TPageEntry entry{};
  CSprite sprite;
  CNineSliceData nine;

  // A 32 x 32 frame; the page holds (cx, cy, cw, ch) of it.
  explicit Frame(int16_t cx = 0, int16_t cy = 0, int16_t cw = 32, int16_t ch = 32) {
    entry = TPageEntry{0, 0, cw, ch, cx, cy, cw, ch, 32, 32, 0};
    sprite.width = sprite.height = 32;
    sprite.frameCount = 1;
    sprite.frameEntries.assign(1, &entry);
    nine.SetInsets(8, 8, 8, 8);
    nine.enabled = true;
  }
  std::vector<NineSliceQuad> Lay(float w, float h) const {
    std::vector<NineSliceQuad> q;
    EXPECT_TRUE(nine.Layout(&sprite, 0, w, h, &q));
    return q;
  }
};

std::string QuadText(const NineSliceQuad& q) {
  char b[160];
  std::snprintf(b, sizeof b, "[%g,%g-%g,%g <- %g,%g-%g,%g]", q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1);
  return b;
}

std::string QuadText(const std::vector<NineSliceQuad>& qs) {
  std::string s;
  for (const NineSliceQuad& q : qs) s += QuadText(q);
  return s;
}

// The quads whose target starts at (x, y).
std::vector<NineSliceQuad> QuadsAt(const std::vector<NineSliceQuad>& qs, float x, float y) {
  std::vector<NineSliceQuad> out;
  for (const NineSliceQuad& q : qs) {
    if (q.x0 == x && q.y0 == y) out.push_back(q);
  }
  return out;
}

TEST(NineSliceLayout, CellsAtTargetSizes) {
  struct Case {
    float w, h;
    std::string expected;  // every quad in row order
  } cases[] = {
      // Corners keep 8 x 8, the edges and the centre stretch 16 source pixels.
      {100, 50,
       "[0,0-8,8 <- 0,0-8,8][8,0-92,8 <- 8,0-24,8][92,0-100,8 <- 24,0-32,8]"
       "[0,8-8,42 <- 0,8-8,24][8,8-92,42 <- 8,8-24,24][92,8-100,42 <- 24,8-32,24]"
       "[0,42-8,50 <- 0,24-8,32][8,42-92,50 <- 8,24-24,32][92,42-100,50 <- 24,24-32,32]"},
      // 12 wide: the left column whole, the first 4 pixels of the right inset, no centre.
      {12, 8, "[0,0-8,8 <- 0,0-8,8][8,0-12,8 <- 24,0-28,8]"},
      // 6 wide: only the first 6 pixels of the left inset.
      {6, 8, "[0,0-6,8 <- 0,0-6,8]"},
      // The frame's own size draws it 1:1.
      {32, 8, "[0,0-8,8 <- 0,0-8,8][8,0-24,8 <- 8,0-24,8][24,0-32,8 <- 24,0-32,8]"},
      // Nothing at a zero size.
      {0, 0, ""},
  };
  for (const Case& c : cases) {
    Frame f;
    EXPECT_EQ(QuadText(f.Lay(c.w, c.h)), c.expected) << c.w << " x " << c.h;
  }
}

TEST(NineSliceLayout, RepeatedCentreTilesAndCutsTheLastOnes) {
  Frame f;
  f.nine.SetTileMode(NINESLICE_CENTRE, NINESLICE_REPEAT);
  const auto qs = f.Lay(100, 50);
  std::vector<NineSliceQuad> centre;
  std::copy_if(qs.begin(), qs.end(), std::back_inserter(centre),
               [](const NineSliceQuad& q) { return q.x0 >= 8 && q.x1 <= 92 && q.y0 >= 8 && q.y1 <= 42; });
  ASSERT_EQ(centre.size(), 18u);  // 6 columns by 3 rows
  // Whole tiles show the 16 x 16 centre source 1:1.
  EXPECT_EQ(QuadText(QuadsAt(qs, 24, 8)), "[24,8-40,24 <- 8,8-24,24]");
  // The last column is 4 wide, the last row 2 high, their sources cut alike.
  EXPECT_EQ(QuadText(QuadsAt(qs, 88, 40)), "[88,40-92,42 <- 8,8-12,10]");
}

TEST(NineSliceLayout, MirroredSingleAndHiddenCells) {
  Frame mirror;
  mirror.nine.SetTileMode(NINESLICE_CENTRE, NINESLICE_MIRROR);
  const auto m = mirror.Lay(100, 50);
  // Odd columns run their source right to left; even ones do not.
  EXPECT_EQ(QuadText(QuadsAt(m, 8, 8)), "[8,8-24,24 <- 8,8-24,24]");
  EXPECT_EQ(QuadText(QuadsAt(m, 24, 8)), "[24,8-40,24 <- 24,8-8,24]");
  EXPECT_EQ(QuadText(QuadsAt(m, 56, 8)), "[56,8-72,24 <- 24,8-8,24]");
  // Odd rows run bottom to top.
  EXPECT_EQ(QuadText(QuadsAt(m, 8, 24)), "[8,24-24,40 <- 8,24-24,8]");

  Frame single;
  single.nine.SetTileMode(NINESLICE_TOP, NINESLICE_SINGLE);
  const auto s = single.Lay(100, 50);
  // One 16 x 8 tile at the edge's left end; the rest of the edge is empty.
  EXPECT_EQ(QuadText(QuadsAt(s, 8, 0)), "[8,0-24,8 <- 8,0-24,8]");
  EXPECT_TRUE(QuadsAt(s, 24, 0).empty());
  EXPECT_EQ(s.size(), 9u);

  Frame unknown;  // an unknown mode draws like single
  unknown.nine.SetTileMode(NINESLICE_TOP, 7);
  EXPECT_EQ(QuadText(unknown.Lay(100, 50)), QuadText(s));

  Frame hidden;
  hidden.nine.SetTileMode(NINESLICE_LEFT, NINESLICE_HIDE);
  const auto h = hidden.Lay(100, 50);
  EXPECT_TRUE(QuadsAt(h, 0, 8).empty());
  EXPECT_EQ(h.size(), 8u);  // corners and the centre stay
}

TEST(NineSliceLayout, NegativeSizeMirrorsAroundTheStart) {
  Frame f;
  const auto plain = f.Lay(100, 50), mirrored = f.Lay(-100, 50);
  ASSERT_EQ(plain.size(), mirrored.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(mirrored[i].x0, -plain[i].x0);
    EXPECT_EQ(mirrored[i].x1, -plain[i].x1);
    EXPECT_EQ(mirrored[i].u0, plain[i].u0);
    EXPECT_EQ(mirrored[i].y0, plain[i].y0);
  }
}

TEST(NineSliceLayout, CroppedEntryDrawsOnlyTheVisibleParts) {
  // The page holds x 4..28, y 0..32 of the frame: the left corner loses its
  // first 4 pixels, the stretched top edge keeps its full source, the right
  // corner its first 4 pixels.
  Frame f(4, 0, 24, 32);
  const auto qs = f.Lay(100, 50);
  EXPECT_EQ(QuadText(QuadsAt(qs, 4, 0)), "[4,0-8,8 <- 4,0-8,8]");
  EXPECT_EQ(QuadText(QuadsAt(qs, 8, 0)), "[8,0-92,8 <- 8,0-24,8]");
  EXPECT_EQ(QuadText(QuadsAt(qs, 92, 0)), "[92,0-96,8 <- 24,0-28,8]");
  // A crop that starts inside the centre moves the centre's start in proportion.
  Frame g(12, 0, 20, 32);
  const auto gs = g.Lay(100, 50);
  // 4 of the 16 centre pixels are gone: 84 * 4 / 16 = 21 target pixels.
  EXPECT_EQ(QuadText(QuadsAt(gs, 29, 0)), "[29,0-92,8 <- 12,0-24,8]");
  EXPECT_TRUE(QuadsAt(gs, 0, 0).empty());
}

TEST(NineSliceLayout, InsetsOutsideTheFrameReadNothingOutsideIt) {
  struct Case {
    int l, t, r, b;
    float w, h;
  } cases[] = {{40, 8, 40, 8, 100, 50}, {-5, -5, 8, 8, 64, 64}, {16, 16, 16, 16, 100, 100}, {8, 8, 8, 8, 1e9f, 3}};
  for (const Case& c : cases) {
    Frame f;
    f.nine.SetInsets(c.l, c.t, c.r, c.b);
    for (int32_t mode : {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR}) {
      for (int32_t slot = 0; slot < 5; ++slot) f.nine.SetTileMode(slot, mode);
      for (const NineSliceQuad& q : f.Lay(c.w, c.h)) {
        for (float u : {q.u0, q.u1, q.v0, q.v1}) {
          EXPECT_GE(u, 0) << QuadText(q);
          EXPECT_LE(u, 32) << QuadText(q);
        }
        EXPECT_TRUE(std::isfinite(q.x0) && std::isfinite(q.x1)) << QuadText(q);
      }
    }
  }
}

// Insets are any 32-bit numbers a script sets: near the limits their sums and
// differences with the sprite's size pass every 32-bit integer, and the
// layout, the instance box and the mask lookup still give places that follow
// from the insets, never a wrapped one.
TEST(NineSliceLayout, InsetsNearTheIntegerLimitsStayInsideTheDrawnSize) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  const struct {
    int32_t lo, hi;
  } insets[] = {{kMax, kMax}, {kMin, kMin}, {kMax, kMin}, {kMin, kMax}, {8, kMin}, {kMin, 8}, {kMax, 8}};
  for (const auto& i : insets) {
    SCOPED_TRACE(std::to_string(i.lo) + " " + std::to_string(i.hi));
    Frame f;
    f.nine.SetInsets(i.lo, i.lo, i.hi, i.hi);
    for (int32_t mode : {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR}) {
      for (int32_t slot = 0; slot < 5; ++slot) f.nine.SetTileMode(slot, mode);
      for (const NineSliceQuad& q : f.Lay(100, 50)) {
        for (float u : {q.u0, q.u1, q.v0, q.v1}) {
          EXPECT_GE(u, 0) << QuadText(q);
          EXPECT_LE(u, 32) << QuadText(q);
        }
        EXPECT_TRUE(q.x0 >= 0 && q.x1 <= 100 && q.y0 >= 0 && q.y1 <= 50) << QuadText(q);
      }
    }
    // The sprite's own settings: its box drawn at twice its size, and a mask
    // pixel looked up through the slices.
    CSprite s;
    s.width = s.height = 32;
    s.frameCount = 1;
    s.bboxLeft = s.bboxTop = 0;
    s.bboxRight = s.bboxBottom = 31;
    auto* nine = new CNineSliceData();
    nine->SetInsets(i.lo, i.lo, i.hi, i.hi);
    nine->enabled = true;
    s.SetNineSlice(nine);
    float box[4];
    s.GetScaledBBox(2, 2, box);
    // Clamped to the drawn size (a negative inset may move an edge out the
    // other way, as far as the inset says, but not wrap round).
    for (float edge : box) {
      EXPECT_TRUE(std::isfinite(edge)) << edge;
      EXPECT_LE(edge, 64);
      EXPECT_GE(edge, -4294967296.0f);
    }
    EXPECT_LE(box[0], box[2]);
    EXPECT_LE(box[1], box[3]);
    const std::vector<uint8_t> solid(4 * 32, 0xFF);
    for (int32_t mode : {NINESLICE_STRETCH, NINESLICE_REPEAT, NINESLICE_MIRROR}) {
      nine->SetTileMode(NINESLICE_CENTRE, mode);
      for (float at : {0.5f, 31.5f, 63.5f}) s.TestMaskPixel(solid.data(), true, at, at, 2, 2);
    }
    s.SetNineSlice(nullptr);
  }
}

// A one-pixel repeated centre makes a quad per target pixel: a target larger
// than the one drawn into would ask for more quads than it can show (billions
// at 100000 x 100000), which the layout refuses, saying so, before making any.
TEST(NineSliceLayout, TiledLayoutsAreBoundedByWhatTheTargetCanShow) {
  Frame f;
  f.nine.SetInsets(15, 15, 16, 16);  // a centre of one source pixel
  f.nine.SetTileMode(NINESLICE_CENTRE, NINESLICE_REPEAT);
  const double most = GR_MostTilesForTarget();
  const auto centreSide = [](double quads) { return float(std::floor(std::sqrt(quads))) + 31; };
  const struct {
    const char* what;
    float side;
    bool laid;
  } cases[] = {
      {"half the bound", centreSide(most / 2), true},
      {"twice the bound", centreSide(most * 2), false},
      {"100000 x 100000", 100000, false},
  };
  for (const auto& c : cases) {
    CaptureConsole console;
    std::vector<NineSliceQuad> q;
    EXPECT_EQ(f.nine.Layout(&f.sprite, 0, c.side, c.side, &q), c.laid) << c.what;
    const double centre = double(std::min(c.side, 65536.0f) - 31);
    EXPECT_EQ(double(q.size()), c.laid ? centre * centre + 8 : 0) << c.what;
    EXPECT_EQ(console.text.find("Nine-slice drawing refused: ") != std::string::npos, !c.laid) << c.what << console.text;
  }
}

TEST(NineSliceLayout, NoLayoutWithoutAFrame) {
  Frame f;
  std::vector<NineSliceQuad> q;
  f.sprite.frameEntries[0] = nullptr;
  EXPECT_FALSE(f.nine.Layout(&f.sprite, 0, 10, 10, &q));
  f.sprite.kind = SPRITE_KIND_SVG;
  EXPECT_FALSE(f.nine.Layout(&f.sprite, 0, 10, 10, &q));
  EXPECT_FALSE(f.nine.Layout(nullptr, 0, 10, 10, &q));
  EXPECT_TRUE(q.empty());
}

}  // namespace
