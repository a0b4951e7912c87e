// Motion planning of an instance: linear and potential-field steps, the walks
// recorded into paths, their builtins, and instances added to motion-planning grids.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "collision_fixture.h"
#include "runtime/run/builtins/motion_planning_builtins.h"
#include "runtime/run/motion_planning.h"
#include "runtime/world/mp_grid.h"
#include "runtime/world/path.h"
#include "support/raised_error.h"

namespace {

// Objects: 0 the mover, 1 a solid wall, 2 a non-solid marker; 10x10 boxes.
class MotionPlanning : public CollisionFixture {
 protected:
  // g_MPPotential is a global that tests here overwrite, so each test starts from the default
  // settings again. The three objects share sprite 0 and differ in their flags, so a result that
  // differs between the wall and the marker comes down to solidity or to the object asked for.
  void SetUp() override {
    CollisionFixture::SetUp();
    g_MPPotential = MP_PotentialSettings{};
    AddSprite(0, 10, 10);
    AddObject(0)->m_spriteIndex = 0;
    AddObject(1, OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_BOX_TRACKED | OBJECT_DEF_FLAG_SOLID)->m_spriteIndex = 0;
    AddObject(2)->m_spriteIndex = 0;
  }
  // Grids and paths live in global tables. Emptying them keeps indices predictable: the grid test
  // expects its first grid at index 0, and other checks use 7 and 99 as paths that do not exist.
  void TearDown() override {
    g_MPPotential = MP_PotentialSettings{};
    MPGrid_FreeAll();
    Path_FreeAll();
    CollisionFixture::TearDown();
  }
  // Calls a motion-planning builtin by its row, with real arguments.
  static RValue CallBuiltin(const char* name, CInstance* self, const std::vector<double>& values) {
    // Looks the row up by name and calls its function with self as both self and other. An error
    // raised by the builtin passes through to the caller, so checks for errors wrap this call in
    // RaisedErrorOf. An unknown name fails the test without ending it and gives undefined.
    std::vector<RValue> args(values.size());
    for (size_t i = 0; i < values.size(); ++i) RValue_SetReal(&args[i], values[i]);
    RValue result;
    RValue_SetUndefined(&result);
    for (size_t i = 0; i < kMotionPlanningBuiltinCount; ++i) {
      if (std::strcmp(kMotionPlanningBuiltins[i].name, name) == 0) {
        kMotionPlanningBuiltins[i].function(result, self, self, int(args.size()), args.data());
        return result;
      }
    }
    ADD_FAILURE() << name << " is not a row";
    return result;
  }
  // Drops each point's speed, so that walks can be compared as plain lists of places. The
  // comparison is exact, which works because the expected coordinates are whole numbers.
  static std::vector<std::pair<float, float>> PointsOf(const CPath* path) {
    std::vector<std::pair<float, float>> points;
    for (int32_t i = 0; i < path->GetNumber(); ++i) points.emplace_back(path->GetPoint(i).x, path->GetPoint(i).y);
    return points;
  }
};

// Directions are in degrees, counterclockwise on a screen whose y grows downwards: an offset of
// (0, -1) is up and gives 90. The zero offset has no direction and gives 0.
TEST_F(MotionPlanning, DirectionOfAnOffsetTable) {
  const struct {
    float dx, dy, direction;
  } cases[] = {{1, 0, 0}, {0, -1, 90}, {-1, 0, 180}, {0, 1, 270}, {0, 0, 0}, {1, -1, 45}, {1, 1, 315}, {-1, 1, 225}};
  for (const auto& c : cases) {
    EXPECT_NEAR(MP_DirectionOf(c.dx, c.dy), c.direction, 1e-4) << c.dx << ", " << c.dy;
  }
}

TEST_F(MotionPlanning, LinearStepTable) {
  // The mover starts at (0, 0) facing 0; the wall stands at (30, 0), the marker at (0, 30).
  const struct {
    const char* name;
    float x, y, step;
    // The first member is the target, an object index or kTargetAll. The second says whether
    // non-solid instances count too. It matters for kTargetAll: the {2, false} case is still
    // stopped by the non-solid marker, since that object was asked for by index.
    MP_Obstacles obstacles;
    // True when the goal lay within one step, even if an obstacle kept the mover from going there:
    // with the goal at 25 and a step of 30 the answer is true while the mover stays at 0.
    bool reached;
    float endX, endY, direction;
  } cases[] = {
      {"towards the right", 12, 0, 5, {kTargetAll, false}, false, 5, 0, 0},
      {"upwards", 0, -12, 5, {kTargetAll, true}, false, 0, -5, 90},
      {"within one step", 3, -4, 5, {kTargetAll, true}, true, 3, -4, 53.130104f},
      {"standing on the goal", 0, 0, 5, {kTargetAll, true}, true, 0, 0, 0},
      {"solid wall one step away", 25, 0, 30, {kTargetAll, false}, true, 0, 0, 0},
      {"solid wall further away", 80, 0, 25, {kTargetAll, false}, false, 0, 0, 0},
      {"non-solid marker, solid only", 0, 25, 30, {kTargetAll, false}, true, 0, 25, 270},
      {"non-solid marker, every instance", 0, 25, 30, {kTargetAll, true}, true, 0, 0, 0},
      {"marker object", 0, 25, 30, {2, false}, true, 0, 0, 0},
      {"wall object, passing the marker", 0, 25, 30, {1, false}, true, 0, 25, 270},
  };
  for (const auto& c : cases) {
    // Each case needs fresh instances, because a step that succeeds moves and turns the mover. A
    // blocked step does neither: in the marker cases that end at (0, 0) the direction stays 0
    // instead of becoming 270.
    CInstance* self = Make(0, 0, 0);
    CInstance* wall = Make(1, 30, 0);
    CInstance* marker = Make(2, 0, 30);
    EXPECT_EQ(MP_LinearStep(self, c.obstacles, c.x, c.y, c.step), c.reached) << c.name;
    EXPECT_NEAR(self->i_x, c.endX, 1e-4) << c.name;
    EXPECT_NEAR(self->i_y, c.endY, 1e-4) << c.name;
    EXPECT_NEAR(self->i_direction, c.direction, 1e-3) << c.name;
    // Instances left over from this case would be obstacles for the next one.
    Delete(self);
    Delete(wall);
    Delete(marker);
  }
}

TEST_F(MotionPlanning, LinearPathRecordsTheWalkAndPutsTheInstanceBack) {
  CInstance* self = Make(0, 0, 0);
  // The walk heads in direction 0, so an odd starting direction shows whether the old one is
  // restored afterwards.
  self->SetDirection(123);
  Make(1, 30, 0);
  CPath* path = Path_Get(Path_Add());
  // A point from before the call, to show that recording replaces the path's contents instead of
  // adding to them.
  path->AddPoint(-1, -1, 50);
  // Steps of 4 reach 4 and 8. The remaining 2 is less than a step, so the last point is the goal
  // itself, not 12.
  EXPECT_TRUE(MP_LinearPath(self, path, {kTargetAll, false}, 10, 0, 4));
  EXPECT_EQ(PointsOf(path), (std::vector<std::pair<float, float>>{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
  EXPECT_FALSE(path->GetClosed());
  EXPECT_EQ(path->GetKind(), PATH_KIND_STRAIGHT);
  EXPECT_EQ(path->GetPoint(1).speed, 100);
  EXPECT_EQ(self->i_x, 0);
  EXPECT_EQ(self->i_y, 0);
  EXPECT_EQ(self->i_direction, 123);
  // Stopped by the wall at (30, 0): the walk up to where it stood still.
  EXPECT_FALSE(MP_LinearPath(self, path, {kTargetAll, false}, 60, 0, 8));
  // At 16 the box covers 16 to 26. The next step would cover 24 to 34 and overlap the wall at 30,
  // so the walk ends, and the place where it stood still is not recorded twice.
  EXPECT_EQ(PointsOf(path), (std::vector<std::pair<float, float>>{{0, 0}, {8, 0}, {16, 0}}));
  EXPECT_EQ(self->i_x, 0);
  // No step: nothing recorded, the path kept.
  EXPECT_FALSE(MP_LinearPath(self, path, {kTargetAll, false}, 60, 0, 0));
  // The three points are those of the previous walk: a zero step is refused before the path is
  // cleared.
  EXPECT_EQ(path->GetNumber(), 3);
}

// A tiny step over a huge distance stops at a bounded number of points.
TEST_F(MotionPlanning, RecordedWalksAreBounded) {
  CInstance* self = Make(0, 0, 0);
  CPath* path = Path_Get(Path_Add());
  EXPECT_FALSE(MP_LinearPath(self, path, {kTargetAll, false}, 1e9f, 0, 1));
  EXPECT_EQ(path->GetNumber(), kMPMaxPathPoints);
  // With a factor of 10 the permitted length is ten times the distance, so it is the point limit
  // that ends this walk, not the length limit.
  EXPECT_FALSE(MP_PotentialPath(self, path, {kTargetAll, false}, 1e9f, 0, 1, 10));
  EXPECT_EQ(path->GetNumber(), kMPMaxPathPoints);
  EXPECT_EQ(self->i_x, 0);
}

TEST_F(MotionPlanning, PotentialStepTurnsAtMostTheMaximumRotation) {
  CInstance* self = Make(0, 0, 0);
  self->SetDirection(180);
  // The goal lies behind: the first direction within 30 degrees of 180, tried
  // from the goal's direction outwards, is 0 - 150 = 210.
  EXPECT_FALSE(MP_PotentialStep(self, {kTargetAll, false}, 100, 0, 10));
  // 210 and 150 are equally far from the goal's direction, and 210 wins because the negative side
  // is tried first.
  EXPECT_NEAR(self->i_direction, 210, 1e-3);
  // Ten pixels in direction 210 are 10 * cos(210) = -8.66 in x, and 5 in y, positive because y
  // grows downwards.
  EXPECT_NEAR(self->i_x, -8.660254f, 1e-3);
  EXPECT_NEAR(self->i_y, 5, 1e-3);
}

TEST_F(MotionPlanning, PotentialStepWithNoWayTurnsOnTheSpot) {
  CInstance* self = Make(0, 0, 0);
  self->SetDirection(0);
  // Walls close in front, above and below: every direction within 30 degrees of 0
  // runs into one at the look-ahead place.
  Make(1, 15, -10);
  Make(1, 15, 0);
  Make(1, 15, 10);
  // A step of 5 alone would bring the box's right edge to 15 at most, merely touching the walls.
  // It is the look-ahead, which tests a place further on, that blocks the way.
  EXPECT_FALSE(MP_PotentialStep(self, {kTargetAll, false}, 100, 0, 5));
  EXPECT_EQ(self->i_x, 0);
  EXPECT_EQ(self->i_y, 0);
  EXPECT_NEAR(self->i_direction, 30, 1e-4);
  // With onSpot off, a mover that finds no way keeps its direction as well as its place. The
  // direction is set back to 0 first because the call above turned it to 30.
  g_MPPotential.onSpot = false;
  self->SetDirection(0);
  EXPECT_FALSE(MP_PotentialStep(self, {kTargetAll, false}, 100, 0, 5));
  EXPECT_EQ(self->i_direction, 0);
}

TEST_F(MotionPlanning, PotentialPathReachesAnOpenGoalAndGivesUpPastItsLength) {
  CInstance* self = Make(0, 0, 0);
  CPath* path = Path_Get(Path_Add());
  // The last argument limits the walk to that many times the straight distance, here 2 * 20 = 40.
  // The direct way of 20 stays well within it.
  EXPECT_TRUE(MP_PotentialPath(self, path, {kTargetAll, true}, 20, 0, 5, 2));
  EXPECT_EQ(PointsOf(path), (std::vector<std::pair<float, float>>{{0, 0}, {5, 0}, {10, 0}, {15, 0}, {20, 0}}));
  EXPECT_EQ(self->i_x, 0);
  // A wall across the way: the walk turns aside until it is longer than twice
  // the distance.
  for (float y = -200; y <= 200; y += 10) Make(1, 40, y);
  EXPECT_FALSE(MP_PotentialPath(self, path, {kTargetAll, false}, 100, 0, 5, 2));
  EXPECT_GT(path->GetLength(), 200);
  // The length is checked after a step has been recorded, so the path may pass the limit of 200 by
  // up to one step of 5. The small rest allows for rounding.
  EXPECT_LT(path->GetLength(), 200 + 5 + 1e-3);
  EXPECT_EQ(self->i_x, 0);
  EXPECT_EQ(self->i_y, 0);
  // A factor below 1 records nothing.
  const int32_t before = path->GetNumber();
  // The straight way is already longer than half the distance, so the call gives up before it
  // touches the path, and the points of the previous walk remain.
  EXPECT_FALSE(MP_PotentialPath(self, path, {kTargetAll, false}, 100, 0, 5, 0.5f));
  EXPECT_EQ(path->GetNumber(), before);
}

TEST_F(MotionPlanning, BuiltinsCheckThePathAndRaiseTheSettings) {
  CInstance* self = Make(0, 0, 0);
  const char* recorders[] = {"mp_linear_path", "mp_linear_path_object", "mp_potential_path",
                             "mp_potential_path_object"};
  for (const char* name : recorders) {
    std::vector<double> args{7, 10, 0, 4, 1, 1};
    // The potential rows take a length factor after the step, which the linear rows lack, so their
    // argument list is one shorter. Index 7 names no path.
    if (std::strstr(name, "linear") != nullptr) args.pop_back();
    RValue result;
    EXPECT_EQ(RaisedErrorOf([&] { result = CallBuiltin(name, self, args); }),
              "Trying to assign to a non-existing path.")
        << name;
  }
  const int32_t path = Path_Add();
  EXPECT_EQ(CallBuiltin("mp_linear_path", self, {double(path), 10, 0, 4, 1}).real, 1);
  EXPECT_EQ(Path_Get(path)->GetNumber(), 4);
  // The recorded walk above put the instance back at 0, so this real step ends at 4. The answer is
  // 0 because the goal at 10 is further than one step.
  EXPECT_EQ(CallBuiltin("mp_linear_step", self, {10, 0, 4, 1}).real, 0);
  EXPECT_EQ(self->i_x, 4);

  CallBuiltin("mp_potential_settings", self, {0, 0, 0, 0});
  // The three numeric settings are raised to at least 1. The flag is taken as given, so 0 turns it
  // off.
  EXPECT_EQ(g_MPPotential.maxRotation, 1);
  EXPECT_EQ(g_MPPotential.rotationStep, 1);
  EXPECT_EQ(g_MPPotential.ahead, 1);
  EXPECT_FALSE(g_MPPotential.onSpot);
  CallBuiltin("mp_potential_settings", self, {45, 15, 2.5, 1});
  EXPECT_EQ(g_MPPotential.maxRotation, 45);
  EXPECT_EQ(g_MPPotential.rotationStep, 15);
  EXPECT_EQ(g_MPPotential.ahead, 2.5f);
  EXPECT_TRUE(g_MPPotential.onSpot);
}

TEST_F(MotionPlanning, GridBuiltinsIgnoreUnknownGridsAndCells) {
  EXPECT_EQ(CallBuiltin("mp_grid_get_cell", nullptr, {0, 0, 0}).real, -1);
  const double id = CallBuiltin("mp_grid_create", nullptr, {0, 0, 4, 3, 16, 16}).real;
  EXPECT_EQ(id, 0);
  CallBuiltin("mp_grid_add_cell", nullptr, {id, 3, 2});
  // One column too far, a negative column, one row too far, and a grid index not in use, for a
  // grid of 4 columns by 3 rows.
  const std::vector<std::vector<double>> bad{{id, 4, 0}, {id, -1, 0}, {id, 0, 3}, {5, 0, 0}};
  for (const std::vector<double>& cell : bad) {
    CallBuiltin("mp_grid_add_cell", nullptr, cell);
    EXPECT_EQ(CallBuiltin("mp_grid_get_cell", nullptr, cell).real, -1);
  }
  // A blocked cell also reads as -1, so this answer alone does not tell it from a missing cell or
  // grid.
  EXPECT_EQ(CallBuiltin("mp_grid_get_cell", nullptr, {id, 3, 2}).real, -1);
  EXPECT_EQ(CallBuiltin("mp_grid_get_cell", nullptr, {id, 0, 0}).real, 0);
  CallBuiltin("mp_grid_clear_cell", nullptr, {id, 3, 2});
  EXPECT_EQ(CallBuiltin("mp_grid_get_cell", nullptr, {id, 3, 2}).real, 0);
  const int32_t path = Path_Add();
  // An unknown grid answers 0 quietly, while an unknown path, further down, raises an error.
  EXPECT_EQ(CallBuiltin("mp_grid_path", nullptr, {9, double(path), 0, 0, 20, 0, 0}).real, 0);
  EXPECT_EQ(CallBuiltin("mp_grid_path", nullptr, {id, double(path), 0, 0, 40, 0, 0}).real, 1);
  EXPECT_EQ(RaisedErrorOf([&] { CallBuiltin("mp_grid_path", nullptr, {id, 99, 0, 0, 40, 0, 0}); }),
            "Trying to assign to a non-existing path.");
  // A one-argument call of the copy to a ds_grid reads no second argument.
  EXPECT_NE(RaisedErrorOf([&] { CallBuiltin("mp_grid_to_ds_grid", nullptr, {id}); }), "");
  CallBuiltin("mp_grid_destroy", nullptr, {id});
  EXPECT_EQ(MPGrid_Get(0), nullptr);
}

TEST_F(MotionPlanning, AddedInstancesBlockTheCellsTheirBoxesCover) {
  // 10x10 boxes on 10x10 cells: a box on a cell's edges blocks that cell only.
  const struct {
    float x, y;
    bool legacy;
    // Pairs of column and row. The box at (-5, 35) covers x -5 to 5 and y 35 to 45, so the part
    // left of the grid is cut off and column 0 is blocked in rows 3 and 4.
    std::vector<std::pair<int32_t, int32_t>> blocked;
  } cases[] = {
      {10, 10, false, {{1, 1}}},
      {10, 10, true, {{1, 1}}},
      {5, 0, false, {{0, 0}, {1, 0}}},
      {-5, 35, false, {{0, 3}, {0, 4}}},
      {-30, -30, false, {}},
      {100, 100, false, {}},
  };
  for (const auto& c : cases) {
    g_Options.bits = c.legacy ? uint64_t(1) << kOptionCollisionMode : 0;
    CInstance* instance = Make(2, c.x, c.y);
    CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, 5, 5, 10, 10));
    grid->AddInstance(instance, false);
    std::vector<std::pair<int32_t, int32_t>> blocked;
    // Walking columns outside and rows inside fixes the order of the pairs, which the expected
    // lists must follow because vectors compare element by element.
    for (int32_t h = 0; h < 5; ++h) {
      for (int32_t v = 0; v < 5; ++v) {
        if (grid->Cell(h, v) == MP_CELL_BLOCKED) blocked.emplace_back(h, v);
      }
    }
    EXPECT_EQ(blocked, c.blocked) << c.x << ", " << c.y << (c.legacy ? " legacy" : "");
    MPGrid_FreeAll();
    Delete(instance);
  }
  // g_Options is global too, so the legacy bit must not reach later tests.
  g_Options.bits = 0;
}

// Every live instance of the target set is added; others and unknown grids are left alone.
TEST_F(MotionPlanning, AddInstancesTakesTheTargetSet) {
  Make(2, 0, 0);
  Make(2, 20, 0);
  Make(1, 40, 0);
  CInstance* gone = Make(2, 0, 20);
  // A marked instance counts as no longer live, so its cell (0, 2) must stay free in both calls
  // below, even with kTargetAll.
  gone->i_flags |= INSTANCE_FLAG_MARKED;
  const double id = CallBuiltin("mp_grid_create", nullptr, {0, 0, 5, 3, 10, 10}).real;
  // No grid has this index. The call must neither raise nor write into the existing grid.
  CallBuiltin("mp_grid_add_instances", nullptr, {id + 1, 2, 0});
  CallBuiltin("mp_grid_add_instances", nullptr, {id, 2, 0});
  std::vector<std::pair<int32_t, int32_t>> blocked;
  const CGrid* grid = MPGrid_Get(int32_t(id));
  for (int32_t h = 0; h < 5; ++h) {
    for (int32_t v = 0; v < 3; ++v) {
      if (grid->Cell(h, v) == MP_CELL_BLOCKED) blocked.emplace_back(h, v);
    }
  }
  EXPECT_EQ(blocked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 0}}));
  // With kTargetAll the wall at (40, 0) is included as well and blocks cell (4, 0).
  CallBuiltin("mp_grid_add_instances", nullptr, {id, double(kTargetAll), 1});
  EXPECT_EQ(grid->Cell(4, 0), MP_CELL_BLOCKED);
  EXPECT_EQ(grid->Cell(0, 2), MP_CELL_FREE);
}

}  // namespace
