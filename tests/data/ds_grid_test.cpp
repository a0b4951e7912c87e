/*
 * Checks the grid builtins: shapes and their clipping, arithmetic on mixed cell kinds, region
 * copies, sums and searches, and reordering. Each test makes its grids through the fixture,
 * changes them by builtin name through Call, and reads them back with At for one cell or Rows for
 * a whole grid. Coordinates are given as column then row, while the tables Rows returns are
 * indexed row first. Several expected results depend on cells being visited column by column.
 * Grids and the bounds-check switch are shared state; the base fixture destroys the grids after
 * each test and turns the checks on before each one.
 */
#include <cmath>

#include "data_test_support.h"
#include "runtime/data/ds_grid.h"
#include "runtime/platform/random.h"

using namespace datatest;

namespace {

class DsGrid : public DataTest {
 protected:
  // Keeps just the table index of the new grid; G turns it back into a reference for later calls.
  int32_t Create(int w, int h) { return Call("ds_grid_create", {Real(w), Real(h)}).Index(); }
  // Reads through the builtin and converts to a number, so it also suits cells that hold an
  // integer, which Rows would show as -1.
  double At(int32_t g, int x, int y) { return Call("ds_grid_get", {G(g), Real(x), Real(y)}).Number(); }
  // The grid's cells row by row as numbers (strings as -1).
  std::vector<std::vector<double>> Rows(int32_t g) {
    // Goes past the builtins to the stored cells, so reading prints no warnings. The index must
    // name a living grid, as the result is used without a null check.
    CDS_Grid* grid = g_DsGrids.Get(g);
    std::vector<std::vector<double>> rows(size_t(grid->height), std::vector<double>(size_t(grid->width)));
    for (int y = 0; y < grid->height; ++y) {
      for (int x = 0; x < grid->width; ++x) {
        const RValue* c = grid->Cell(x, y);
        // The kind must be exactly real: booleans, integers and undefined become -1 as well, so
        // compare through Rows only grids filled with reals.
        rows[size_t(y)][size_t(x)] = RValue_Kind(c) == VALUE_REAL ? c->real : -1;
      }
    }
    return rows;
  }
  static RValue G(int32_t i) { return Ref(kRefTagDsGrid, i); }
};

}  // namespace

TEST_F(DsGrid, ShapesClipToTheGrid) {
  // The region's corners may come in either order: columns -3 to 5 clip to 0 to 3, rows 2 to 5
  // clip to 2 and 3. A disk takes cells whose distance from the centre is at most the radius: from
  // (1.5, 1.5) the four middle cells are about 0.71 away and (0, 1) about 1.58. Radius 0 still
  // takes the centre cell, and a NaN centre takes none.
  const struct {
    const char* builtin;
    std::vector<double> shape;
    std::vector<std::vector<double>> rows;
  } cases[] = {
      {"ds_grid_set_region", {5, 5, -3, 2}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
      {"ds_grid_set_disk", {1.5, 1.5, 1}, {{0, 0, 0, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 0}}},
      {"ds_grid_set_disk", {1, 1, 0}, {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"ds_grid_set_disk", {100, 0, 2}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"ds_grid_set_disk", {NAN, 0, 3}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    const int32_t g = Create(4, 4);
    // Builds the argument list in the builtins' order: grid, the shape's numbers, then the value
    // 1. Regions have four numbers and disks three, so the list's length varies by row.
    std::vector<RValue> args{G(g)};
    for (double v : c.shape) args.push_back(Real(v));
    args.push_back(Real(1));
    Call(c.builtin, args);
    EXPECT_EQ(Rows(g), c.rows) << c.builtin << " " << c.shape[0];
  }
  // A grid made with a zero side has no cells but keeps its numbers.
  const int32_t empty = Create(0, 5);
  EXPECT_EQ(Call("ds_grid_width", {G(empty)}).Number(), 0);
  EXPECT_EQ(Call("ds_grid_height", {G(empty)}).Number(), 5);
  Call("ds_grid_set_region", {G(empty), Real(0), Real(0), Real(9), Real(9), Real(1)});
  Call("ds_grid_set_disk", {G(empty), Real(0), Real(0), Real(9), Real(1)});
  EXPECT_EQ(Call("ds_grid_get_sum", {G(empty), Real(0), Real(0), Real(9), Real(9)}).Number(), 0);
  EXPECT_EQ(ErrorIn("ds_grid_create", {Real(-1), Real(3)}), "ds_grid_create :: invalid ds_grid size (-1, 3)");
}

TEST_F(DsGrid, CombiningCellsByKind) {
  const int32_t g = Create(3, 1);
  Call("ds_grid_set", {G(g), Real(0), Real(0), Str("ab")});
  Call("ds_grid_add", {G(g), Real(0), Real(0), Str("cd")});
  EXPECT_EQ(Call("ds_grid_get", {G(g), Real(0), Real(0)}).Text(), "abcd");
  Call("ds_grid_add", {G(g), Real(0), Real(0), Real(1)});
  EXPECT_EQ(At(g, 0, 0), 1);  // a string side: the value replaces the cell
  Call("ds_grid_set", {G(g), Real(1), Real(0), Str("s")});
  // Multiplying a string cell by a number leaves the text as it was, unlike adding, which replaced
  // it.
  Call("ds_grid_multiply", {G(g), Real(1), Real(0), Real(3)});
  EXPECT_EQ(Call("ds_grid_get", {G(g), Real(1), Real(0)}).Text(), "s");
  Call("ds_grid_set", {G(g), Real(2), Real(0), I32(4)});
  // The integer cell is multiplied by the full factor: 4 * 2.5 = 10. Cutting the factor to an
  // integer would give 8.
  Call("ds_grid_multiply_region", {G(g), Real(2), Real(0), Real(2), Real(0), Real(2.5)});
  EXPECT_EQ(At(g, 2, 0), 10);
  // A joined text keeps at most 1023 bytes.
  Call("ds_grid_set", {G(g), Real(0), Real(0), Str(std::string(1000, 'x').c_str())});
  // 1000 + 100 bytes would make 1100, so the last 77 are dropped without an error.
  Call("ds_grid_add", {G(g), Real(0), Real(0), Str(std::string(100, 'y').c_str())});
  EXPECT_EQ(Call("ds_grid_get", {G(g), Real(0), Real(0)}).Text().size(), 1023u);
  // Outside the grid: the set warns, add prints, nothing changes.
  CaptureConsole console;
  Call("ds_grid_set", {G(g), Real(5), Real(0), Real(1)});
  Call("ds_grid_add", {G(g), Real(5), Real(0), Real(1)});
  EXPECT_EQ(Call("ds_grid_get", {G(g), Real(-1), Real(0)}).Kind(), VALUE_UNDEFINED);
  const std::string size = "[5,0] - size is [3,1]\n";
  EXPECT_NE(console.text.find("Warning! - "), std::string::npos);
  EXPECT_NE(console.text.find("index out of bounds writing " + size), std::string::npos);
  EXPECT_NE(console.text.find("index out of bounds reading [-1,0] - size is [3,1]\n"), std::string::npos);
  // The pre form returns the value just stored and the post form the one it replaced. Both return
  // 8 here, but the cell now holds 9, which the read further down confirms.
  EXPECT_EQ(Call("ds_grid_set_pre", {G(g), Real(1), Real(0), Real(8)}).Number(), 8);
  EXPECT_EQ(Call("ds_grid_set_post", {G(g), Real(1), Real(0), Real(9)}).Number(), 8);
  // Unchecked accessors keep quiet but still never touch memory outside the cells.
  DS_SetGridChecks(false);
  // Drops the earlier warnings, so that the final comparison with an empty text covers just the
  // unchecked calls.
  console.text.clear();
  Call("ds_grid_set", {G(g), Real(1000000), Real(0), Real(1)});
  EXPECT_EQ(Call("ds_grid_get", {G(g), Real(-1000000), Real(7)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(At(g, 1, 0), 9);
  EXPECT_EQ(console.text, "");
}

// A region operation is not undone when it fails: cells visited before the error keep their new
// values. The order here is (0, 0), (0, 1), (1, 0), (1, 1), and the third cell raises.
TEST_F(DsGrid, AFailingCellStopsARegionInVisitOrder) {
  const int32_t g = Create(2, 2);
  Call("ds_grid_set", {G(g), Real(1), Real(0), Undef()});
  EXPECT_EQ(ErrorIn("ds_grid_add_region", {G(g), Real(0), Real(0), Real(1), Real(1), Real(5)}),
            "REAL argument incorrect type undefined");
  // Column 0 was done before the undefined cell at (1, 0); (1, 1) was not reached.
  EXPECT_EQ(At(g, 0, 0), 5);
  EXPECT_EQ(At(g, 0, 1), 5);
  EXPECT_EQ(At(g, 1, 1), 0);
}

TEST_F(DsGrid, GridRegionsCopyWithoutOverwritingTheirSource) {
  const int32_t g = Create(5, 1);
  // Fills the row with 1 2 3 4 5, so every cell shows where its value came from.
  for (int x = 0; x < 5; ++x) Call("ds_grid_set", {G(g), Real(x), Real(0), Real(x + 1)});
  // (0,0)-(2,0) onto itself at (1,0): a shift right by one.
  Call("ds_grid_set_grid_region", {G(g), G(g), Real(0), Real(0), Real(2), Real(0), Real(1), Real(0)});
  // A plain left-to-right copy would read cells it had just written and give 1 1 1 1 5.
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{1, 1, 2, 3, 5}}));
  // And left by one.
  Call("ds_grid_set_grid_region", {G(g), G(g), Real(1), Real(0), Real(4), Real(0), Real(0), Real(0)});
  // The opposite shift catches the opposite mistake: copying right to left would spread the last 5
  // over the whole row. Cell 4 is outside the target and keeps its value.
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{1, 2, 3, 5, 5}}));
  // From another grid, clipped at the destination, with a negative target.
  const int32_t src = Create(3, 3);
  Call("ds_grid_set_region", {G(src), Real(0), Real(0), Real(2), Real(2), Real(7)});
  const int32_t dst = Create(2, 2);
  // Source cell (x, y) lands on (x - 1, y + 1). Source row 0 fills the destination's row 1 from
  // columns 1 and 2; column 0 and the lower rows fall outside. Nothing maps to row 0, which stays
  // 0.
  Call("ds_grid_add_grid_region", {G(dst), G(src), Real(0), Real(0), Real(2), Real(2), Real(-1), Real(1)});
  EXPECT_EQ(Rows(dst), (std::vector<std::vector<double>>{{0, 0}, {7, 7}}));
}

TEST_F(DsGrid, SumsScansAndSearches) {
  const int32_t g = Create(1, 3);
  Call("ds_grid_set", {G(g), Real(0), Real(0), Real(3)});
  Call("ds_grid_set", {G(g), Real(0), Real(1), Str("x")});
  Call("ds_grid_set", {G(g), Real(0), Real(2), Real(5)});
  CaptureConsole console;
  EXPECT_EQ(Call("ds_grid_get_max", {G(g), Real(0), Real(0), Real(0), Real(2)}).Number(), 5);
  // Compares the whole console text, so the warning must appear once for the scan, not once per
  // cell.
  EXPECT_EQ(console.text,
            "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
  // 3 against the string gives 1, so the string takes over the minimum, and the
  // string against 5 gives 1 again: the scan ends on 5.
  EXPECT_EQ(Call("ds_grid_get_min", {G(g), Real(0), Real(0), Real(0), Real(2)}).Number(), 5);
  EXPECT_EQ(ErrorIn("ds_grid_get_sum", {G(g), Real(0), Real(0), Real(0), Real(2)}),
            "ds_grid_get_sum argument 1 incorrect type (string) expecting a Number (QkGR)");
  // Sums: the rectangle reads every cell as a number, the disk only real cells.
  const int32_t n = Create(3, 1);
  Call("ds_grid_set", {G(n), Real(0), Real(0), Real(2)});
  Call("ds_grid_set", {G(n), Real(1), Real(0), Bool(true)});
  Call("ds_grid_set", {G(n), Real(2), Real(0), I32(4)});
  // The boolean counts as 1 and the integer as 4: 2 + 1 + 4 = 7, and the mean divides by all three
  // cells.
  EXPECT_EQ(Call("ds_grid_get_sum", {G(n), Real(0), Real(0), Real(2), Real(0)}).Number(), 7);
  EXPECT_NEAR(Call("ds_grid_get_mean", {G(n), Real(0), Real(0), Real(2), Real(0)}).Number(), 7.0 / 3, 1e-12);
  EXPECT_EQ(Call("ds_grid_get_disk_sum", {G(n), Real(1), Real(0), Real(5)}).Number(), 2);
  // Radius 5 covers all three cells but just one is real, and the mean divides by the cells that
  // were counted: 2 / 1, not 2 / 3.
  EXPECT_EQ(Call("ds_grid_get_disk_mean", {G(n), Real(1), Real(0), Real(5)}).Number(), 2);
  // A rectangle wholly outside the grid has no cell to start from, so the maximum is undefined,
  // not 0.
  EXPECT_EQ(Call("ds_grid_get_max", {G(n), Real(5), Real(5), Real(9), Real(9)}).Kind(), VALUE_UNDEFINED);
  // Searches visit columns first.
  const int32_t s = Create(4, 4);
  // Two cells hold 9. Going by columns finds (1, 3) first; going by rows would find (2, 0), so the
  // answers 1 and 3 fix the order.
  Call("ds_grid_set", {G(s), Real(2), Real(0), Real(9)});
  Call("ds_grid_set", {G(s), Real(1), Real(3), Real(9)});
  EXPECT_EQ(Call("ds_grid_value_x", {G(s), Real(0), Real(0), Real(3), Real(3), Real(9)}).Number(), 1);
  EXPECT_EQ(Call("ds_grid_value_y", {G(s), Real(0), Real(0), Real(3), Real(3), Real(9)}).Number(), 3);
  EXPECT_EQ(Call("ds_grid_value_exists", {G(s), Real(0), Real(0), Real(0), Real(3), Real(9)}).Number(), 0);
  EXPECT_EQ(Call("ds_grid_value_disk_x", {G(s), Real(2), Real(0), Real(0.5), Real(9)}).Number(), 2);
  // This disk covers (0, 0), (1, 0) and (0, 1), none of which holds 9; a failed position search
  // returns -1.
  EXPECT_EQ(Call("ds_grid_value_disk_y", {G(s), Real(0), Real(0), Real(1), Real(9)}).Number(), -1);
}

TEST_F(DsGrid, SortShuffleResizeAndCopy) {
  const int32_t g = Create(2, 2);
  Call("ds_grid_set", {G(g), Real(0), Real(0), Real(1)});
  Call("ds_grid_set", {G(g), Real(1), Real(0), Real(9)});
  Call("ds_grid_set", {G(g), Real(0), Real(1), Real(2)});
  Call("ds_grid_set", {G(g), Real(1), Real(1), Real(3)});
  // Sorts by column 1 ascending and moves whole rows: 3 comes before 9, so the 2 travels with the
  // 3.
  Call("ds_grid_sort", {G(g), Real(1), Bool(true)});
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{2, 3}, {1, 9}}));
  Call("ds_grid_sort", {G(g), Real(2), Bool(true)});  // a column outside: nothing
  EXPECT_EQ(Rows(g), (std::vector<std::vector<double>>{{2, 3}, {1, 9}}));
  // A shuffle keeps every value; the same seed gives the same layout.
  const int32_t a = Create(3, 3);
  const int32_t b = Create(3, 3);
  for (int i = 0; i < 9; ++i) {
    Call("ds_grid_set", {G(a), Real(i % 3), Real(i / 3), Real(i)});
    Call("ds_grid_set", {G(b), Real(i % 3), Real(i / 3), Real(i)});
  }
  Random_SetSeed(7);
  Call("ds_grid_shuffle", {G(a)});
  // The seed must be set again right before the second shuffle, since the first one has already
  // drawn from the generator.
  Random_SetSeed(7);
  Call("ds_grid_shuffle", {G(b)});
  EXPECT_EQ(Rows(a), Rows(b));
  double total = 0;
  for (const auto& row : Rows(a)) {
    for (double v : row) total += v;
  }
  EXPECT_EQ(total, 36);
  // Resize keeps the overlap in place; new cells are 0.
  const int32_t r = Create(3, 3);
  // Values start at 1, so a 0 after the resize can only be a new cell. Going from 3x3 to 2x4 drops
  // column 2 and adds row 3, while the remaining values keep their coordinates.
  for (int i = 0; i < 9; ++i) Call("ds_grid_set", {G(r), Real(i % 3), Real(i / 3), Real(i + 1)});
  Call("ds_grid_resize", {G(r), Real(2), Real(4)});
  EXPECT_EQ(Rows(r), (std::vector<std::vector<double>>{{1, 2}, {4, 5}, {7, 8}, {0, 0}}));
  // The destination comes first. The 2x2 grid takes over the source's 2x4 shape along with its
  // values.
  Call("ds_grid_copy", {G(g), G(r)});
  EXPECT_EQ(Rows(g), Rows(r));
}
