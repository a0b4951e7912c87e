// Grid regions: the rectangle and disk shapes, set/add/multiply on cells,
// shapes and regions of another grid, sums, minimum and maximum scans and
// value searches.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_tables.h"
#include "runtime/data/value_compare.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"

namespace {

bool IsString(const RValue* v) { return RValue_Kind(v) == VALUE_STRING; }

// Conversion of a kind other than number can raise, so callers take the result before they release
// anything.
double NumberOf(const RValue* v) { return RValue_Kind(v) == VALUE_REAL ? v->real : RValue_ToReal(v); }

const char* TextOf(const RValue* v) { return v->str != nullptr && v->str->text != nullptr ? v->str->text : ""; }

// Both ranges end before they start, so loops over them run zero times.
constexpr DsGridArea kEmptyArea{0, -1, 0, -1, false, 0, 0, 0};

// Calls f for the area's cells until it returns false. Cell does no bounds check, so the area must
// already be clipped to this grid.
template <class F>
void Visit(const CDS_Grid& grid, const DsGridArea& area, F&& f) {
  if (grid.cells == nullptr) return;
  for (int32_t x = area.x0; x <= area.x1; ++x) {
    for (int32_t y = area.y0; y <= area.y1; ++y) {
      if (area.Contains(x, y) && !f(x, y, grid.Cell(x, y))) return;
    }
  }
}

// Whether adding or multiplying a number into some cell of a rectangle can raise
// (a cell that does not convert to a number).
bool AnyCellMayFail(const CDS_Grid& grid, const DsGridArea& area) {
  // Goes through memory row by row, since only the answer matters and not which cell is met first.
  // CombineArea has already made sure that there are cells and that the area is not empty.
  for (int32_t y = area.y0; y <= area.y1; ++y) {
    const RValue* row = grid.Cell(0, y);
    for (int32_t x = area.x0; x <= area.x1; ++x) {
      switch (RValue_Kind(&row[x])) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
          break;
        // Kinds not listed, such as undefined and arrays, count as able to fail.
        default:
          return true;
      }
    }
  }
  return false;
}

}  // namespace

// Set copies the value. Add sums two numbers and joins two strings; if just one side is a string,
// or either is a struct, the value replaces the cell, so 5 plus "a" gives "a". Other pairs are
// converted and summed. Multiply leaves the cell alone when either side is a string and otherwise
// stores a number. An unknown op changes nothing.
void DS_CombineValue(int32_t op, RValue* cell, const RValue* value) {
  switch (op) {
    case DS_COMBINE_SET:
      RValue_Assign(cell, value);
      return;
    case DS_COMBINE_ADD: {
      const uint32_t kc = RValue_Kind(cell);
      const uint32_t kv = RValue_Kind(value);
      if (kc == VALUE_REAL && kv == VALUE_REAL) {
        cell->real += value->real;
        cell->kind = VALUE_REAL;  // the sum carries no marks
      } else if (kc == VALUE_STRING && kv == VALUE_STRING) {
        char joined[1024];
        std::snprintf(joined, sizeof joined, "%s%s", TextOf(cell), TextOf(value));
        // The joined text is built before this release because TextOf points into the cell's own
        // string.
        RValue_Free(cell);
        RValue_SetString(cell, joined);
      } else if (kc == VALUE_OBJECT || kc == VALUE_STRING || kv == VALUE_STRING || kv == VALUE_OBJECT) {
        RValue_Assign(cell, value);
      } else {
        // Computed before the cell is released, so a conversion that raises leaves the old value
        // in place.
        const double sum = NumberOf(cell) + NumberOf(value);
        RValue_Free(cell);
        RValue_SetReal(cell, sum);
      }
      return;
    }
    case DS_COMBINE_MULTIPLY: {
      if (IsString(cell) || IsString(value)) return;
      const double product = NumberOf(cell) * NumberOf(value);
      RValue_Free(cell);
      RValue_SetReal(cell, product);
      return;
    }
    default:
      return;
  }
}

void CDS_Grid::Combine(int32_t op, RValue* cell, const RValue* value) {
  // DS_CombineValue knows nothing of proxies, so the proxy must exist before it can store a
  // reference.
  if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(&gcProxy, DS_KIND_GRID, this, value);
  DsOwnerScope owner(gcProxy);
  DS_CombineValue(op, cell, value);
}

DsGridArea CDS_Grid::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  if (cells == nullptr) return kEmptyArea;
  DsGridArea a = kEmptyArea;
  // The corners may come in either order. With width 10, columns 12 and -3 give 0 to 9, while 12
  // to 15 give x0 = 12 and x1 = 9, which is empty.
  a.x0 = std::max(0, std::min(x1, x2));
  a.x1 = std::min(width - 1, std::max(x1, x2));
  a.y0 = std::max(0, std::min(y1, y2));
  a.y1 = std::min(height - 1, std::max(y1, y2));
  return a;
}

DsGridArea CDS_Grid::Disk(double x, double y, double r) const {
  if (cells == nullptr || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) return kEmptyArea;
  // Clipped as reals first, so far-away centres never overflow an integer.
  const double x0 = std::max(0.0, std::floor(x - r));
  const double x1 = std::min(double(width - 1), std::ceil(x + r));
  const double y0 = std::max(0.0, std::floor(y - r));
  const double y1 = std::min(double(height - 1), std::ceil(y + r));
  if (x0 > x1 || y0 > y1) return kEmptyArea;
  // The box is rounded outwards and Contains decides each cell. For x = 2.5 and r = 1.2 it spans
  // columns 1 to 4, but 1 and 4 lie 1.5 away, so only 2 and 3 can match.
  return DsGridArea{int32_t(x0), int32_t(x1), int32_t(y0), int32_t(y1), true, x, y, r * r};
}

void CDS_Grid::CombineCell(int32_t op, int32_t x, int32_t y, const RValue* value) {
  if (Inside(x, y)) Combine(op, Cell(x, y), value);
}

void CDS_Grid::CombineArea(int32_t op, const DsGridArea& area, const RValue* value) {
  if (cells == nullptr || area.x0 > area.x1 || area.y0 > area.y1) return;
  // Once for the whole area, so the loops below can store without checking for a proxy.
  if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(&gcProxy, DS_KIND_GRID, this, value);
  DsOwnerScope owner(gcProxy);
  // Cells are independent: where no cell can fail, a rectangle goes row by row
  // through memory. A conversion error part way must leave the cells the visit
  // order reached, so a rectangle holding a cell that can fail keeps that order.
  const bool addNumber = op == DS_COMBINE_ADD && RValue_Kind(value) == VALUE_REAL;
  auto combine = [&](RValue* cell) {
    if (op == DS_COMBINE_SET) {
      RValue_Assign(cell, value);
    } else if (addNumber && cell->kind == VALUE_REAL) {
      cell->real += value->real;
    } else {
      DS_CombineValue(op, cell, value);
    }
  };
  if (!area.disk && (op == DS_COMBINE_SET || !AnyCellMayFail(*this, area))) {
    for (int32_t y = area.y0; y <= area.y1; ++y) {
      RValue* row = Cell(0, y);
      for (int32_t x = area.x0; x <= area.x1; ++x) combine(&row[x]);
    }
    return;
  }
  // Disks always come this way, as their cells need the Contains test.
  Visit(*this, area, [&](int32_t, int32_t, RValue* cell) {
    combine(cell);
    return true;
  });
}

void CDS_Grid::CombineGridRegion(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t x, int32_t y) {
  // Copies or combines a rectangle of source so that its first clipped cell lands at (x, y),
  // cutting off what falls outside this grid. The source may be this grid.
  if (cells == nullptr || source->cells == nullptr) return;
  int64_t sx0 = std::max(0, std::min(x1, x2));
  int64_t sx1 = std::min(std::max(x1, x2), source->width - 1);
  int64_t sy0 = std::max(0, std::min(y1, y2));
  int64_t sy1 = std::min(std::max(y1, y2), source->height - 1);
  const int64_t dx0 = std::max(x, 0);
  const int64_t dy0 = std::max(y, 0);
  // A negative target cuts the same number of columns from the source. With x = -2, source columns
  // 0 to 4 and a target 4 wide, sx0 becomes 2 and columns 2 to 4 land on 0 to 2.
  if (x < 0) sx0 -= x;
  if (y < 0) sy0 -= y;
  // A target beyond the right edge makes the added width negative, so sx1 falls below sx0 and the
  // test below returns.
  sx1 = std::min<int64_t>(sx1, sx0 + (width - 1 - dx0));
  sy1 = std::min<int64_t>(sy1, sy0 + (height - 1 - dy0));
  if (sx0 > sx1 || sy0 > sy1) return;
  // The source's values are not inspected; its having a proxy is taken as a sign that references
  // may arrive.
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_GRID, this);
  DsOwnerScope owner(gcProxy);
  // Within one grid, each source cell is read before the copy overwrites it.
  const bool backX = sx0 < dx0;
  const bool backY = sy0 < dy0;
  for (int64_t i = 0; i <= sx1 - sx0; ++i) {
    const int64_t sx = backX ? sx1 - i : sx0 + i;
    for (int64_t j = 0; j <= sy1 - sy0; ++j) {
      const int64_t sy = backY ? sy1 - j : sy0 + j;
      const int64_t dx = dx0 + sx - sx0;
      const int64_t dy = dy0 + sy - sy0;
      if (!source->Inside(int32_t(sx), int32_t(sy)) || !Inside(int32_t(dx), int32_t(dy))) continue;
      // A copy first: the source cell may be the destination cell's neighbour in
      // the same block, and an add can replace the destination's string.
      RValue v;
      // RValue_Assign releases what the slot held, so the fresh variable needs a valid content
      // first.
      RValue_SetUndefined(&v);
      RValue_Assign(&v, source->Cell(int32_t(sx), int32_t(sy)));
      DS_CombineValue(op, Cell(int32_t(dx), int32_t(dy)), &v);
      RValue_Free(&v);
    }
  }
}

double CDS_Grid::GetSum(const DsGridArea& area, int32_t* cellCount) const {
  double sum = 0;
  int32_t n = 0;
  Visit(*this, area, [&](int32_t, int32_t, RValue* cell) {
    // A cell that raises ends the scan before *cellCount is written. An empty area gives sum 0 and
    // count 0, so a caller that divides must check the count.
    sum += RValue_Kind(cell) == VALUE_REAL ? cell->real : QkGetReal(cell, 0);
    ++n;
    return true;
  });
  *cellCount = n;
  return sum;
}

double CDS_Grid::GetNumberSum(const DsGridArea& area, int32_t* cellCount) const {
  double sum = 0;
  int32_t n = 0;
  Visit(*this, area, [&](int32_t, int32_t, RValue* cell) {
    // Other kinds add neither to the sum nor to the count: 2, "a", 4 gives 6 with a count of 2.
    if (RValue_Kind(cell) == VALUE_REAL) {
      sum += cell->real;
      ++n;
    }
    return true;
  });
  *cellCount = n;
  return sum;
}

// The result points into the grid, so it holds only until the cells change. Equal cells do not
// replace the best one, so the first in visit order wins.
const RValue* CDS_Grid::GetExtreme(const DsGridArea& area, bool maximum, const char* warnName) const {
  const RValue* best = nullptr;
  bool mixed = false;
  Visit(*this, area, [&](int32_t, int32_t, RValue* cell) {
    if (best == nullptr) {
      best = cell;
      return true;
    }
    // Each cell is compared with the best so far; the flag makes the warning appear once per scan
    // rather than once per pair.
    if (warnName != nullptr && IsString(best) != IsString(cell)) mixed = true;
    const int c = RValue_Compare(best, cell, false, g_DsEpsilon);
    // For the maximum an incomparable cell (-2) takes over too.
    if (maximum ? c < 0 : c == 1) best = cell;
    return true;
  });
  if (mixed) g_Console->Output("Warning:: %s called on grid with mix of strings and numerical values\n", warnName);
  return best;
}

bool CDS_Grid::FindValue(const DsGridArea& area, const RValue* value, int32_t* fx, int32_t* fy) const {
  bool found = false;
  Visit(*this, area, [&](int32_t x, int32_t y, RValue* cell) {
    // Incomparable cells are not 0 either and are passed over. Columns are searched first, so a
    // match at (0, 5) is found before one at (1, 0); without a match the outputs are left
    // untouched.
    if (RValue_Compare(cell, value, false, g_DsEpsilon) != 0) return true;
    *fx = x;
    *fy = y;
    found = true;
    return false;
  });
  return found;
}
