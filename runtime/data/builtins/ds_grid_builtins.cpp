// The ds_grid builtin family.
#include "runtime/data/builtins/ds_builtins.h"
#include "runtime/data/ds_family.h"
#include "runtime/data/ds_grid.h"
#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_tables.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/world/mp_grid.h"
#include "runtime/platform/real_to_int.h"

namespace {

// Both formats take their numbers in the order grid index, x, y, width, height. Cell (10,2) of an
// 8 by 8 grid 3 gives "Grid 3, index out of bounds writing [10,2] - size is [8,8]".
const char kWriting[] = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n";
const char kReading[] = "Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n";

using Family = DsFamily<CDS_Grid, &g_DsGrids, kRefTagDsGrid>;

// Resolves args[i] to a grid. Callers stop on null and leave result as it was; index, when given,
// receives the slot number used in messages.
CDS_Grid* Grid(RValue* args, int i = 0, int32_t* index = nullptr) { return Family::Arg(args, i, index); }

// The grid and the cell (x, y) of args 0, 1, 2.
struct CellArgs {
  CDS_Grid* grid = nullptr;
  // These defaults survive when no grid is found, so inside is false in that case too. Callers
  // must test grid before inside, because the outside path reads the grid's size.
  int32_t index = -1, x = 0, y = 0;
  bool inside = false;
};
// Resolves the grid first and converts x and y only if there is one. The bounds test is done once
// here, and callers rely on inside before they touch a cell.
CellArgs Cell(RValue* args) {
  CellArgs c;
  c.grid = Grid(args, 0, &c.index);
  if (c.grid == nullptr) return c;
  c.x = QkGetInt32(args, 1);
  c.y = QkGetInt32(args, 2);
  c.inside = c.grid->Inside(c.x, c.y);
  return c;
}
// Needs a non-null c.grid, since width and height are read from it.
void WarnOutside(const CellArgs& c, const char* format) {
  Code_Warning(format, c.index, c.x, c.y, c.grid->width, c.grid->height);
}

// Uses args 1 to 4, so builtins that take a rectangle and a value find the value at args[5].
DsGridArea RectangleArg(const CDS_Grid* g, RValue* args) {
  return g->Rectangle(QkGetInt32(args, 1), QkGetInt32(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4));
}
// Centre and radius stay reals, so fractions reach Disk unrounded. Only args 1 to 3 are used,
// which puts a following value at args[4], one place earlier than with a rectangle.
DsGridArea DiskArg(const CDS_Grid* g, RValue* args) {
  return g->Disk(QkGetReal(args, 1), QkGetReal(args, 2), QkGetReal(args, 3));
}

DATA_BUILTIN(F_DsGridCreate) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  // Result starts as a reference to index -1, so a bad size or a failed Reserve returns that
  // instead of a usable grid.
  DS_SetRef(&result, kRefTagDsGrid, -1);
  const int32_t w = QkGetInt32(args, 0);
  const int32_t h = QkGetInt32(args, 1);
  // Only negative sizes are refused: (0, 5) passes, (-1, 5) raises the error.
  if (w < 0 || h < 0) {
    Code_Error("ds_grid_create :: invalid ds_grid size (%d, %d)", w, h);
    return;
  }
  const int32_t index = g_DsGrids.Reserve();
  if (index < 0) return;
  g_DsGrids.slots[index] = new CDS_Grid(w, h);
  DS_SetRef(&result, kRefTagDsGrid, index);
}

DATA_BUILTIN(F_DsGridResize) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (CDS_Grid* g = Grid(args)) g->Resize(QkGetInt32(args, 1), QkGetInt32(args, 2));
}

// One body serves ds_grid_width and ds_grid_height; the template flag picks the field.
template <bool Width>
DATA_BUILTIN(F_DsGridDimension) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Grid* g = Grid(args)) Builtin_SetReal(result, Width ? g->width : g->height);
}

DATA_BUILTIN(F_DsGridClear) {
  if (!Builtin_CheckArgc(argc, 2)) return;
  if (CDS_Grid* g = Grid(args)) g->Clear(&args[1]);
}

// ds_grid_set and ds_grid_get: checked bodies warn outside the grid; unchecked
// ones skip the warning but never touch memory outside the cells.
template <bool Checked>
DATA_BUILTIN(F_DsGridSet) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  CellArgs c = Cell(args);
  if (c.grid == nullptr) return;
  if (!c.inside) {
    if (Checked) WarnOutside(c, kWriting);
    return;
  }
  c.grid->Set(c.x, c.y, &args[3]);
}

template <bool Checked>
DATA_BUILTIN(F_DsGridGet) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  CellArgs c = Cell(args);
  if (c.grid == nullptr) return;
  if (!c.inside) {
    if (Checked) WarnOutside(c, kReading);
    return;
  }
  // An outside cell has returned by now with result untouched, so Cell is only asked for
  // coordinates that passed Inside.
  Builtin_SetCopy(result, c.grid->Cell(c.x, c.y));
}

// Post selects which value is returned. With 5 in the cell and 7 being written, ds_grid_set_pre
// returns 7 and ds_grid_set_post returns 5. The outside warning here does not depend on the
// checked mode.
template <bool Post>
DATA_BUILTIN(F_DsGridSetPrePost) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  CellArgs c = Cell(args);
  if (c.grid == nullptr) return;
  if (!c.inside) {
    WarnOutside(c, kWriting);
    return;
  }
  // Must come before Set, which overwrites the old value that the Post form returns.
  Builtin_SetCopy(result, Post ? c.grid->Cell(c.x, c.y) : &args[3]);
  c.grid->Set(c.x, c.y, &args[3]);
}

template <int32_t Op>
DATA_BUILTIN(F_DsGridCombineCell) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  CellArgs c = Cell(args);
  if (c.grid == nullptr) return;
  if (!c.inside) {
    // Goes straight to the console rather than through Code_Warning, and DS_CheckedMode is not
    // consulted.
    g_Console->Output(kWriting, c.index, c.x, c.y, c.grid->width, c.grid->height);
    return;
  }
  c.grid->CombineCell(Op, c.x, c.y, &args[3]);
}

// Op is fixed at compile time by the row in kRows, so set, add and multiply differ only in the
// code passed to CombineArea.
template <int32_t Op>
DATA_BUILTIN(F_DsGridCombineRegion) {
  if (!Builtin_CheckArgc(argc, 6)) return;
  if (CDS_Grid* g = Grid(args)) g->CombineArea(Op, RectangleArg(g, args), &args[5]);
}

template <int32_t Op>
DATA_BUILTIN(F_DsGridCombineDisk) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  if (CDS_Grid* g = Grid(args)) g->CombineArea(Op, DiskArg(g, args), &args[4]);
}

// Both grids must resolve before anything is combined. The source is args[1], so the six
// coordinates start at args[2] and are handed on in script order.
template <int32_t Op>
DATA_BUILTIN(F_DsGridCombineGridRegion) {
  if (!Builtin_CheckArgc(argc, 8)) return;
  CDS_Grid* destination = Grid(args);
  if (destination == nullptr) return;
  CDS_Grid* source = Grid(args, 1);
  if (source == nullptr) return;
  destination->CombineGridRegion(Op, source, QkGetInt32(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4),
                                 QkGetInt32(args, 5), QkGetInt32(args, 6), QkGetInt32(args, 7));
}

// n comes back through the pointer and is the divisor for the mean: a sum of 10 with n = 4 gives
// 2.5. When n is 0 the mean is 0, which avoids dividing by zero.
template <bool Mean>
DATA_BUILTIN(F_DsGridGetSum) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  CDS_Grid* g = Grid(args);
  if (g == nullptr) return;
  int32_t n = 0;
  const double sum = g->GetSum(RectangleArg(g, args), &n);
  Builtin_SetReal(result, !Mean ? sum : (n > 0 ? sum / n : 0));
}

// Same mean rule as the rectangle form, but the total comes from GetNumberSum instead of GetSum.
template <bool Mean>
DATA_BUILTIN(F_DsGridGetDiskSum) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  CDS_Grid* g = Grid(args);
  if (g == nullptr) return;
  int32_t n = 0;
  const double sum = g->GetNumberSum(DiskArg(g, args), &n);
  Builtin_SetReal(result, !Mean ? sum : (n > 0 ? sum / n : 0));
}

// Reads DS_CheckedMode on each call, so the max and min builtins follow a mode change without
// being rebound. Outside checked mode GetExtreme receives a null name.
const char* WarnName(const char* name) { return DS_CheckedMode ? name : nullptr; }

template <bool Maximum>
DATA_BUILTIN(F_DsGridGetExtreme) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  CDS_Grid* g = Grid(args);
  if (g == nullptr) return;
  const char* name = Maximum ? "ds_grid_get_max" : "ds_grid_get_min";
  // A null answer from GetExtreme leaves result as it was.
  if (const RValue* v = g->GetExtreme(RectangleArg(g, args), Maximum, WarnName(name))) Builtin_SetCopy(result, v);
}

template <bool Maximum>
DATA_BUILTIN(F_DsGridGetDiskExtreme) {
  if (!Builtin_CheckArgc(argc, 4)) return;
  CDS_Grid* g = Grid(args);
  if (g == nullptr) return;
  const char* name = Maximum ? "ds_grid_get_disk_max" : "ds_grid_get_disk_min";
  if (const RValue* v = g->GetExtreme(DiskArg(g, args), Maximum, WarnName(name))) Builtin_SetCopy(result, v);
}

// What a value search answers: 0 exists, 1 x, 2 y.
template <int What>
void AnswerSearch(RValue& result, bool found, int32_t x, int32_t y) {
  // A match at (3, 5) answers 1, 3 or 5 for What 0, 1 or 2; no match answers 0, -1 or -1.
  if (What == 0) {
    Builtin_SetReal(result, found ? 1 : 0);
  } else {
    Builtin_SetReal(result, !found ? -1 : (What == 1 ? x : y));
  }
}

// The three rectangle searches run the same FindValue call and differ only in which part of the
// answer AnswerSearch returns.
template <int What>
DATA_BUILTIN(F_DsGridValue) {
  if (!Builtin_CheckArgc(argc, 6)) return;
  CDS_Grid* g = Grid(args);
  if (g == nullptr) return;
  int32_t x = -1;
  int32_t y = -1;
  const bool found = g->FindValue(RectangleArg(g, args), &args[5], &x, &y);
  AnswerSearch<What>(result, found, x, y);
}

template <int What>
DATA_BUILTIN(F_DsGridValueDisk) {
  if (!Builtin_CheckArgc(argc, 5)) return;
  CDS_Grid* g = Grid(args);
  if (g == nullptr) return;
  int32_t x = -1;
  int32_t y = -1;
  const bool found = g->FindValue(DiskArg(g, args), &args[4], &x, &y);
  AnswerSearch<What>(result, found, x, y);
}

DATA_BUILTIN(F_DsGridShuffle) {
  if (!Builtin_CheckArgc(argc, 1)) return;
  if (CDS_Grid* g = Grid(args)) g->Shuffle();
}

DATA_BUILTIN(F_DsGridSort) {
  if (!Builtin_CheckArgc(argc, 3)) return;
  if (CDS_Grid* g = Grid(args)) g->SortByColumn(QkGetInt32(args, 1), QkGetBool(args, 2));
}

// Takes both grids as plain numbers and does not go through Grid(), so resolving them is left to
// MPGrid_FromDsGrid. That call wants the mp grid first, the reverse of the script order. The
// callable is optional and is passed as null when only two arguments are given.
DATA_BUILTIN(F_DsGridToMpGrid) {
  if (!Builtin_CheckArgc(argc, 2, 3)) return;
  const int32_t dsGrid = Real_ToInt32(QkGetReal(args, 0));
  const int32_t mpGrid = Real_ToInt32(QkGetReal(args, 1));
  RValue* function = argc > 2 ? QkGetCallable(args, 2, self, other) : nullptr;
  MPGrid_FromDsGrid(mpGrid, dsGrid, function, self, other);
}

// The last column is the argument count given to Function_Add; ds_grid_to_mp_grid has -1 because
// its body accepts two or three. ds_grid_set and ds_grid_get start with their checked bodies until
// DS_SetGridChecks swaps them.
const BuiltinFunction kRows[] = {
    {"ds_grid_create", F_DsGridCreate, 2},
    {"ds_grid_destroy", Family::Destroy, 1},
    {"ds_grid_resize", F_DsGridResize, 3},
    {"ds_grid_copy", Family::Copy, 2},
    {"ds_grid_width", F_DsGridDimension<true>, 1},
    {"ds_grid_height", F_DsGridDimension<false>, 1},
    {"ds_grid_clear", F_DsGridClear, 2},
    {"ds_grid_set", F_DsGridSet<true>, 4},
    {"ds_grid_set_pre", F_DsGridSetPrePost<false>, 4},
    {"ds_grid_set_post", F_DsGridSetPrePost<true>, 4},
    {"ds_grid_add", F_DsGridCombineCell<DS_COMBINE_ADD>, 4},
    {"ds_grid_multiply", F_DsGridCombineCell<DS_COMBINE_MULTIPLY>, 4},
    {"ds_grid_set_region", F_DsGridCombineRegion<DS_COMBINE_SET>, 6},
    {"ds_grid_add_region", F_DsGridCombineRegion<DS_COMBINE_ADD>, 6},
    {"ds_grid_multiply_region", F_DsGridCombineRegion<DS_COMBINE_MULTIPLY>, 6},
    {"ds_grid_set_disk", F_DsGridCombineDisk<DS_COMBINE_SET>, 5},
    {"ds_grid_add_disk", F_DsGridCombineDisk<DS_COMBINE_ADD>, 5},
    {"ds_grid_multiply_disk", F_DsGridCombineDisk<DS_COMBINE_MULTIPLY>, 5},
    {"ds_grid_set_grid_region", F_DsGridCombineGridRegion<DS_COMBINE_SET>, 8},
    {"ds_grid_add_grid_region", F_DsGridCombineGridRegion<DS_COMBINE_ADD>, 8},
    {"ds_grid_multiply_grid_region", F_DsGridCombineGridRegion<DS_COMBINE_MULTIPLY>, 8},
    {"ds_grid_get", F_DsGridGet<true>, 3},
    {"ds_grid_get_sum", F_DsGridGetSum<false>, 5},
    {"ds_grid_get_mean", F_DsGridGetSum<true>, 5},
    {"ds_grid_get_max", F_DsGridGetExtreme<true>, 5},
    {"ds_grid_get_min", F_DsGridGetExtreme<false>, 5},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum<false>, 4},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskSum<true>, 4},
    {"ds_grid_get_disk_max", F_DsGridGetDiskExtreme<true>, 4},
    {"ds_grid_get_disk_min", F_DsGridGetDiskExtreme<false>, 4},
    {"ds_grid_value_exists", F_DsGridValue<0>, 6},
    {"ds_grid_value_x", F_DsGridValue<1>, 6},
    {"ds_grid_value_y", F_DsGridValue<2>, 6},
    {"ds_grid_value_disk_exists", F_DsGridValueDisk<0>, 5},
    {"ds_grid_value_disk_x", F_DsGridValueDisk<1>, 5},
    {"ds_grid_value_disk_y", F_DsGridValueDisk<2>, 5},
    {"ds_grid_shuffle", F_DsGridShuffle, 1},
    {"ds_grid_sort", F_DsGridSort, 3},
    {"ds_grid_write", Family::Write, 1},
    {"ds_grid_read", Family::Read<false>, 2},
    {"ds_grid_to_mp_grid", F_DsGridToMpGrid, -1},
};

}  // namespace

void DS_RegisterGridBuiltins() { Builtin_AddRows(kRows, int(sizeof kRows / sizeof kRows[0])); }

// Switches in two ways: the flag is read at call time through WarnName, while set and get are
// exchanged by name, so they need no mode test per call. The names must match the strings in
// kRows.
void DS_SetGridChecks(bool checked) {
  DS_CheckedMode = checked;
  Function_Replace("ds_grid_set", checked ? F_DsGridSet<true> : F_DsGridSet<false>);
  Function_Replace("ds_grid_get", checked ? F_DsGridGet<true> : F_DsGridGet<false>);
}
