/*
 * Keeps grids of cells, marks which are blocked and searches them for routes. Cells are blocked by
 * rectangles, by instances or from a ds_grid. A search borrows the same cell array: it writes
 * positive wave numbers into the free cells, walks them back from the goal to fill the path, then
 * sets them to free again. The cells therefore serve as both map and scratch space, and the shared
 * queue holds their indices, so one search must end before another starts.
 */
#include "runtime/world/mp_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_tables.h"
#include "runtime/gfx/primitives.h"
#include "runtime/platform/game_header.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/method_call.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/held_values.h"
#include "runtime/value/instance.h"
#include "runtime/world/mp_grid_queue.h"
#include "runtime/world/path.h"

namespace {

// A grid's id is its position here. Destroyed grids leave a null slot, so the other ids stay
// valid.
std::vector<CGrid*> g_Grids;

// One queue shared by every search, so a search allocates only when it must grow.
MPGrid_Queue g_Queue;

// Truncating quotient of a box edge; a quotient outside the 32-bit range (or not
// a number) counts as the lowest integer.
int32_t TruncatedCell(float offset, int32_t size) {
  const double q = double(offset) / double(size);
  // The negated test also catches NaN, which fails both comparisons. As an upper edge the lowest
  // integer leaves the block empty; as a lower edge it is clamped to 0.
  if (!(q >= double(INT_MIN) && q < double(INT_MAX) + 1.0)) return INT_MIN;
  return int32_t(q);
}

// Block of cells [h1, h2] x [v1, v2]; empty when h1 > h2 or v1 > v2.
struct CellBlock {
  int32_t h1, v1, h2, v2;
};

// Offsets of the wave search: orthogonal neighbours, then diagonals with the two
// orthogonal neighbours (indices into kOrthogonal) beside each.
struct Step {
  int32_t dh, dv;
};
constexpr Step kOrthogonal[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // left, right, above, below
struct Diagonal {
  int32_t dh, dv, side1, side2;
};
// Expansion: below-left, above-left, below-right, above-right.
constexpr Diagonal kExpandDiagonals[4] = {{-1, 1, 0, 3}, {-1, -1, 0, 2}, {1, 1, 1, 3}, {1, -1, 1, 2}};
// Walking back: below-left, below-right, above-left, above-right.
constexpr Diagonal kWalkDiagonals[4] = {{-1, 1, 0, 3}, {1, 1, 1, 3}, {-1, -1, 0, 2}, {1, -1, 1, 2}};

}  // namespace

// The trailing () zeroes the array, so new cells start free. The 32-bit cell count cannot overflow
// as long as the caller has kept to the grid size limit.
CGrid::CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight)
    : m_left(left),
      m_top(top),
      m_cellWidth(cellWidth),
      m_cellHeight(cellHeight),
      m_hcells(hcells),
      m_vcells(vcells),
      m_cells(new int32_t[size_t(hcells) * size_t(vcells)]()),
      m_cellCount(hcells * vcells) {}

CGrid::~CGrid() { delete[] m_cells; }

void CGrid::ClearAll() { std::fill(m_cells, m_cells + m_cellCount, MP_CELL_FREE); }

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
  // 64-bit offsets: far-off corners must not wrap round into the grid.
  const int64_t h1 = std::max<int64_t>((int64_t(std::min(x1, x2)) - m_left) / m_cellWidth, 0);
  // Both ends are inclusive: with the grid's left at 0 and cells 32 wide, x from 40 to 100 covers
  // columns 1 to 3. A rectangle beyond the right side gets a first column above the last, and the
  // loops write nothing.
  const int64_t h2 = std::min<int64_t>((int64_t(std::max(x1, x2)) - m_left) / m_cellWidth, m_hcells - 1);
  const int64_t v1 = std::max<int64_t>((int64_t(std::min(y1, y2)) - m_top) / m_cellHeight, 0);
  const int64_t v2 = std::min<int64_t>((int64_t(std::max(y1, y2)) - m_top) / m_cellHeight, m_vcells - 1);
  for (int64_t h = h1; h <= h2; ++h) {
    for (int64_t v = v1; v <= v2; ++v) Cell(int32_t(h), int32_t(v)) = value;
  }
}

void CGrid::AddInstance(CInstance* instance, bool precise) {
  // The box is refreshed first because the block below is worked out from i_bbox.
  instance->UpdateBoundingBox(true);
  // Shrinks the box a little so that an edge lying exactly on a cell boundary does not claim the
  // next cell: a right edge of 64 with 32-wide cells gives column 1, but column 2 when the option
  // sets this to 0.
  const float e = Options_Flag(kOptionCollisionMode) ? 0.0f : 0.0001f;
  const CellBlock block{
      std::max(TruncatedCell(instance->i_bbox[0] + e - float(m_left), m_cellWidth), 0),
      std::max(TruncatedCell(instance->i_bbox[1] + e - float(m_top), m_cellHeight), 0),
      std::min(TruncatedCell(instance->i_bbox[2] - e - float(m_left), m_cellWidth), m_hcells - 1),
      std::min(TruncatedCell(instance->i_bbox[3] - e - float(m_top), m_cellHeight), m_vcells - 1),
  };
  // A rotated-rectangle sprite without a mask blocks only the cells it touches.
  const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
  const bool testEveryCell = precise || (Sprite_Get(instance->i_maskindex) == nullptr && sprite != nullptr &&
                                         sprite->collisionKind == SPRITE_COLLISION_ROTATED);
  for (int32_t h = block.h1; h <= block.h2; ++h) {
    for (int32_t v = block.v1; v <= block.v2; ++v) {
      int32_t& cell = Cell(h, v);
      if (!testEveryCell) {
        cell = MP_CELL_BLOCKED;
        continue;
      }
      // Cells that are already blocked need no collision test.
      if (cell != MP_CELL_FREE) continue;
      const float x1 = float(int64_t(m_left) + int64_t(h) * m_cellWidth);
      const float y1 = float(int64_t(m_top) + int64_t(v) * m_cellHeight);
      // The 1 taken off keeps neighbouring cells from sharing an edge: a 32-wide cell at 64 is
      // tested from 64 to 95.
      if (instance->CollisionRectangle(x1, y1, x1 + float(m_cellWidth) - 1, y1 + float(m_cellHeight) - 1, true)) {
        cell = MP_CELL_BLOCKED;
      }
    }
  }
}

// Wave numbers are above zero and blocked cells are -1, so the sign alone tells what to wipe. A
// number left behind would look occupied to the next search, which enters only cells holding 0.
void CGrid::ResetWaves() {
  for (int32_t i = 0; i < m_cellCount; ++i) {
    if (m_cells[i] > 0) m_cells[i] = MP_CELL_FREE;
  }
}

// Numbers the start cell 1 and each newly reached cell one more than the cell it was reached from,
// until the goal comes off the queue. A diagonal step counts the same as a straight one. The path
// is first touched in BuildPath, after the goal has been reached.
bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonal) {
  if (path == nullptr) return false;
  const int32_t startH = int32_t((int64_t(xstart) - m_left) / m_cellWidth);
  const int32_t startV = int32_t((int64_t(ystart) - m_top) / m_cellHeight);
  const int32_t goalH = int32_t((int64_t(xgoal) - m_left) / m_cellWidth);
  const int32_t goalV = int32_t((int64_t(ygoal) - m_top) / m_cellHeight);
  if (!Inside(startH, startV) || !Inside(goalH, goalV)) return false;
  if (Cell(startH, startV) == MP_CELL_BLOCKED || Cell(goalH, goalV) == MP_CELL_BLOCKED) return false;

  g_Queue.Reset();
  // Starting at 1 keeps the start distinct from a free cell. Numbering a cell as it is queued
  // means that it cannot be queued twice.
  Cell(startH, startV) = 1;
  g_Queue.Push(startH * m_vcells + startV);
  bool found = false;
  while (!g_Queue.Empty()) {
    const int32_t c = g_Queue.Pop();
    // Undoes the column-major index: with 10 rows, column 3 row 4 is queued as 34, and 34 / 10
    // gives 3, 34 % 10 gives 4.
    const int32_t h = c / m_vcells, v = c % m_vcells;
    const int32_t w = m_cells[c];
    if (h == goalH && v == goalV) {
      found = true;
      break;
    }
    // Diagonals look at the orthogonal cells as they were before this expansion.
    bool wasFree[4];
    for (int i = 0; i < 4; ++i) {
      const int32_t nh = h + kOrthogonal[i].dh, nv = v + kOrthogonal[i].dv;
      // False for a blocked cell, for one outside the grid and also for one that already carries a
      // wave number.
      wasFree[i] = Inside(nh, nv) && Cell(nh, nv) == MP_CELL_FREE;
      if (wasFree[i]) {
        Cell(nh, nv) = w + 1;
        g_Queue.Push(nh * m_vcells + nv);
      }
    }
    if (!allowDiagonal) continue;
    for (const Diagonal& d : kExpandDiagonals) {
      const int32_t nh = h + d.dh, nv = v + d.dv;
      // A diagonal is entered only when both cells beside it were still unnumbered and free before
      // this expansion, so the wave does not slip between blocked corners.
      if (!wasFree[d.side1] || !wasFree[d.side2] || !Inside(nh, nv) || Cell(nh, nv) != MP_CELL_FREE) continue;
      Cell(nh, nv) = w + 1;
      g_Queue.Push(nh * m_vcells + nv);
    }
  }
  g_Queue.Reset();
  if (found) {
    BuildPath(path, startH, startV, goalH, goalV, float(xstart), float(ystart), float(xgoal), float(ygoal),
              allowDiagonal);
  }
  // Must come after BuildPath, which finds its way by the wave numbers.
  ResetWaves();
  return found;
}

// Collects points from the goal back to the start, then reverses the path. A goal numbered 4
// passes cells numbered 3 and 2, whose centres are added, and stops at 1, giving four points with
// the two exact end positions. When start and goal share a cell, the loop is skipped and just the
// two end positions remain.
void CGrid::BuildPath(CPath* path, int32_t startH, int32_t startV, int32_t goalH, int32_t goalV, float xstart,
                      float ystart, float xgoal, float ygoal, bool allowDiagonal) const {
  path->Clear();
  path->SetKind(PATH_KIND_STRAIGHT);
  path->SetClosed(false);
  std::vector<CPathPoint> points{{xgoal, ygoal, 100}};
  const auto blocked = [&](int32_t h, int32_t v) { return !Inside(h, v) || Cell(h, v) == MP_CELL_BLOCKED; };
  int32_t h = goalH, v = goalV;
  // Each step lowers the wave value by one, so the walk ends within the goal's value.
  for (int32_t guard = Cell(goalH, goalV); guard > 0 && !(h == startH && v == startV); --guard) {
    const int32_t want = Cell(h, v) - 1;
    int32_t nh = 0, nv = 0;
    bool stepped = false;
    // Any neighbour numbered one lower will do, whether or not the wave came through it. Straight
    // steps are tried before diagonals.
    for (const Step& s : kOrthogonal) {
      nh = h + s.dh, nv = v + s.dv;
      if (Inside(nh, nv) && Cell(nh, nv) == want) {
        stepped = true;
        break;
      }
    }
    for (size_t i = 0; allowDiagonal && !stepped && i < 4; ++i) {
      const Diagonal& d = kWalkDiagonals[i];
      nh = h + d.dh, nv = v + d.dv;
      // Both cells beside the diagonal must be open, so the route does not cut a blocked corner.
      // Unlike in the expansion, numbered cells count as open here.
      if (blocked(h + kOrthogonal[d.side1].dh, v + kOrthogonal[d.side1].dv) ||
          blocked(h + kOrthogonal[d.side2].dh, v + kOrthogonal[d.side2].dv)) {
        continue;
      }
      stepped = Inside(nh, nv) && Cell(nh, nv) == want;
    }
    if (!stepped) break;
    h = nh, v = nv;
    // Leaves before the start cell's centre is added, since the exact start position takes its
    // place.
    if (h == startH && v == startV) break;
    // Worked out in double so that half cells survive: column 2 of 15-wide cells with left 0 is
    // centred at 37.5.
    points.push_back(CPathPoint{float(double(m_left) + double(h) * m_cellWidth + m_cellWidth * 0.5),
                                float(double(m_top) + double(v) * m_cellHeight + m_cellHeight * 0.5), 100});
  }
  points.push_back(CPathPoint{xstart, ystart, 100});
  for (const CPathPoint& p : points) path->AddPoint(p.x, p.y, p.speed);
  path->Reverse();
}

void CGrid::Draw() const {
  for (int32_t h = 0; h < m_hcells; ++h) {
    for (int32_t v = 0; v < m_vcells; ++v) {
      const uint32_t colour = Cell(h, v) == MP_CELL_BLOCKED ? 0x0000FFu : 0x008000u;
      const float x1 = float(int64_t(m_left) + int64_t(h) * m_cellWidth);
      const float y1 = float(int64_t(m_top) + int64_t(v) * m_cellHeight);
      GR_Draw_Rectangle_Colour(colour, colour, colour, colour, false, x1, y1, x1 + float(m_cellWidth),
                               y1 + float(m_cellHeight));
    }
  }
}

// ---- The grid table ----

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight) {
  // Cell sizes are used as divisors later on, so a zero must be refused here.
  if (hcells < 1 || vcells < 1 || cellWidth < 1 || cellHeight < 1) {
    Code_Error("mp_grid_create: cell counts and cell sizes must be at least 1 (got %d x %d cells of %d x %d)", hcells,
               vcells, cellWidth, cellHeight);
    return -1;
  }
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the test.
  // 4096 x 4096 is exactly at the limit and is accepted.
  if (int64_t(hcells) * vcells > kMPGridMaxCells) {
    Code_Error("mp_grid_create: %d x %d cells is more than a grid may hold (%lld)", hcells, vcells,
               static_cast<long long>(kMPGridMaxCells));
    return -1;
  }
  CGrid* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight);
  // The lowest empty slot is reused, so the id of a destroyed grid may later name a new one.
  const auto empty = std::find(g_Grids.begin(), g_Grids.end(), nullptr);
  if (empty != g_Grids.end()) {
    *empty = grid;
    return int32_t(empty - g_Grids.begin());
  }
  g_Grids.push_back(grid);
  return int32_t(g_Grids.size() - 1);
}

CGrid* MPGrid_Get(int32_t id) { return id >= 0 && size_t(id) < g_Grids.size() ? g_Grids[size_t(id)] : nullptr; }

void MPGrid_Destroy(int32_t id) {
  // An unknown or already destroyed id does nothing.
  if (MPGrid_Get(id) == nullptr) return;
  delete g_Grids[size_t(id)];
  g_Grids[size_t(id)] = nullptr;
}

// With grids at 0 and 2 and slot 1 empty, it returns 2 and gives a highest slot of 2 and 3 slots.
int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots) {
  int32_t used = 0;
  *highest = -1;
  for (size_t i = 0; i < g_Grids.size(); ++i) {
    if (g_Grids[i] == nullptr) continue;
    ++used;
    *highest = int32_t(i);
  }
  *slots = int32_t(g_Grids.size());
  return used;
}

void MPGrid_FreeAll() {
  for (CGrid* grid : g_Grids) delete grid;
  // Swapping with an empty vector releases the storage, which clear() would keep. Ids start from 0
  // again.
  std::vector<CGrid*>().swap(g_Grids);
}

namespace {

CDS_Grid* DsGrid(int32_t index) {
  int slots = 0;
  CDS_Grid** table = DS_GetGridTable(&slots);
  return index >= 0 && index < slots && table != nullptr ? table[index] : nullptr;
}

}  // namespace

void MPGrid_ToDsGrid(int32_t mpGrid, int32_t dsGrid) {
  const CGrid* grid = MPGrid_Get(mpGrid);
  CDS_Grid* ds = DsGrid(dsGrid);
  if (grid == nullptr || ds == nullptr) {
    Code_ErrorText("Invalid source or destination grid");
    return;
  }
  // Sizes must match exactly because the loops below use the same h and v for both grids.
  if (grid->HCells() != ds->width || grid->VCells() != ds->height) {
    Code_ErrorText("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
    return;
  }
  for (int32_t v = 0; v < grid->VCells(); ++v) {
    for (int32_t h = 0; h < grid->HCells(); ++h) {
      RValue value;
      RValue_SetReal(&value, grid->Cell(h, v));
      ds->Set(h, v, &value);
    }
  }
}

void MPGrid_FromDsGrid(int32_t mpGrid, int32_t dsGrid, RValue* function, CInstance* self, CInstance* other) {
  const CGrid* grid = MPGrid_Get(mpGrid);
  const CDS_Grid* ds = DsGrid(dsGrid);
  if (grid == nullptr || ds == nullptr) {
    Code_ErrorText("ds_grid_to_mp_grid :: Invalid source or destination grid");
    return;
  }
  if (grid->HCells() != ds->width || grid->VCells() != ds->height) {
    Code_ErrorText("ds_grid_to_mp_grid :: Error, grid sizes do not match");
    return;
  }
  const int32_t hcells = grid->HCells(), vcells = grid->VCells();
  if (function == nullptr) {
    for (int32_t v = 0; v < vcells; ++v) {
      for (int32_t h = 0; h < hcells; ++h) {
        MPGrid_Get(mpGrid)->Cell(h, v) = RValue_ToReal(ds->Cell(h, v)) != 0 ? MP_CELL_BLOCKED : MP_CELL_FREE;
      }
    }
    return;
  }
  // The callable (it may live in nursery memory), the cell's copy and the answer
  // are released however the call ends: the function may raise.
  HeldValues<1> held;
  RValue_CopyNew(&held[0], function);
  for (int32_t v = 0; v < vcells; ++v) {
    for (int32_t h = 0; h < hcells; ++h) {
      // The function may destroy or resize either grid: look both up again each time.
      CGrid* target = MPGrid_Get(mpGrid);
      const CDS_Grid* source = DsGrid(dsGrid);
      // The break ends just this row. The next row repeats the checks, so cells that still lie
      // inside both grids are handled.
      if (target == nullptr || source == nullptr || !source->Inside(h, v) || !target->Inside(h, v)) break;
      HeldValues<4> call;  // value, h, v, answer
      RValue_CopyNew(&call[0], source->Cell(h, v));
      RValue_SetReal(&call[1], h);
      RValue_SetReal(&call[2], v);
      RValue* args[3] = {&call[0], &call[1], &call[2]};
      Code_CallMethod(self, other, &call[3], 3, &held[0], args);
      const bool block = RValue_ToBool(&call[3]);
      // The call may have destroyed the grid, so it is looked up again and the pointer taken
      // before the call is not used.
      if (CGrid* after = MPGrid_Get(mpGrid); after != nullptr && after->Inside(h, v)) {
        after->Cell(h, v) = block ? MP_CELL_BLOCKED : MP_CELL_FREE;
      }
    }
  }
}
