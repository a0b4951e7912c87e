// CDS_Grid: the two-dimensional array of values behind ds_grid handles. Cell
// (x, y) is cells[x + y * width]; new cells hold the number 0. A grid made or
// resized below 1 x 1 has no cells but keeps the numbers it was given.
//
// Rectangles (x1, y1, x2, y2) take the cells between the corners, clipped to the
// grid; disks (x, y, r) the cells whose centre (i, j) satisfies
// (i - x)^2 + (j - y)^2 <= r^2. Every scan visits columns in ascending order
// outside and rows ascending inside.
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

// Operations of the set, add and multiply builtins.
enum DsCombine : int32_t { DS_COMBINE_SET = 1, DS_COMBINE_ADD = 2, DS_COMBINE_MULTIPLY = 3 };

// The cells a scan visits, clipped to a grid; empty when x0 > x1 or y0 > y1.
struct DsGridArea {
  int32_t x0, x1, y0, y1;
  // Disk shapes test each cell; rectangles take them all.
  bool disk;
  double cx, cy, r2;
  bool Contains(int32_t x, int32_t y) const {
    if (!disk) return true;
    const double dx = x - cx;
    const double dy = y - cy;
    return dx * dx + dy * dy <= r2;
  }
};

class CDS_Grid {
 public:
  CDS_Grid(int32_t width, int32_t height);
  ~CDS_Grid();
  CDS_Grid(const CDS_Grid&) = delete;
  CDS_Grid& operator=(const CDS_Grid&) = delete;

  int32_t CellCount() const { return cells != nullptr ? width * height : 0; }
  RValue* Cell(int32_t x, int32_t y) const { return &cells[x + y * width]; }
  bool Inside(int32_t x, int32_t y) const {
    return cells != nullptr && x >= 0 && y >= 0 && x < width && y < height;
  }

  // Sets a cell (nothing outside the grid).
  void Set(int32_t x, int32_t y, const RValue* value);
  // Frees every cell; new cells (0) for a size of at least 1 x 1.
  void SetSize(int32_t newWidth, int32_t newHeight);
  // New size keeping the cells of the overlap in place.
  void Resize(int32_t newWidth, int32_t newHeight);
  // Every cell becomes a copy of the value.
  void Clear(const RValue* value);
  void CopyFrom(const CDS_Grid* source);
  void Destroy();

  DsGridArea Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  DsGridArea Disk(double x, double y, double r) const;

  void CombineCell(int32_t op, int32_t x, int32_t y, const RValue* value);
  void CombineArea(int32_t op, const DsGridArea& area, const RValue* value);
  void CombineGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                         int32_t x, int32_t y);

  // Sum of every cell read as a number (QkGetReal's error for one that is not).
  double GetSum(const DsGridArea& area, int32_t* cellCount) const;
  // Sum of the cells of kind number only.
  double GetNumberSum(const DsGridArea& area, int32_t* cellCount) const;
  // The minimum or maximum cell, or null for an empty area. `warnName` (null: no
  // check) names the builtin in the mixed strings and numbers warning.
  const RValue* GetExtreme(const DsGridArea& area, bool maximum, const char* warnName) const;
  // The first equal cell; false when none.
  bool FindValue(const DsGridArea& area, const RValue* value, int32_t* x, int32_t* y) const;

  void Shuffle();
  // Rows sorted by the cells of one column; a column outside the grid does nothing.
  void SortByColumn(int32_t column, bool ascending);

  void WriteToString(char** out) const;
  bool ReadFromString(const char* text, bool legacy);

  RValue* cells = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  DS_GCProxy* gcProxy = nullptr;

 private:
  void Combine(int32_t op, RValue* cell, const RValue* value);
  void FreeCells();
};

// Applies a set, add or multiply to one value slot (no proxy handling).
void DS_CombineValue(int32_t op, RValue* cell, const RValue* value);
