// Motion-planning grids: a rectangle of the room cut into cells that are free (0)
// or blocked (-1), and a breadth-first wave search over the free cells that writes
// the route into a path. Grids live in a table of their own, indexed by grid id.
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

class CInstance;
class CPath;

enum : int32_t { MP_CELL_FREE = 0, MP_CELL_BLOCKED = -1 };

// The most cells one grid may hold; larger requests are refused, not allocated.
constexpr int64_t kMPGridMaxCells = int64_t(1) << 24;

class CGrid {
 public:
  // Sizes must have been checked (MPGrid_Create does): counts and cell sizes >= 1.
  CGrid(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth, int32_t cellHeight);
  virtual ~CGrid();
  CGrid(const CGrid&) = delete;
  CGrid& operator=(const CGrid&) = delete;

  bool Inside(int32_t h, int32_t v) const { return h >= 0 && v >= 0 && h < m_hcells && v < m_vcells; }
  // Column-major: column h, row v.
  int32_t& Cell(int32_t h, int32_t v) { return m_cells[h * m_vcells + v]; }
  int32_t Cell(int32_t h, int32_t v) const { return m_cells[h * m_vcells + v]; }

  void ClearAll();
  // Every cell of the block the room rectangle covers becomes `value`.
  void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
  // Blocks the cells the instance's box covers (precise: those its mask touches).
  void AddInstance(CInstance* instance, bool precise);
  // Breadth-first search from the start cell to the goal cell; on success the path
  // holds start, the centres of the cells between, and goal. Unchanged on failure.
  bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonal);
  // One filled rectangle per cell: red when blocked, green when free.
  void Draw() const;

  int32_t Left() const { return m_left; }
  int32_t Top() const { return m_top; }
  int32_t HCells() const { return m_hcells; }
  int32_t VCells() const { return m_vcells; }
  int32_t CellWidth() const { return m_cellWidth; }
  int32_t CellHeight() const { return m_cellHeight; }

 private:
  void BuildPath(CPath* path, int32_t startH, int32_t startV, int32_t goalH, int32_t goalV, float xstart,
                 float ystart, float xgoal, float ygoal, bool allowDiagonal) const;
  void ResetWaves();

  int32_t m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
  int32_t* m_cells;
  int32_t m_cellCount;
};

// ---- The grid table ----
// A new grid (all cells free) in the first empty slot; its id. Counts and cell
// sizes below 1 or more than kMPGridMaxCells cells raise an error and give -1.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hcells, int32_t vcells, int32_t cellWidth,
                      int32_t cellHeight);
// The grid, or null when the id is out of range or its slot empty.
CGrid* MPGrid_Get(int32_t id);
void MPGrid_Destroy(int32_t id);
// Frees every grid and the table (shutdown).
void MPGrid_FreeAll();
// Grids in the table, with the highest used slot (-1 for none) and the table's
// slot count (the debug report's resource counts).
int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots);

// mp_grid_to_ds_grid: copies the cells (0 or -1) into a ds_grid of the same size.
void MPGrid_ToDsGrid(int32_t mpGrid, int32_t dsGrid);
// ds_grid_to_mp_grid: non-zero ds_grid values block cells; with a function, its
// result for (value, h, v) decides instead (self and other of the caller).
void MPGrid_FromDsGrid(int32_t mpGrid, int32_t dsGrid, RValue* function, CInstance* self, CInstance* other);
