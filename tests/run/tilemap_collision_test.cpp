// Tilemap collisions: the three tests that decide whether one tile is hit, and
// the builtins' paths over a tilemap whose collision image is precise.
#include <cmath>
#include <utility>
#include <vector>

#include "layered_game.h"
#include "runtime/platform/profile_hooks.h"
#include "runtime/run/tilemap.h"
#include "runtime/run/tilemap_access.h"
#include "runtime/run/tilemap_collision.h"
#include "runtime/sprite/sprite.h"

using runtest::RunTrace;

namespace {

// A sprite whose one mask (over its whole frame) has only the listed pixels set.
struct MaskSprite {
  CSprite sprite;
  MaskSprite(int32_t width, int32_t height, std::vector<std::pair<int, int>> solid) {
    sprite.width = width;
    sprite.height = height;
    sprite.bboxRight = float(width - 1);
    sprite.bboxBottom = float(height - 1);
    sprite.frameCount = 1;
    sprite.collisionKind = SPRITE_COLLISION_PRECISE;
    sprite.separateMasks = false;
    std::vector<uint8_t> mask(sprite.MaskRowBytes() * sprite.MaskRows(), 0);
    for (auto [x, y] : solid) mask[size_t(x >> 3) + size_t(y) * sprite.MaskRowBytes()] |= uint8_t(0x80u >> (x & 7));
    sprite.ownedMasks.push_back(std::move(mask));
  }
};

// A cell at (left, top) of `size` showing mask pixels (u0, v0) .. (u0 + size, v0 + size), unturned.
TileQuad Cell(float left, float top, float size, float u0 = 0, float v0 = 0) {
  TileQuad q;
  q.left = left, q.top = top, q.right = left + size, q.bottom = top + size;
  const float u[4] = {u0, u0 + size, u0 + size, u0}, v[4] = {v0, v0, v0 + size, v0 + size};
  for (int i = 0; i < 4; ++i) q.u[i] = u[i], q.v[i] = v[i];
  return q;
}

TEST(TilemapCollisionTests, LineAgainstACellSamplesUnitSteps) {
  const TileQuad cell = Cell(32, 16, 16);
  const struct {
    const char* what;
    float x1, y1, x2, y2;
    bool hit;
  } cases[] = {
      {"a point on the left edge", 32, 20, 32, 20, true},
      {"a point on the right edge", 48, 20, 48, 20, false},
      {"a point on the bottom edge", 40, 32, 40, 32, false},
      {"a diagonal across the cell", 0, 0, 100, 50, true},
      {"a diagonal passing above", 0, -40, 100, 10, false},
      {"a steep line through it", 40, 0, 41, 100, true},
      {"a steep line upwards", 41, 100, 42, 0, true},
      {"a steep line to the left of it", 20, 0, 21, 100, false},
      {"a horizontal line ending short", 0, 20, 31, 20, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Tilemap_TestLineAgainstCell(cell, c.x1, c.y1, c.x2, c.y2), c.hit) << c.what;
}

// Every pixel of the overlap is sampled at its centre, so a single mask pixel
// at any column and row of the tile is found.
TEST(TilemapCollisionTests, InstanceAgainstTileFindsEveryMaskPixel) {
  for (int px = 0; px < 16; ++px) {
    for (int py = 0; py < 16; py += 5) {
      MaskSprite tile(16, 16, {{px, py}});
      MaskSprite dot(1, 1, {{0, 0}});
      const TileQuad cell = Cell(0, 0, 16);
      const float box[4] = {float(px), float(py), float(px) + 1, float(py) + 1};
      EXPECT_TRUE(Tilemap_TestInstanceAgainstTile(&dot.sprite, 0, box, cell, tile.sprite.GetMaskData(0), float(px),
                                                  float(py), 1, 1, 0, &tile.sprite))
          << px << ", " << py;
      // One pixel to the side finds nothing.
      const float beside[4] = {float(px) + 1, float(py), float(px) + 2, float(py) + 1};
      EXPECT_FALSE(Tilemap_TestInstanceAgainstTile(&dot.sprite, 0, beside, cell, tile.sprite.GetMaskData(0),
                                                   float(px) + 1, float(py), 1, 1, 0, &tile.sprite))
          << px << ", " << py;
    }
  }
}

TEST(TilemapCollisionTests, InstanceAgainstTileUsesTheInstancesOwnMask) {
  MaskSprite tile(16, 16, {{4, 4}, {5, 4}});
  // A 3 x 1 instance sprite solid only in its middle pixel, origin at that
  // pixel: at x it is solid in room column x only.
  MaskSprite bar(3, 1, {{1, 0}});
  bar.sprite.originX = 1;
  const TileQuad cell = Cell(0, 0, 16);
  const auto at = [&](float x, float angle) {
    const float box[4] = {x - 1, 4, x + 2, 5};
    return Tilemap_TestInstanceAgainstTile(&bar.sprite, 0, box, cell, tile.sprite.GetMaskData(0), x, 4, 1, 1, angle,
                                           &tile.sprite);
  };
  EXPECT_TRUE(at(4, 0));
  EXPECT_TRUE(at(5, 0));
  EXPECT_FALSE(at(3, 0));  // its clear right pixel lies over (4, 4)
  EXPECT_FALSE(at(6, 0));  // its clear left pixel lies over (5, 4)
  // Turned 90 degrees it stands upright in column x, its solid pixel one row
  // above its position.
  const float above[4] = {4, 4, 5, 7};
  EXPECT_TRUE(Tilemap_TestInstanceAgainstTile(&bar.sprite, 0, above, cell, tile.sprite.GetMaskData(0), 4, 5, 1, 1, 90,
                                              &tile.sprite));
  const float level[4] = {4, 3, 5, 6};
  EXPECT_FALSE(Tilemap_TestInstanceAgainstTile(&bar.sprite, 0, level, cell, tile.sprite.GetMaskData(0), 4, 4, 1, 1,
                                               90, &tile.sprite));
}

TEST(TilemapCollisionTests, InstanceOverlapColumnsFollowTheCellEdges) {
  // An instance box from 10.2 to 20.7 against a cell from 16 samples the
  // centres 16.5 .. 20.5: five columns, the last one 20.
  MaskSprite tile(16, 16, {{4, 0}});
  const TileQuad cell = Cell(16, 0, 16);
  CSprite wide;  // no mask: solid wherever its box is
  wide.width = 40, wide.height = 1, wide.bboxRight = 39, wide.frameCount = 1;
  const float box[4] = {10.2f, 0, 20.7f, 1};
  EXPECT_TRUE(Tilemap_TestInstanceAgainstTile(&wide, 0, box, cell, tile.sprite.GetMaskData(0), 10.2f, 0, 1, 1, 0,
                                              &tile.sprite));
  MaskSprite further(16, 16, {{5, 0}});
  EXPECT_FALSE(Tilemap_TestInstanceAgainstTile(&wide, 0, box, cell, further.sprite.GetMaskData(0), 10.2f, 0, 1, 1, 0,
                                               &further.sprite));
}

TEST(TilemapCollisionTests, LineAgainstTileMaskTestsTheLastColumnOnTheBorder) {
  MaskSprite tile(16, 16, {{15, 7}});
  const TileQuad cell = Cell(0, 0, 16);
  // A point on the mask's right border tests the last column.
  EXPECT_TRUE(Tilemap_TestLineAgainstTileMask(&tile.sprite, tile.sprite.GetMaskData(0), cell, 16, 7.5f, 16, 7.5f));
  // A vertical line through column 15 meets the pixel; one through column 14 does not.
  EXPECT_TRUE(Tilemap_TestLineAgainstTileMask(&tile.sprite, tile.sprite.GetMaskData(0), cell, 15.5f, 0, 15.5f, 16));
  EXPECT_FALSE(Tilemap_TestLineAgainstTileMask(&tile.sprite, tile.sprite.GetMaskData(0), cell, 14.5f, 0, 14.5f, 16));
  // A horizontal line along row 7.
  EXPECT_TRUE(Tilemap_TestLineAgainstTileMask(&tile.sprite, tile.sprite.GetMaskData(0), cell, 0, 7.5f, 16, 7.5f));
}

// The builtins' paths over the layered game's tilemap "Ground" (8 x 8 tiles,
// two columns of tiles in its 16 x 16 image), whose collision image is a
// precise sprite with one pixel set in tile 1: (13, 3), column 5 and row 3 of
// the tile.
class TilemapTrace : public RunTrace {
 protected:
  void SetUp() override {
    RunTrace::SetUp();
    Start(runtest::LayeredGame());
    Sprite_Put(kMaskSprite, &m_mask.sprite, nullptr, false);
    Sprite_Put(kDotSprite, &m_dot.sprite, nullptr, false);
    CLayer* ground = g_RunRoom->GetLayerFromName("Ground");
    ASSERT_NE(ground, nullptr);
    m_map = static_cast<CLayerTilemapElement*>(ground->elementHead);
    ASSERT_NE(m_map, nullptr);
    m_map->collisionMask = kMaskSprite;
    ASSERT_TRUE(Tilemap_EnsureCells(m_map));
    ASSERT_EQ(m_map->x + ground->x, 0);
    ASSERT_EQ(m_map->y + ground->y, 0);
  }
  void TearDown() override {
    Sprite_Put(kMaskSprite, nullptr, nullptr, true);
    Sprite_Put(kDotSprite, nullptr, nullptr, true);
    RunTrace::TearDown();
  }
  // Cell (0, 0) shows tile 1 with the given mirror, flip and rotate bits.
  void FirstCell(uint32_t bits) { m_map->cells[0] = 1 | bits; }

  static constexpr int32_t kMaskSprite = 40, kDotSprite = 41;
  MaskSprite m_mask{16, 16, {{13, 3}}};
  MaskSprite m_dot{1, 1, {{0, 0}}};
  CLayerTilemapElement* m_map = nullptr;
};

// Where the tile's mask pixel lands in the room for each turn of the cell.
struct Turn {
  const char* what;
  uint32_t bits;
  int x, y;  // room pixel showing mask pixel (13, 3)
};
const Turn kTurns[] = {
    {"plain", 0, 5, 3},
    {"mirrored", TILE_CELL_MIRROR, 2, 3},
    {"flipped", TILE_CELL_FLIP, 5, 4},
    {"rotated", TILE_CELL_ROTATE, 4, 5},
};

TEST_F(TilemapTrace, PreciseRectangleFindsTheTurnedMaskPixel) {
  for (const Turn& t : kTurns) {
    FirstCell(t.bits);
    const float x = float(t.x), y = float(t.y);
    EXPECT_TRUE(Tilemap_CollisionRect(m_map->id, nullptr, true, x, y, x + 0.9f, y + 0.9f)) << t.what;
    EXPECT_FALSE(Tilemap_CollisionRect(m_map->id, nullptr, true, x + 1, y, x + 1.9f, y + 0.9f)) << t.what;
    // Not precise, the whole cell is solid.
    EXPECT_TRUE(Tilemap_CollisionRect(m_map->id, nullptr, false, x + 1, y, x + 1.9f, y + 0.9f)) << t.what;
  }
}

// Positions and rectangles a script may give: no number, endless or far away.
// Each test answers (a point that is no number is in no cell) without an
// undefined conversion.
TEST_F(TilemapTrace, HostilePositionsAreAnsweredWithoutUndefinedCasts) {
  FirstCell(0);
  const float nan = std::nanf(""), inf = INFINITY;
  EXPECT_FALSE(Tilemap_PointPlace(m_map->id, nullptr, nan, nan));
  EXPECT_FALSE(Tilemap_PointPlace(m_map->id, nullptr, inf, 3));
  EXPECT_TRUE(Tilemap_PointPlace(m_map->id, nullptr, 5.25f, 3.25f));
  const float rects[][4] = {{-inf, -inf, inf, inf}, {1e30f, 1e30f, 2e30f, 2e30f}, {-3e9f, 3, 3e9f, 4}};
  for (const auto& r : rects) {
    SCOPED_TRACE(r[0]);
    Tilemap_CollisionRect(m_map->id, nullptr, true, r[0], r[1], r[2], r[3]);
    Tilemap_CollisionRect(m_map->id, nullptr, false, r[0], r[1], r[2], r[3]);
  }
  // The instance's frame is taken from any image index.
  const TileQuad cell = Cell(0, 0, 16);
  const float box[4] = {13, 3, 14, 4};
  for (const float image : {nan, inf, -1e30f, 0.0f}) {
    SCOPED_TRACE(image);
    EXPECT_TRUE(Tilemap_TestInstanceAgainstTile(&m_dot.sprite, image, box, cell, m_mask.sprite.GetMaskData(0), 13, 3,
                                                1, 1, 0, &m_mask.sprite));
  }
}

TEST_F(TilemapTrace, PreciseEllipseFindsTheMaskPixel) {
  FirstCell(0);
  EXPECT_TRUE(Tilemap_CollisionEllipse(m_map->id, nullptr, true, 4, 2, 7, 5));
  EXPECT_FALSE(Tilemap_CollisionEllipse(m_map->id, nullptr, true, 0, 5, 3, 8));
}

// Each tile's mask or ellipse test runs inside the precise-collision section
// of the profiler; a rectangle that needs no pixels opens none.
TEST_F(TilemapTrace, TileMaskTestsOpenTheProfilerSection) {
  FirstCell(0);
  static std::vector<std::pair<int32_t, int32_t>> pushed;
  static int popped;
  pushed.clear(), popped = 0;
  const bool active = g_ProfilerActive;
  auto* const push = g_ProfilerPushHook;
  auto* const pop = g_ProfilerPopHook;
  g_ProfilerActive = true;
  g_ProfilerPushHook = [](int32_t kind, int32_t index) { pushed.emplace_back(kind, index); };
  g_ProfilerPopHook = [] { ++popped; };
  Tilemap_CollisionRect(m_map->id, nullptr, false, 5, 3, 5.9f, 3.9f);
  const size_t plain = pushed.size();
  Tilemap_CollisionRect(m_map->id, nullptr, true, 5, 3, 5.9f, 3.9f);
  Tilemap_CollisionEllipse(m_map->id, nullptr, true, 4, 2, 7, 5);
  Tilemap_CollisionEllipse(m_map->id, nullptr, false, 4, 2, 7, 5);
  g_ProfilerActive = active, g_ProfilerPushHook = push, g_ProfilerPopHook = pop;
  EXPECT_EQ(plain, 0u);
  const std::vector<std::pair<int32_t, int32_t>> expected(3, {kProfileEngine, kProfPreciseCollision});
  EXPECT_EQ(pushed, expected);
  EXPECT_EQ(popped, 3);
}

TEST_F(TilemapTrace, PreciseLineFindsTheMaskPixel) {
  for (const Turn& t : kTurns) {
    FirstCell(t.bits);
    const float x = float(t.x) + 0.5f, y = float(t.y) + 0.5f;
    EXPECT_TRUE(Tilemap_CollisionLine(m_map->id, nullptr, true, x, 0, x, 8)) << t.what << ": down its column";
    EXPECT_TRUE(Tilemap_CollisionLine(m_map->id, nullptr, true, 0, y, 7.9f, y)) << t.what << ": along its row";
    EXPECT_FALSE(Tilemap_CollisionLine(m_map->id, nullptr, true, x + 1, 0, x + 1, 8)) << t.what;
  }
}

TEST_F(TilemapTrace, PlacingAnInstanceTestsItsPixelsAgainstTheTile) {
  CInstance* inst = Instance_CreateDepth(runtest::OBJ_A, 0, nullptr, nullptr, 100, 100);
  ASSERT_NE(inst, nullptr);
  inst->SetSpriteIndex(kDotSprite);
  for (const Turn& t : kTurns) {
    FirstCell(t.bits);
    EXPECT_TRUE(Tilemap_InstancePlace(inst, m_map->id, nullptr, true, float(t.x), float(t.y))) << t.what;
    EXPECT_FALSE(Tilemap_InstancePlace(inst, m_map->id, nullptr, true, float(t.x) + 1, float(t.y))) << t.what;
    EXPECT_TRUE(Tilemap_InstancePlace(inst, m_map->id, nullptr, false, float(t.x) + 1, float(t.y))) << t.what;
    EXPECT_EQ(inst->i_x, 100.0f) << t.what << ": the instance is put back";
  }
}

}  // namespace
