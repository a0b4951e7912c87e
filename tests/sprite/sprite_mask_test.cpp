// Collision masks: the masks each shape builds, and the mask tests of a placed
// frame against points, rectangles, ellipses, segments and another frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/sprite/sprite.h"

namespace {

constexpr int kSize = 10;

// An "L": the left column and the bottom row are solid; pixel (5, 5) is half
// transparent (below a tolerance of 0x80).
std::vector<uint32_t> LPixels() {
  std::vector<uint32_t> px(kSize * kSize, 0);
  for (int i = 0; i < kSize; ++i) {
    px[size_t(i * kSize)] = 0xFF00FF00u;
    px[size_t((kSize - 1) * kSize + i)] = 0xFF00FF00u;
  }
  px[5 + 5 * kSize] = 0x40FFFFFFu;
  return px;
}

// A 10 x 10 one-frame sprite whose whole frame is its box, with a mask of that kind.
std::unique_ptr<CSprite> MaskSprite(int32_t maskKind, int originX = 0, int originY = 0) {
  auto s = std::make_unique<CSprite>();
  s->width = s->height = kSize;
  s->bboxRight = s->bboxBottom = kSize - 1;
  s->originX = originX;
  s->originY = originY;
  s->frameCount = 1;
  if (maskKind != MASK_KIND_RECTANGLE) {
    const std::vector<uint32_t> px = LPixels();
    s->ownedMasks.resize(1);
    s->BuildShapeMask(nullptr, &s->ownedMasks[0], px.data(), px.size(), maskKind, 0x80000000u);
  }
  return s;
}

// Where a sprite lies at (x, y) with scale and angle, its box as the instance
// side computes it for an unrotated, unscaled placement.
MaskPlace MaskPlaceAt(const CSprite& s, float x, float y, float scale = 1, float angle = 0) {
  const float l = x + (s.bboxLeft - float(s.originX)) * scale, t = y + (s.bboxTop - float(s.originY)) * scale;
  const float r = l + (s.bboxRight - s.bboxLeft + 1) * scale, b = t + (s.bboxBottom - s.bboxTop + 1) * scale;
  if (angle != 0) return MaskPlace{x, y, scale, scale, angle, {x - 20, y - 20, x + 20, y + 20}};
  return MaskPlace{x, y, scale, scale, angle, {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}};
}

std::string Bits(const CSprite& s) {
  std::string out;
  const uint8_t* m = s.GetMaskData(0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) out += s.TestMaskPixel(m, false, float(x), float(y)) ? '#' : '.';
    out += '\n';
  }
  return out;
}

TEST(SpriteMask, ShapesBuildTheirMasks) {
  EXPECT_EQ(Bits(*MaskSprite(MASK_KIND_PRECISE)),
            "#.........\n#.........\n#.........\n#.........\n#.........\n"
            "#.........\n#.........\n#.........\n#.........\n##########\n");
  // Centre 4.5, radii 5: the corners stay clear, the middle of each edge is set.
  EXPECT_EQ(Bits(*MaskSprite(MASK_KIND_ELLIPSE)),
            "...####...\n.########.\n.########.\n##########\n##########\n"
            "##########\n##########\n.########.\n.########.\n...####...\n");
  EXPECT_EQ(Bits(*MaskSprite(MASK_KIND_DIAMOND)),
            "..........\n....##....\n...####...\n..######..\n.########.\n"
            ".########.\n..######..\n...####...\n....##....\n..........\n");
  // No mask at all: every pixel of the box is solid.
  EXPECT_EQ(Bits(*MaskSprite(MASK_KIND_RECTANGLE)), std::string(kSize, '#').append("\n").append([] {
    std::string rest;
    for (int i = 1; i < kSize; ++i) rest += std::string(kSize, '#') + "\n";
    return rest;
  }()));
}

TEST(SpriteMask, RowLayoutAndFrameSelection) {
  // A 10 x 3 box: two bytes a row; pixel (left + 9, top) is bit 6 of byte 1.
  CSprite s;
  s.width = 20;
  s.height = 10;
  s.bboxLeft = 5;
  s.bboxRight = 14;
  s.bboxTop = 2;
  s.bboxBottom = 4;
  EXPECT_EQ(s.MaskRowBytes(), 2u);
  EXPECT_EQ(s.MaskRows(), 3u);
  const uint8_t mask[6] = {0, 0x40, 0, 0, 0, 0};
  EXPECT_TRUE(s.TestMaskPixel(mask, false, 14, 2));
  EXPECT_FALSE(s.TestMaskPixel(mask, false, 13, 2));
  // Floored, x = right + 0.99 still reads the last column; right + 1 is outside.
  EXPECT_TRUE(s.TestMaskPixel(mask, true, 14.99f, 2));
  EXPECT_FALSE(s.TestMaskPixel(mask, true, 15, 2));

  // Four owned masks, separate: frame -1 picks the last; combined: always the first.
  for (uint8_t k = 1; k <= 4; ++k) s.ownedMasks.emplace_back(6, k);
  EXPECT_EQ(*s.GetMaskData(-1), 4);
  EXPECT_EQ(*s.GetMaskData(5), 2);
  s.separateMasks = false;
  EXPECT_EQ(*s.GetMaskData(3), 1);
  // A mask shorter than the box it is read over is not read at all.
  s.ownedMasks[0].resize(5);
  EXPECT_EQ(s.GetMaskData(3), nullptr);
}

struct Case {
  const char* what;
  int32_t maskKind;
  char query;  // p point, P inclusive point, r rectangle, R inclusive rectangle, e ellipse, l line, L inclusive line
  float angle;
  float x1, y1, x2, y2;  // room coordinates; the sprite lies at (100, 100)
  bool hit;
};

TEST(SpriteMask, PlacedFrameTests) {
  const Case cases[] = {
      // Points: pixel centres of the L's frame pixels.
      {"L column", MASK_KIND_PRECISE, 'p', 0, 100.5f, 104.5f, 0, 0, true},
      {"L inside gap", MASK_KIND_PRECISE, 'p', 0, 104.5f, 104.5f, 0, 0, false},
      {"L below tolerance", MASK_KIND_PRECISE, 'p', 0, 105.5f, 105.5f, 0, 0, false},
      {"L last column, far edge", MASK_KIND_PRECISE, 'p', 0, 109.99f, 109.5f, 0, 0, true},
      {"L past the box", MASK_KIND_PRECISE, 'p', 0, 110.0f, 109.5f, 0, 0, false},
      {"L left of the box", MASK_KIND_PRECISE, 'p', 0, 99.5f, 104.5f, 0, 0, false},
      {"ellipse corner", MASK_KIND_ELLIPSE, 'p', 0, 100.5f, 100.5f, 0, 0, false},
      {"ellipse edge middle", MASK_KIND_ELLIPSE, 'p', 0, 100.5f, 104.5f, 0, 0, true},
      {"ellipse inner corner", MASK_KIND_ELLIPSE, 'p', 0, 101.5f, 101.5f, 0, 0, true},
      {"diamond edge middle", MASK_KIND_DIAMOND, 'p', 0, 100.5f, 104.5f, 0, 0, false},
      {"diamond one in", MASK_KIND_DIAMOND, 'p', 0, 101.5f, 104.5f, 0, 0, true},
      {"rectangle corner", MASK_KIND_RECTANGLE, 'p', 0, 100.0f, 100.0f, 0, 0, true},
      // Rotated by 90 degrees: frame (u, v) shows at room (100 + v, 100 - u).
      {"rotated L column", MASK_KIND_PRECISE, 'p', 90, 105.5f, 99.5f, 0, 0, true},
      {"rotated L gap", MASK_KIND_PRECISE, 'p', 90, 105.5f, 95.5f, 0, 0, false},
      {"rotated L bottom row", MASK_KIND_PRECISE, 'p', 90, 109.5f, 95.5f, 0, 0, true},
      {"rotated unrotated spot", MASK_KIND_PRECISE, 'p', 90, 100.5f, 104.5f, 0, 0, false},
      // Inclusive points sample the whole pixel's centre.
      {"whole-pixel L column", MASK_KIND_PRECISE, 'P', 0, 100, 104, 0, 0, true},
      {"whole-pixel gap", MASK_KIND_PRECISE, 'P', 0, 104, 104, 0, 0, false},
      // Rectangles.
      {"rect in the gap", MASK_KIND_PRECISE, 'r', 0, 102, 102, 107, 107, false},
      {"rect reaching the column", MASK_KIND_PRECISE, 'r', 0, 100.2f, 102, 107, 107, true},
      {"rect touching bottom row", MASK_KIND_PRECISE, 'r', 0, 102, 102, 107, 109.6f, true},
      {"rect ellipse corner only", MASK_KIND_ELLIPSE, 'r', 0, 90, 90, 101, 101, false},
      {"rect ellipse inner corner", MASK_KIND_ELLIPSE, 'r', 0, 90, 90, 101.6f, 101.6f, true},
      {"whole rect in the gap", MASK_KIND_PRECISE, 'R', 0, 102, 102, 107, 107, false},
      {"whole rect on the column", MASK_KIND_PRECISE, 'R', 0, 100, 102, 101, 103, true},
      // Ellipses given by their box: corners of the box do not count.
      {"ellipse over the corner", MASK_KIND_PRECISE, 'e', 0, 98, 106, 106, 114, true},
      {"ellipse box corner only", MASK_KIND_PRECISE, 'e', 0, 92, 92, 101, 101, false},
      // Segments.
      {"line through the gap", MASK_KIND_PRECISE, 'l', 0, 102, 102, 108, 107, false},
      {"line crossing the column", MASK_KIND_PRECISE, 'l', 0, 95, 103, 106, 104, true},
      {"line down to the bottom row", MASK_KIND_PRECISE, 'l', 0, 105, 101, 105, 109.5f, true},
      {"whole line right to left", MASK_KIND_PRECISE, 'L', 0, 106, 103, 95, 104, true},
      {"whole line left to right", MASK_KIND_PRECISE, 'L', 0, 95, 104, 106, 103, true},
      {"whole line in the gap", MASK_KIND_PRECISE, 'L', 0, 102, 102, 108, 107, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = MaskSprite(c.maskKind);
    const MaskPlace at = MaskPlaceAt(*s, 100, 100, 1, c.angle);
    bool hit = false;
    switch (c.query) {
      case 'p': hit = s->CollidePoint(0, at, c.x1, c.y1); break;
      case 'P': hit = s->CollidePointInclusive(0, at, c.x1, c.y1); break;
      case 'r': hit = s->CollideRectangle(0, at, c.x1, c.y1, c.x2, c.y2); break;
      case 'R': hit = s->CollideRectangleInclusive(0, at, c.x1, c.y1, c.x2, c.y2); break;
      case 'e': hit = s->CollideEllipse(0, at, c.x1, c.y1, c.x2, c.y2); break;
      case 'l': hit = s->CollideLine(0, at, c.x1, c.y1, c.x2, c.y2); break;
      case 'L': hit = s->CollideLineInclusive(0, at, c.x1, c.y1, c.x2, c.y2); break;
    }
    EXPECT_EQ(hit, c.hit);
  }
}

// A point, and a segment of no length, meet the frame placed at the whole
// pixel its instance's position lies in: the L at x 100.75 shows its column on
// room column 100.
TEST(SpriteMask, PointsMeetTheFrameAtTheTruncatedPosition) {
  const auto l = MaskSprite(MASK_KIND_PRECISE);
  const MaskPlace at = MaskPlaceAt(*l, 100.75f, 100.25f);
  EXPECT_TRUE(l->CollidePoint(0, at, 100.5f, 104.5f));
  EXPECT_TRUE(l->CollideLine(0, at, 100.5f, 104.5f, 100.5f, 104.5f));
  EXPECT_FALSE(l->CollidePoint(0, at, 101.5f, 104.5f));
  EXPECT_FALSE(l->CollideLine(0, at, 101.5f, 104.5f, 101.5f, 104.5f));
}

// A whole-pixel segment is sampled in the pixel its other coordinate falls in,
// whichever axis it steps along: a line and its mirror image over the diagonal
// meet a mask and its mirror image alike.
TEST(SpriteMask, WholeLinesSampleTheSameAlongEitherAxis) {
  auto edge = [](bool column) {
    auto s = std::make_unique<CSprite>();
    s->width = s->height = kSize;
    s->bboxRight = s->bboxBottom = kSize - 1;
    s->frameCount = 1;
    std::vector<uint32_t> px(kSize * kSize, 0);
    for (int i = 0; i < kSize; ++i) px[size_t(column ? i * kSize : i)] = 0xFF000000u;
    s->ownedMasks.resize(1);
    s->BuildShapeMask(nullptr, &s->ownedMasks[0], px.data(), px.size(), MASK_KIND_PRECISE, 0);
    return s;
  };
  const auto left = edge(true), top = edge(false);
  // Within the box the other coordinate runs from 100.95 down to 100.55: the
  // first column (or row) after the first step.
  EXPECT_TRUE(left->CollideLineInclusive(0, MaskPlaceAt(*left, 100, 100), 101, 100, 100, 120));
  EXPECT_TRUE(top->CollideLineInclusive(0, MaskPlaceAt(*top, 100, 100), 100, 101, 120, 100));
  // One pixel further out they miss alike.
  EXPECT_FALSE(left->CollideLineInclusive(0, MaskPlaceAt(*left, 100, 100), 102, 100, 101, 120));
  EXPECT_FALSE(top->CollideLineInclusive(0, MaskPlaceAt(*top, 100, 100), 100, 102, 120, 101));
}

TEST(SpriteMask, FrameAgainstFrame) {
  const auto l = MaskSprite(MASK_KIND_PRECISE);
  const auto ellipse = MaskSprite(MASK_KIND_ELLIPSE);
  const struct {
    const char* what;
    float bx, by;  // where the ellipse sprite lies; the L lies at (100, 100)
    bool hit;
  } cases[] = {
      {"ellipse inside the L's gap", 102, 99, false},  // boxes overlap, masks do not
      {"ellipse over the column", 96, 100, true},
      {"ellipse's clear corner on the L's corner", 109, 109, false},
      {"ellipse's edge on the bottom row", 103, 107, true},
      {"apart", 120, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MaskPlace a = MaskPlaceAt(*l, 100, 100), b = MaskPlaceAt(*ellipse, c.bx, c.by);
    EXPECT_EQ(l->CollideSprite(0, a, ellipse.get(), 0, b), c.hit);
    EXPECT_EQ(ellipse->CollideSprite(0, b, l.get(), 0, a), c.hit);
    // Whole-pixel form: boxes include their far edge, so shrink them by one.
    MaskPlace ia = a, ib = b;
    ia.box[2] -= 1, ia.box[3] -= 1, ib.box[2] -= 1, ib.box[3] -= 1;
    EXPECT_EQ(l->CollideSpriteInclusive(0, ia, ellipse.get(), 0, ib), c.hit);
  }
  // A zero scale never collides; a sprite without frames never collides.
  MaskPlace flat = MaskPlaceAt(*l, 100, 100);
  flat.xscale = 0;
  EXPECT_FALSE(l->CollideSprite(0, flat, ellipse.get(), 0, MaskPlaceAt(*ellipse, 96, 100)));
  CSprite empty;
  EXPECT_FALSE(empty.CollidePoint(0, MaskPlaceAt(empty, 0, 0), 0.5f, 0.5f));
}

TEST(SpriteMask, ScaledAndMirroredFrames) {
  const auto l = MaskSprite(MASK_KIND_PRECISE, 5, 5);
  // Scale 2 around the origin (5, 5): frame column 0 covers room 90..92.
  MaskPlace at = MaskPlaceAt(*l, 100, 100, 2);
  EXPECT_TRUE(l->CollidePoint(0, at, 91.5f, 100));
  EXPECT_FALSE(l->CollidePoint(0, at, 92.5f, 100));
  // Mirrored: frame column 0 now lies right of the origin, room 104..105.
  at = MaskPlaceAt(*l, 100, 100, -1);
  at.yscale = 1;
  at.box[1] = 95, at.box[3] = 105;
  EXPECT_TRUE(l->CollidePoint(0, at, 104.5f, 100.5f));
  EXPECT_FALSE(l->CollidePoint(0, at, 95.5f, 100.5f));
}


// A sprite of `frames` frames whose box is (left, top)-(right, bottom) inside a
// width x height frame; frame f's pixel (x, y) is solid when (x * 7 + y * 3 + f)
// % 5 < 2, a scatter with no long runs, so a wrong column or row shows.
std::unique_ptr<CSprite> ScatterSprite(int w, int h, float left, float top, float right, float bottom, int originX,
                                       int originY, int frames) {
  auto s = std::make_unique<CSprite>();
  s->width = w, s->height = h;
  s->bboxLeft = left, s->bboxTop = top, s->bboxRight = right, s->bboxBottom = bottom;
  s->originX = originX, s->originY = originY;
  s->frameCount = frames;
  s->ownedMasks.resize(size_t(frames));
  for (int f = 0; f < frames; ++f) {
    std::vector<uint32_t> px(size_t(w * h), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = (x * 7 + y * 3 + f) % 5 < 2 ? 0xFF000000u : 0;
    }
    s->BuildShapeMask(nullptr, &s->ownedMasks[size_t(f)], px.data(), px.size(), MASK_KIND_PRECISE, 0);
  }
  return s;
}

// Box of a placement at (x, y), scale 1, as the instance side computes it.
MaskPlace PlainAt(const CSprite& s, float x, float y, bool whole) {
  const float l = x + s.bboxLeft - float(s.originX), t = y + s.bboxTop - float(s.originY);
  const float r = l + s.bboxRight - s.bboxLeft + (whole ? 0 : 1), b = t + s.bboxBottom - s.bboxTop + (whole ? 0 : 1);
  return MaskPlace{x, y, 1, 1, 0, {l, t, r, b}};
}

// The word-wise rows of unscaled, unrotated pairs give what the per-pixel path
// gives, over offsets that put every edge of one box on the other, frames,
// boxes inside the frame, an origin, rows wider than one word, fractional and
// far-off positions and a maskless (whole box) side.
TEST(SpriteMask, WordRowsMatchThePixelPath) {
  std::vector<std::unique_ptr<CSprite>> sprites;
  sprites.push_back(MaskSprite(MASK_KIND_PRECISE));
  sprites.push_back(MaskSprite(MASK_KIND_ELLIPSE, 4, 6));
  sprites.push_back(MaskSprite(MASK_KIND_RECTANGLE));
  sprites.push_back(ScatterSprite(24, 20, 3, 2, 20, 17, 5, 9, 3));     // box inside the frame, three frames
  sprites.push_back(ScatterSprite(150, 6, 0, 0, 149, 5, 75, 3, 2));    // rows of three words
  sprites.push_back(ScatterSprite(70, 70, 1, 0, 64, 66, 0, 0, 1));     // one column past a word
  const float fractions[] = {0, 0.5f, 0.3f};
  const float bases[] = {100, 4093.5f, 40000.125f};
  int hits = 0, misses = 0;
  auto check = [&](const CSprite& a, int fa, const CSprite& b, int fb, float ax, float ay, float bx, float by) {
    for (const bool whole : {false, true}) {
      const MaskPlace pa = PlainAt(a, ax, ay, whole), pb = PlainAt(b, bx, by, whole);
      g_SpriteMaskWordPath = false;
      const bool expected = whole ? a.CollideSpriteInclusive(fa, pa, &b, fb, pb) : a.CollideSprite(fa, pa, &b, fb, pb);
      g_SpriteMaskWordPath = true;
      const bool got = whole ? a.CollideSpriteInclusive(fa, pa, &b, fb, pb) : a.CollideSprite(fa, pa, &b, fb, pb);
      if (got != expected) {
        ADD_FAILURE() << "whole " << whole << " a " << ax << "," << ay << " frame " << fa << " b " << bx << "," << by
                      << " frame " << fb << ": word path " << got << ", pixel path " << expected;
      }
      (expected ? hits : misses) += 1;
    }
  };
  for (size_t i = 0; i < sprites.size(); ++i) {
    for (size_t k = 0; k < sprites.size(); ++k) {
      const CSprite& a = *sprites[i];
      const CSprite& b = *sprites[k];
      const int reachX = a.width + b.width, reachY = a.height + b.height;
      for (float base : bases) {
        for (float fraction : fractions) {
          const float ax = base + fraction, ay = base - fraction;
          for (int dy = -reachY; dy <= reachY; dy += (reachY > 40 ? 7 : 1)) {
            for (int dx = -reachX; dx <= reachX; dx += (reachX > 40 ? 5 : 1)) {
              check(a, dx & 3, b, dy & 3, ax, ay, base + float(dx), base + float(dy) + fraction);
            }
          }
        }
      }
    }
  }
  EXPECT_GT(hits, 1000);
  EXPECT_GT(misses, 1000);
}
}  // namespace

// ---- Nine-slice sprites ----

// A 10 x 10 sprite with 2-pixel insets whose mask is solid only in frame
// column 2 (the centre's first column), every mode of its cells `mode`.
std::unique_ptr<CSprite> StripeNineSlice(int32_t centreMode) {
  auto s = MaskSprite(MASK_KIND_RECTANGLE);
  std::vector<uint32_t> px(kSize * kSize, 0);
  for (int y = 0; y < kSize; ++y) px[size_t(2 + y * kSize)] = 0xFF000000u;
  s->ownedMasks.resize(1);
  s->BuildShapeMask(nullptr, &s->ownedMasks[0], px.data(), px.size(), MASK_KIND_PRECISE, 0);
  auto* n = new CNineSliceData;
  s->SetNineSlice(n);
  n->SetInsets(2, 2, 2, 2);
  n->SetTileMode(NINESLICE_CENTRE, centreMode);
  n->enabled = true;
  return s;
}

// The first display row of the centre (below the 2-pixel top inset) of a sprite
// drawn `scale` times its size, '#' where the mask test is solid (display
// pixel centres).
std::string DisplayRow(const CSprite& s, float scale) {
  std::string out;
  const int shown = int(float(kSize) * scale);
  for (int d = 0; d < shown; ++d) {
    out += s.TestMaskPixel(s.GetMaskData(0), false, (float(d) + 0.5f) / scale, 2.5f / scale, scale, scale)
               ? '#'
               : '.';
  }
  return out;
}

TEST(SpriteMask, NineSliceMasksFollowTheDrawnCells) {
  struct Case {
    int32_t mode;
    float scale;
    const char* row;
  };
  const Case cases[] = {
      // Drawn twice as large: the 6-pixel centre spans 16 display pixels.
      {NINESLICE_STRETCH, 2, "..###..............."},
      {NINESLICE_REPEAT, 2, "..#.....#.....#....."},
      {NINESLICE_MIRROR, 2, "..#..........##....."},  // the second tile is flipped
      {NINESLICE_SINGLE, 2, "..#................."},
      {7, 2, "..#................."},  // unknown modes act as single
      {NINESLICE_HIDE, 2, "...................."},
      // Drawn at its own size every visible mode is the plain mask.
      {NINESLICE_REPEAT, 1, "..#......."},
      {NINESLICE_SINGLE, 1, "..#......."},
      {NINESLICE_HIDE, 1, ".........."},
      // Three times as large: one tile, then nothing to the centre's end.
      {NINESLICE_SINGLE, 3, "..#..........................."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayRow(*StripeNineSlice(c.mode), c.scale), c.row) << "mode " << c.mode << " scale " << c.scale;
  }
  // Switched off, the sprite scales its mask as a whole.
  auto off = StripeNineSlice(NINESLICE_REPEAT);
  off->nineSlice->enabled = false;
  EXPECT_EQ(DisplayRow(*off, 2), "....##..............");
}

TEST(SpriteMask, AHiddenCentreNeverCollidesEvenUnscaled) {
  // A solid 10 x 10 nine-slice sprite and a 2 x 2 block over its centre only.
  auto nine = StripeNineSlice(NINESLICE_HIDE);
  const std::vector<uint32_t> solid(kSize * kSize, 0xFF000000u);
  nine->BuildShapeMask(nullptr, &nine->ownedMasks[0], solid.data(), solid.size(), MASK_KIND_PRECISE, 0);
  auto block = MaskSprite(MASK_KIND_RECTANGLE);
  block->bboxRight = block->bboxBottom = 1;
  const MaskPlace at = MaskPlaceAt(*nine, 100, 100), blockAt = MaskPlaceAt(*block, 104, 104);
  for (bool words : {true, false}) {
    g_SpriteMaskWordPath = words;
    EXPECT_FALSE(nine->CollideSprite(0, at, block.get(), 0, blockAt)) << "word path " << words;
    EXPECT_FALSE(nine->CollideSpriteInclusive(0, at, block.get(), 0, blockAt)) << "word path " << words;
    nine->nineSlice->SetTileMode(NINESLICE_CENTRE, NINESLICE_STRETCH);
    EXPECT_TRUE(nine->CollideSprite(0, at, block.get(), 0, blockAt)) << "word path " << words;
    EXPECT_TRUE(nine->CollideSpriteInclusive(0, at, block.get(), 0, blockAt)) << "word path " << words;
    nine->nineSlice->SetTileMode(NINESLICE_CENTRE, NINESLICE_HIDE);
  }
  g_SpriteMaskWordPath = true;
}

TEST(SpriteMask, ScaledBoxesKeepNineSliceInsets) {
  struct Case {
    bool nineSlice;
    float left, right;  // the box's columns (rows are the same)
    int32_t origin;
    float scale;
    float box[4];
  };
  const Case cases[] = {
      {false, 3, 6, 0, 2, {6, 6, 14, 14}},
      {true, 0, 9, 0, 2, {0, 0, 20, 20}},
      // Inside the centre: 2 + 16 * (3 - 2) / 6 and 2 + 16 * (7 - 2) / 6.
      {true, 3, 6, 0, 2, {2 + 16.0f / 6, 2 + 16.0f / 6, 2 + 80.0f / 6, 2 + 80.0f / 6}},
      // Smaller than the insets: the right edge is cut at the shown size.
      {true, 0, 9, 0, 0.3f, {0, 0, 3, 3}},
      // Mirrored about the origin.
      {true, 0, 9, 5, -2, {-10, -10, 10, 10}},
      {false, 0, 9, 5, -2, {-10, -10, 10, 10}},
  };
  for (const Case& c : cases) {
    auto s = StripeNineSlice(NINESLICE_STRETCH);
    s->nineSlice->enabled = c.nineSlice;
    s->bboxLeft = s->bboxTop = c.left;
    s->bboxRight = s->bboxBottom = c.right;
    s->originX = s->originY = c.origin;
    float box[4];
    s->GetScaledBBox(c.scale, c.scale, box);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(box[i], c.box[i], 1e-4) << "nine-slice " << c.nineSlice << " scale " << c.scale << " edge " << i;
    }
  }
}
