// Copies between motion-planning grids and ds_grids: mp_grid_to_ds_grid and
// ds_grid_to_mp_grid with and without a deciding function.
#include <string>
#include <vector>

#include "data_test_support.h"
#include "runtime/data/ds_grid.h"
#include "runtime/value/method_value.h"
#include "runtime/world/mp_grid.h"

using namespace datatest;

namespace {

struct CallSeen {
  double value, h, v;
  bool operator==(const CallSeen&) const = default;
};
std::vector<CallSeen> g_Seen;
int32_t g_DestroyGridAt = -1;  // the call that destroys motion-planning grid 0

// Blocks cells whose value is more than 2 and records what it was given.
void BlockAboveTwo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  ASSERT_EQ(argc, 3);
  g_Seen.push_back({RValue_ToReal(&args[0]), args[1].real, args[2].real});
  if (int32_t(g_Seen.size()) - 1 == g_DestroyGridAt) MPGrid_Destroy(0);
  RValue_SetReal(&result, RValue_ToReal(&args[0]) > 2 ? 1 : 0);
}

// Answers with a string, then raises: what the copy holds for the call must be
// let go of as the error leaves.
void AnswerThenRaise(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetString(&result, "an answer the error leaves behind");
  Code_Error("the deciding function failed");
}

class MPGridDsGrid : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    if (Function_FindBuiltin("test_block_above_two") < 0) {
      Function_Add("test_block_above_two", BlockAboveTwo, -1, false);
    }
    if (Function_FindBuiltin("test_answer_then_raise") < 0) {
      Function_Add("test_answer_then_raise", AnswerThenRaise, -1, false);
    }
    g_Seen.clear();
    g_DestroyGridAt = -1;
  }
  void TearDown() override {
    MPGrid_FreeAll();
    DataTest::TearDown();
  }
  // A 3 x 2 ds_grid holding 0 1 2 / 3 4 "x".
  static int32_t DsGridOfSix() {
    const int32_t g = Call("ds_grid_create", {Real(3), Real(2)}).Index();
    const std::vector<RValue> values{Real(0), Real(1), Real(2), Real(3), Real(4), Str("x")};
    for (int i = 0; i < 6; ++i) {
      Call("ds_grid_set", {Ref(kRefTagDsGrid, g), Real(i % 3), Real(i / 3), values[size_t(i)]});
    }
    return g;
  }
  static std::vector<int32_t> RowsOf(const CGrid* grid) {
    std::vector<int32_t> cells;
    for (int32_t v = 0; v < grid->VCells(); ++v) {
      for (int32_t h = 0; h < grid->HCells(); ++h) cells.push_back(grid->Cell(h, v));
    }
    return cells;
  }
};

}  // namespace

TEST_F(MPGridDsGrid, MpGridCopiesIntoAMatchingDsGrid) {
  const int32_t mp = MPGrid_Create(0, 0, 3, 2, 8, 8);
  MPGrid_Get(mp)->Cell(2, 0) = MP_CELL_BLOCKED;
  MPGrid_Get(mp)->Cell(0, 1) = MP_CELL_BLOCKED;
  const int32_t ds = DsGridOfSix();
  MPGrid_ToDsGrid(mp, ds);
  const CDS_Grid* grid = g_DsGrids.Get(ds);
  std::vector<double> cells;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      ASSERT_EQ(RValue_Kind(grid->Cell(x, y)), VALUE_REAL);
      cells.push_back(grid->Cell(x, y)->real);
    }
  }
  EXPECT_EQ(cells, (std::vector<double>{0, 0, -1, -1, 0, 0}));
}

TEST_F(MPGridDsGrid, BadGridsAndSizesAreRefused) {
  const int32_t mp = MPGrid_Create(0, 0, 3, 2, 8, 8);
  const int32_t other = MPGrid_Create(0, 0, 2, 3, 8, 8);
  const int32_t ds = DsGridOfSix();
  const struct {
    int32_t mp, ds;
    const char* to, *from;
  } cases[] = {
      {mp, 99, "Invalid source or destination grid", "ds_grid_to_mp_grid :: Invalid source or destination grid"},
      {7, ds, "Invalid source or destination grid", "ds_grid_to_mp_grid :: Invalid source or destination grid"},
      {-1, -1, "Invalid source or destination grid", "ds_grid_to_mp_grid :: Invalid source or destination grid"},
      {other, ds, "Error, grid sizes do not match (mp_grid_to_ds_grid) ",
       "ds_grid_to_mp_grid :: Error, grid sizes do not match"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { MPGrid_ToDsGrid(c.mp, c.ds); }), c.to) << c.mp << ", " << c.ds;
    EXPECT_EQ(ErrorIn("ds_grid_to_mp_grid", {Real(c.ds), Real(c.mp)}), c.from) << c.mp << ", " << c.ds;
  }
}

TEST_F(MPGridDsGrid, DsGridValuesBlockCellsWithOrWithoutAFunction) {
  const int32_t mp = MPGrid_Create(0, 0, 3, 2, 8, 8);
  const int32_t ds = DsGridOfSix();
  // Non-zero blocks; a string reads as a number (here 0).
  Call("ds_grid_set", {Ref(kRefTagDsGrid, ds), Real(2), Real(1), Str("0")});
  Call("ds_grid_to_mp_grid", {Ref(kRefTagDsGrid, ds), Real(mp)});
  EXPECT_EQ(RowsOf(MPGrid_Get(mp)), (std::vector<int32_t>{0, -1, -1, -1, -1, 0}));
  // The function decides, called row by row with (value, h, v).
  Call("ds_grid_to_mp_grid", {Ref(kRefTagDsGrid, ds), Real(mp), Real(Function_FindBuiltin("test_block_above_two"))});
  EXPECT_EQ(RowsOf(MPGrid_Get(mp)), (std::vector<int32_t>{0, 0, 0, -1, -1, 0}));
  EXPECT_EQ(g_Seen, (std::vector<CallSeen>{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 0, 1}, {4, 1, 1}, {0, 2, 1}}));
}

// A function that destroys the grid being filled stops the copy, and nothing is
// written to the freed grid.
TEST_F(MPGridDsGrid, AFunctionDestroyingTheGridEndsTheCopy) {
  const int32_t mp = MPGrid_Create(0, 0, 3, 2, 8, 8);
  ASSERT_EQ(mp, 0);
  const int32_t ds = DsGridOfSix();
  g_DestroyGridAt = 2;
  Call("ds_grid_to_mp_grid", {Ref(kRefTagDsGrid, ds), Real(mp), Real(Function_FindBuiltin("test_block_above_two"))});
  EXPECT_EQ(MPGrid_Get(mp), nullptr);
  EXPECT_EQ(g_Seen.size(), 3u);
}

// A deciding function that raises ends the copy with its error, and the cell's
// copy, the callable and the answer are released (the leak check watches).
TEST_F(MPGridDsGrid, AFunctionThatRaisesLeavesNothingHeld) {
  const int32_t mp = MPGrid_Create(0, 0, 3, 2, 8, 8);
  const int32_t ds = DsGridOfSix();
  Call("ds_grid_set", {Ref(kRefTagDsGrid, ds), Real(0), Real(0), Str("a cell the copy holds while the call runs")});
  RValue method;
  RValue_SetUndefined(&method);
  Method_CreateForIndex(&method, Function_FindBuiltin("test_answer_then_raise"));
  ASSERT_EQ(RValue_Kind(&method), uint32_t(VALUE_OBJECT));
  EXPECT_EQ(ErrorIn("ds_grid_to_mp_grid", {Ref(kRefTagDsGrid, ds), Real(mp), method}), "the deciding function failed");
  Call("ds_grid_destroy", {Ref(kRefTagDsGrid, ds)});
}
