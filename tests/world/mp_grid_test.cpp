// Motion-planning grids: the table, marking cells and rectangles, and the wave
// search's routes worked out cell by cell.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/world/mp_grid.h"
#include "runtime/world/mp_grid_queue.h"
#include "runtime/world/path.h"
#include "support/raised_error.h"

namespace {

struct Point {
  float x, y;
  bool operator==(const Point&) const = default;
};

std::vector<Point> PointsOf(const CPath* path) {
  std::vector<Point> points;
  for (int32_t i = 0; i < path->GetNumber(); ++i) points.push_back({path->GetPoint(i).x, path->GetPoint(i).y});
  return points;
}

std::string Show(const std::vector<Point>& points) {
  std::string s;
  for (const Point& p : points) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
  return s;
}

class MPGrid : public ::testing::Test {
 protected:
  void TearDown() override {
    MPGrid_FreeAll();
    Path_FreeAll();
  }
  // Every cell's value, column by column.
  static std::vector<int32_t> Cells(const CGrid* grid) {
    std::vector<int32_t> cells;
    for (int32_t h = 0; h < grid->HCells(); ++h) {
      for (int32_t v = 0; v < grid->VCells(); ++v) cells.push_back(grid->Cell(h, v));
    }
    return cells;
  }
};

TEST_F(MPGrid, TableReusesTheFirstEmptySlot) {
  const int32_t a = MPGrid_Create(0, 0, 2, 2, 10, 10);
  const int32_t b = MPGrid_Create(0, 0, 2, 2, 10, 10);
  const int32_t c = MPGrid_Create(0, 0, 2, 2, 10, 10);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  MPGrid_Destroy(b);
  EXPECT_EQ(MPGrid_Get(b), nullptr);
  MPGrid_Destroy(b);  // twice: nothing
  EXPECT_EQ(MPGrid_Create(0, 0, 3, 3, 10, 10), 1);
  EXPECT_EQ(MPGrid_Get(1)->HCells(), 3);
  for (int32_t bad : {-1, 3, INT_MAX, INT_MIN}) EXPECT_EQ(MPGrid_Get(bad), nullptr) << bad;
}

TEST_F(MPGrid, CreateRefusesEmptyDegenerateAndHugeGrids) {
  const struct {
    int32_t hcells, vcells, cellWidth, cellHeight;
  } cases[] = {
      {0, 5, 10, 10},      {5, 0, 10, 10},      {-4, 5, 10, 10},          {5, 5, 0, 10},
      {5, 5, 10, -1},      {100000, 100000, 1, 1}, {INT_MAX, INT_MAX, 1, 1}, {INT_MAX, 2, 1, 1},
  };
  for (const auto& c : cases) {
    int32_t id = 0;
    const std::string error =
        RaisedErrorOf([&] { id = MPGrid_Create(0, 0, c.hcells, c.vcells, c.cellWidth, c.cellHeight); });
    EXPECT_NE(error.find("mp_grid_create"), std::string::npos) << c.hcells << "x" << c.vcells << ": " << error;
    EXPECT_EQ(MPGrid_Get(0), nullptr) << c.hcells << "x" << c.vcells;
  }
  // The largest grid allowed is made.
  EXPECT_EQ(MPGrid_Create(0, 0, int32_t(kMPGridMaxCells / 4), 4, 1, 1), 0);
}

TEST_F(MPGrid, RectanglesCoverTruncatedCellRanges) {
  // 5 x 5 cells of 10 x 10 at (0, 0); each case blocks a rectangle on a free grid.
  const struct {
    const char* name;
    int32_t x1, y1, x2, y2;
    std::vector<std::pair<int32_t, int32_t>> blocked;
  } cases[] = {
      {"two by two", 0, 0, 15, 15, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"corners exchanged", 15, 15, 0, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {"inside one cell", 31, 42, 39, 49, {{3, 4}}},
      // Division truncates towards zero: up to one cell left of the grid still gives column 0.
      {"just left of the grid", -30, 0, -5, 0, {{0, 0}}},
      {"right of the grid", 60, 0, 80, 0, {}},
      {"below the grid", 0, 55, 0, 90, {}},
      {"the whole room", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},  // every cell, filled below
  };
  for (const auto& c : cases) {
    const int32_t id = MPGrid_Create(0, 0, 5, 5, 10, 10);
    CGrid* grid = MPGrid_Get(id);
    grid->SetRectangle(c.x1, c.y1, c.x2, c.y2, MP_CELL_BLOCKED);
    std::vector<int32_t> expected(25, MP_CELL_FREE);
    if (std::string(c.name) == "the whole room") expected.assign(25, MP_CELL_BLOCKED);
    for (auto [h, v] : c.blocked) expected[size_t(h * 5 + v)] = MP_CELL_BLOCKED;
    EXPECT_EQ(Cells(grid), expected) << c.name;
    // Clearing the same rectangle frees exactly those cells again.
    grid->SetRectangle(c.x1, c.y1, c.x2, c.y2, MP_CELL_FREE);
    EXPECT_EQ(Cells(grid), std::vector<int32_t>(25, MP_CELL_FREE)) << c.name;
    MPGrid_Destroy(id);
  }
}

// Room coordinates far from a grid that is not at the origin must not wrap round
// into it (or past it).
TEST_F(MPGrid, FarRectanglesOfAnOffsetGridDoNotWrap) {
  const struct {
    int32_t x1, y1, x2, y2;
    int32_t blocked;  // cells blocked afterwards
  } cases[] = {
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 25},
      {INT_MIN, 100, 100, 100, 1},
      {INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX, 0},
      {INT_MIN, INT_MIN, INT_MIN + 1, INT_MIN, 0},
  };
  for (const auto& c : cases) {
    const int32_t id = MPGrid_Create(100, 100, 5, 5, 10, 10);
    CGrid* grid = MPGrid_Get(id);
    grid->SetRectangle(c.x1, c.y1, c.x2, c.y2, MP_CELL_BLOCKED);
    const std::vector<int32_t> cells = Cells(grid);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), MP_CELL_BLOCKED), c.blocked) << c.x1 << ", " << c.y1;
    MPGrid_Destroy(id);
  }
}

// Pushes and pops that wrap the ring round before it has to grow keep first in, first out.
TEST(MPGridQueue, GrowingAWrappedRingKeepsTheOrder) {
  MPGrid_Queue queue;
  int32_t pushed = 0, popped = 0;
  for (; pushed < 3000; ++pushed) queue.Push(pushed);
  for (; popped < 2000; ++popped) ASSERT_EQ(queue.Pop(), popped);
  // The ring wraps, fills and then doubles twice.
  for (; pushed < 3000 + 12000; ++pushed) queue.Push(pushed);
  EXPECT_EQ(queue.Capacity(), 16384u);
  while (!queue.Empty()) ASSERT_EQ(queue.Pop(), popped++);
  EXPECT_EQ(popped, pushed);
  queue.Push(7);
  EXPECT_EQ(queue.Pop(), 7);
}

TEST_F(MPGrid, CellsAreColumnMajorAndClearAllFreesThem) {
  CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, 3, 2, 10, 10));
  grid->Cell(2, 1) = MP_CELL_BLOCKED;
  EXPECT_EQ(Cells(grid), (std::vector<int32_t>{0, 0, 0, 0, 0, -1}));
  grid->ClearAll();
  EXPECT_EQ(Cells(grid), std::vector<int32_t>(6, 0));
}

struct SearchCase {
  const char* name;
  int32_t left, top, hcells, vcells, cellWidth, cellHeight;
  std::vector<std::pair<int32_t, int32_t>> blocked;
  int32_t xstart, ystart, xgoal, ygoal;
  bool allowDiagonal;
  bool found;
  std::vector<Point> points;  // the path afterwards (unchanged when not found)
};

TEST_F(MPGrid, SearchRoutesTable) {
  const std::vector<Point> untouched{{-1, -1}};
  const SearchCase cases[] = {
      {"open row", 0, 0, 3, 1, 10, 10, {}, 5, 5, 25, 5, false, true, {{5, 5}, {15, 5}, {25, 5}}},
      {"same cell", 0, 0, 3, 3, 10, 10, {}, 1, 1, 8, 8, false, true, {{1, 1}, {8, 8}}},
      {"neighbour cell", 0, 0, 3, 3, 10, 10, {}, 2, 3, 12, 4, true, true, {{2, 3}, {12, 4}}},
      {"offset grid", 100, 50, 3, 1, 20, 10, {}, 101, 51, 159, 59, false, true, {{101, 51}, {130, 55}, {159, 59}}},
      // Around a blocked centre: the walk back prefers left, so the route hugs the bottom and left sides.
      {"around a block, four ways", 0, 0, 3, 3, 10, 10, {{1, 1}}, 5, 5, 25, 25, false, true,
       {{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}},
      // Diagonals never cut the blocked centre's corners: the same route.
      {"around a block, diagonals", 0, 0, 3, 3, 10, 10, {{1, 1}}, 5, 5, 25, 25, true, true,
       {{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}},
      {"open square, diagonals", 0, 0, 3, 3, 10, 10, {}, 5, 5, 25, 25, true, true, {{5, 5}, {15, 15}, {25, 25}}},
      {"open square, four ways", 0, 0, 3, 3, 10, 10, {}, 5, 5, 25, 25, false, true,
       {{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}},
      // A gap only diagonally across two blocked corners stays shut.
      {"diagonal gap", 0, 0, 2, 2, 10, 10, {{1, 0}, {0, 1}}, 5, 5, 15, 15, true, false, untouched},
      {"wall", 0, 0, 3, 3, 10, 10, {{1, 0}, {1, 1}, {1, 2}}, 5, 5, 25, 5, true, false, untouched},
      {"goal blocked", 0, 0, 3, 1, 10, 10, {{2, 0}}, 5, 5, 25, 5, false, false, untouched},
      {"start blocked", 0, 0, 3, 1, 10, 10, {{0, 0}}, 5, 5, 25, 5, false, false, untouched},
      {"goal right of the grid", 0, 0, 3, 1, 10, 10, {}, 5, 5, 35, 5, false, false, untouched},
      {"goal below the grid", 0, 0, 3, 1, 10, 10, {}, 5, 5, 5, 15, false, false, untouched},
      {"goal far left", 0, 0, 3, 1, 10, 10, {}, 5, 5, -15, 5, false, false, untouched},
      {"goal at the far corner of the room", 0, 0, 3, 1, 10, 10, {}, 5, 5, INT_MIN, INT_MAX, false, false, untouched},
  };
  for (const SearchCase& c : cases) {
    const int32_t id = MPGrid_Create(c.left, c.top, c.hcells, c.vcells, c.cellWidth, c.cellHeight);
    CGrid* grid = MPGrid_Get(id);
    for (auto [h, v] : c.blocked) grid->Cell(h, v) = MP_CELL_BLOCKED;
    const std::vector<int32_t> before = Cells(grid);
    CPath* path = Path_Get(Path_Add());
    path->SetClosed(true);
    path->AddPoint(-1, -1, 50);
    EXPECT_EQ(grid->FindPath(path, c.xstart, c.ystart, c.xgoal, c.ygoal, c.allowDiagonal), c.found) << c.name;
    EXPECT_EQ(PointsOf(path), c.points) << c.name << ": " << Show(PointsOf(path));
    if (c.found) {
      EXPECT_FALSE(path->GetClosed()) << c.name;
      EXPECT_EQ(path->GetKind(), PATH_KIND_STRAIGHT) << c.name;
      EXPECT_EQ(path->GetPoint(0).speed, 100) << c.name;
    }
    // The wave values are gone again: only the free and blocked marks remain.
    EXPECT_EQ(Cells(grid), before) << c.name;
    MPGrid_Destroy(id);
  }
}

TEST_F(MPGrid, SearchWithoutAPathFails) {
  CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, 3, 1, 10, 10));
  EXPECT_FALSE(grid->FindPath(nullptr, 5, 5, 25, 5, false));
  EXPECT_EQ(Cells(grid), std::vector<int32_t>(3, 0));
}

// A wide open grid searched from its centre keeps thousands of cells queued at
// once: the shared queue must grow (wrapped round) without losing their order.
TEST_F(MPGrid, LongSearchesGrowTheQueueInOrder) {
  constexpr int32_t n = 2101, mid = 1050;
  CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, n, n, 2, 2));
  CPath* path = Path_Get(Path_Add());
  ASSERT_TRUE(grid->FindPath(path, mid * 2 + 1, mid * 2 + 1, (n - 1) * 2 + 1, (n - 1) * 2 + 1, false));
  // Walking back prefers left: from the goal along the bottom row, then up the start's column.
  const std::vector<Point> points = PointsOf(path);
  ASSERT_EQ(points.size(), size_t(2 * (n - 1 - mid) + 1));
  EXPECT_EQ(points[1], (Point{float(mid * 2 + 1), float((mid + 1) * 2 + 1)}));
  EXPECT_EQ(points[size_t(n - 1 - mid)], (Point{float(mid * 2 + 1), float((n - 1) * 2 + 1)}));
  EXPECT_EQ(points[size_t(n - mid)], (Point{float((mid + 1) * 2 + 1), float((n - 1) * 2 + 1)}));
  // A second search over the same grid finds it clean.
  ASSERT_TRUE(grid->FindPath(path, 1, 1, 7, 1, false));
  EXPECT_EQ(PointsOf(path), (std::vector<Point>{{1, 1}, {3, 1}, {5, 1}, {7, 1}}));
}

}  // namespace
