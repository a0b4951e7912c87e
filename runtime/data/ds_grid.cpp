/*
 * Owns the cell block of a grid: making, resizing, copying, shuffling, sorting rows, and turning
 * it into text and back. Width and height are recorded even when no block could be made, so
 * CellCount, which tests the block, tells how many cells really exist. Code that moves values
 * calls GC_ValuesMoving first, because a marking done in slices resumes at a position and could
 * miss a value moved below it.
 */
#include "runtime/data/ds_grid.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/data/ds_sort.h"
#include "runtime/data/ds_text.h"
#include "runtime/platform/random.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/stream.h"
#include "runtime/value/gc_slices.h"

namespace {

constexpr int32_t kGridTag = 603;

// A zeroed cell block for w x h cells, or null (below 1 x 1, too large, or memory refused).
RValue* NewCells(int32_t w, int32_t h) {
  if (w < 1 || h < 1) return nullptr;
  RValue* block = nullptr;
  int32_t capacity = 0;
  if (!DS_GrowValues(&block, &capacity, int64_t(w) * int64_t(h))) return nullptr;
  return block;
}

}  // namespace

// SetSize frees the old cells first, which is harmless here because the members start out null and
// 0.
CDS_Grid::CDS_Grid(int32_t w, int32_t h) { SetSize(w, h); }

CDS_Grid::~CDS_Grid() { Destroy(); }

void CDS_Grid::FreeCells() { DS_FreeValues(&cells, CellCount()); }

// Leaves both pointers null, so the destructor can run after an explicit call without freeing
// twice.
void CDS_Grid::Destroy() {
  FreeCells();
  DS_DetachProxy(&gcProxy);
}

void CDS_Grid::Set(int32_t x, int32_t y, const RValue* value) {
  if (!Inside(x, y)) return;
  DS_StoreValueEnsuring(&gcProxy, DS_KIND_GRID, this, Cell(x, y), value);
}

void CDS_Grid::SetSize(int32_t newWidth, int32_t newHeight) {
  // Must come before width and height change, since the number of cells to release is computed
  // from them.
  FreeCells();
  cells = NewCells(newWidth, newHeight);
  width = newWidth;
  height = newHeight;
}

void CDS_Grid::Resize(int32_t newWidth, int32_t newHeight) {
  GC_ValuesMoving(gcProxy, 0, CellCount(), -1);
  RValue* old = cells;
  const int32_t oldWidth = width;
  const int32_t oldHeight = height;
  // Taken before the new size is stored; the final release needs the length of the old block.
  const int32_t oldCount = CellCount();
  cells = NewCells(newWidth, newHeight);
  width = newWidth;
  height = newHeight;
  if (old == nullptr) return;
  if (cells != nullptr) {
    // From 3 x 2 to 2 x 4 the overlap is 2 x 2, and cell (1, 1) goes from old[4] to cells[3].
    const int32_t w = std::min(oldWidth, newWidth);
    const int32_t h = std::min(oldHeight, newHeight);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // Moved, not copied: the old slot is left as the number 0.
        *Cell(x, y) = old[x + y * oldWidth];
        RValue_SetReal(&old[x + y * oldWidth], 0);
      }
    }
  }
  DS_FreeValues(&old, oldCount);
}

void CDS_Grid::Clear(const RValue* value) {
  const int32_t n = CellCount();
  if (n == 0) return;
  if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(&gcProxy, DS_KIND_GRID, this, value);
  for (int32_t i = 0; i < n; ++i) DS_StoreValue(gcProxy, &cells[i], value);
}

void CDS_Grid::CopyFrom(const CDS_Grid* source) {
  // Copying onto itself would free the source cells in SetSize before they are read.
  if (source == this) return;
  SetSize(source->width, source->height);
  // A source with a proxy may hold references, so one is made up front instead of testing each
  // value.
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_GRID, this);
  const int32_t n = std::min(CellCount(), source->CellCount());
  for (int32_t i = 0; i < n; ++i) DS_StoreValue(gcProxy, &cells[i], &source->cells[i]);
}

void CDS_Grid::Shuffle() {
  if (cells == nullptr) return;
  GC_ValuesMoving(gcProxy, 0, CellCount(), -1);
  // Eight swaps per cell: a 3 x 2 grid does 48 rounds.
  const int64_t rounds = int64_t(width) * height * 8;
  for (int64_t i = 0; i < rounds; ++i) {
    const int32_t x1 = int32_t(Random_NextBelow(width));
    const int32_t x2 = int32_t(Random_NextBelow(width));
    const int32_t y1 = int32_t(Random_NextBelow(height));
    const int32_t y2 = int32_t(Random_NextBelow(height));
    if (x1 != x2 || y1 != y2) std::swap(*Cell(x1, y1), *Cell(x2, y2));
  }
}

void CDS_Grid::SortByColumn(int32_t column, bool ascending) {
  if (cells == nullptr || column < 0 || column >= width) return;
  const size_t rowBytes = sizeof(RValue) * size_t(width);
  auto* rows = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(height), __FILE__, __LINE__, false));
  auto* keys = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * size_t(height), __FILE__, __LINE__, false));
  auto* sorted = static_cast<RValue*>(MemoryManager::Alloc(rowBytes * size_t(height), __FILE__, __LINE__, false));
  // Nothing has been changed yet, so if any of the three blocks is refused the grid keeps its
  // order.
  if (rows != nullptr && keys != nullptr && sorted != nullptr) {
    for (int32_t y = 0; y < height; ++y) {
      rows[y] = y;
      keys[y] = *Cell(column, y);  // a view: the sort neither copies nor frees
    }
    DS_SortRowsByKey(rows, height, keys, ascending);
    // Whole rows move: row i takes what row rows[i] held.
    GC_ValuesMoving(gcProxy, 0, CellCount(), -1);
    for (int32_t y = 0; y < height; ++y) std::memcpy(static_cast<void*>(&sorted[size_t(y) * width]), Cell(0, rows[y]), rowBytes);
    // After the swap, sorted is the old block. Its values now live in the new one, so it is freed
    // as plain memory without releasing them.
    std::swap(cells, sorted);
  }
  MemoryManager::Free(rows);
  MemoryManager::Free(keys);
  MemoryManager::Free(sorted);
}

void CDS_Grid::WriteToString(char** out) const {
  CStream* s = DS_BeginText(kGridTag);
  s->WriteInteger(width);
  s->WriteInteger(height);
  if (cells != nullptr) {
    // Columns outside, rows inside: a 2 x 2 grid writes (0,0), (0,1), (1,0), (1,1). ReadFromString
    // relies on the same order.
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t y = 0; y < height; ++y) WriteValue(s, Cell(x, y));
    }
  }
  *out = DS_EndText(s);
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
  DsTextReader r(text);
  if (r.tag < 601 || r.tag > 603) return false;
  r.SelectVersion(legacy);
  const int32_t w = int32_t(r.ReadU32());
  const int32_t h = int32_t(r.ReadU32());
  const int64_t n = w >= 1 && h >= 1 ? int64_t(w) * h : 0;
  // Failures up to here leave the grid as it was; from SetSize on, its old content is gone.
  if (!r.Take(n)) return false;
  SetSize(w, h);
  if (n > 0 && cells == nullptr) return false;
  for (int32_t x = 0; x < width && cells != nullptr; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      if (!r.ReadInto(Cell(x, y), &gcProxy, DS_KIND_GRID, this)) {
        // Drops the cells read so far: a failed read leaves a grid of the new size filled with 0.
        SetSize(w, h);
        return false;
      }
    }
  }
  return true;
}
