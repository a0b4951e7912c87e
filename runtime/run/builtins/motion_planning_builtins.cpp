/*
 * Connects scripts to step planning, path recording and planning grids, whose algorithms are
 * reached through the MP_ functions and CGrid. The step and path handlers come in two forms chosen
 * by a template flag: one takes a flag against all targets, the other names an object or instance.
 * The recording handlers and the grid search write into an existing path that the script supplies.
 * Grids are held by scripts as integer ids and looked up again on each call, so an id with no grid
 * is handled by a null test.
 */
#include "runtime/run/builtins/motion_planning_builtins.h"

#include <algorithm>

#include "runtime/builtins/world_builtin_support.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/motion_planning.h"
#include "runtime/run/spatial_index.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_iteration.h"
#include "runtime/world/mp_grid.h"
#include "runtime/world/path.h"

namespace {

// Raises no error of its own: the step handlers simply return when self is not an instance.
CInstance* Caller(CInstance* self) { return Instance_Cast(Instance_AsObject(self)); }

// An object or instance argument that may be an instance struct: its id, else the integer.
int32_t TargetArg(const RValue* args, int index) {
  const RValue* v = &args[index];
  // The kind is tested first because obj is only meaningful for an object value. A struct that is
  // not an instance falls through to the integer conversion.
  if (RValue_Kind(v) == VALUE_OBJECT && Object_IsInstance(v->obj)) return CInstance_GetId(v->obj);
  return QkGetInt32(args, index);
}

// Steps: x, y, stepsize, then checkall (target all) or the target.
template <bool (*Step)(CInstance*, MP_Obstacles, float, float, float), bool ObjectTarget>
void F_MpStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  // Step is a compile-time parameter, so the linear and potential builtins share this body and
  // differ only in the table row.
  CInstance* s = Caller(self);
  if (s == nullptr) return;
  // The object form names its target and fixes the second member to false. The other form aims at
  // kTargetAll and lets the script's argument decide that member.
  const MP_Obstacles obstacles = ObjectTarget ? MP_Obstacles{TargetArg(args, 3), false}
                                              : MP_Obstacles{kTargetAll, QkGetBool(args, 3)};
  RValue_SetReal(&result, Step(s, obstacles, QkGetFloat(args, 0), QkGetFloat(args, 1), QkGetFloat(args, 2)) ? 1 : 0);
}

// The path argument of the recording builtins; null (with the error) when it does not exist.
CPath* TargetPath(const RValue* args, int index) {
  const int32_t path = QkGetRefValue(args, index, world_ref::kPath, false);
  // The existence test guards Path_Get, and callers take null to mean that the error has been
  // reported.
  if (!Path_Exists(path)) {
    Code_ErrorText("Trying to assign to a non-existing path.");
    return nullptr;
  }
  return Path_Get(path);
}

template <bool ObjectTarget>
void F_MpLinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self);
  // Looked up before self is tested, so a path that does not exist raises even when the caller is
  // not an instance.
  CPath* path = TargetPath(args, 0);
  if (s == nullptr || path == nullptr) return;
  // The path takes argument 0, so everything shifts by one compared with the step builtins and the
  // target sits at 4.
  const MP_Obstacles obstacles = ObjectTarget ? MP_Obstacles{TargetArg(args, 4), false}
                                              : MP_Obstacles{kTargetAll, QkGetBool(args, 4)};
  const bool reached = MP_LinearPath(s, path, obstacles, QkGetFloat(args, 1), QkGetFloat(args, 2), QkGetFloat(args, 3));
  RValue_SetReal(&result, reached ? 1 : 0);
}

// Works like F_MpLinearPath with one more number, argument 4, ahead of the target, which moves to
// argument 5.
template <bool ObjectTarget>
void F_MpPotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  CInstance* s = Caller(self);
  CPath* path = TargetPath(args, 0);
  if (s == nullptr || path == nullptr) return;
  const MP_Obstacles obstacles = ObjectTarget ? MP_Obstacles{TargetArg(args, 5), false}
                                              : MP_Obstacles{kTargetAll, QkGetBool(args, 5)};
  const bool reached = MP_PotentialPath(s, path, obstacles, QkGetFloat(args, 1), QkGetFloat(args, 2),
                                        QkGetFloat(args, 3), QkGetFloat(args, 4));
  RValue_SetReal(&result, reached ? 1 : 0);
}

void F_MpPotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // The settings live in one global, so a change applies to whoever plans next and not just to the
  // caller. The three numbers are held to at least 1: passing 0.25 stores 1.
  g_MPPotential.maxRotation = std::max(QkGetFloat(args, 0), 1.0f);
  g_MPPotential.rotationStep = std::max(QkGetFloat(args, 1), 1.0f);
  g_MPPotential.ahead = std::max(QkGetFloat(args, 2), 1.0f);
  g_MPPotential.onSpot = QkGetBool(args, 3);
}

// ---- Grids ----

void F_MpGridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The script receives the value MPGrid_Create returns, and passes it to the other grid builtins
  // as the grid's id.
  RValue_SetReal(&result, MPGrid_Create(QkGetInt32(args, 0), QkGetInt32(args, 1), QkGetInt32(args, 2),
                                        QkGetInt32(args, 3), QkGetInt32(args, 4), QkGetInt32(args, 5)));
}

void F_MpGridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) { MPGrid_Destroy(QkGetInt32(args, 0)); }

void F_MpGridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // An id with no grid is ignored without an error, as it is in the cell and rectangle setters.
  if (CGrid* grid = MPGrid_Get(QkGetInt32(args, 0))) grid->ClearAll();
}

// Value is the cell state to write, so clearing and blocking share one body.
template <int32_t Value>
void F_MpGridSetCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CGrid* grid = MPGrid_Get(QkGetInt32(args, 0));
  const int32_t h = QkGetInt32(args, 1), v = QkGetInt32(args, 2);
  // The Inside test must come before Cell, which is written through directly. Cells off the grid
  // are ignored.
  if (grid != nullptr && grid->Inside(h, v)) grid->Cell(h, v) = Value;
}

void F_MpGridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CGrid* grid = MPGrid_Get(QkGetInt32(args, 0));
  const int32_t h = QkGetInt32(args, 1), v = QkGetInt32(args, 2);
  // A missing grid or a cell outside it reads as blocked, so a script that probes neighbours sees
  // the border as a wall.
  RValue_SetReal(&result, grid != nullptr && grid->Inside(h, v) ? grid->Cell(h, v) : MP_CELL_BLOCKED);
}

// Hands the four numbers to the grid as they are; no range test is made here, unlike for a single
// cell.
template <int32_t Value>
void F_MpGridSetRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CGrid* grid = MPGrid_Get(QkGetInt32(args, 0))) {
    grid->SetRectangle(QkGetInt32(args, 1), QkGetInt32(args, 2), QkGetInt32(args, 3), QkGetInt32(args, 4), Value);
  }
}

void F_MpGridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  const int32_t id = QkGetInt32(args, 0);
  // A grid that does not exist ends the call before the target is resolved or any instance is
  // visited.
  if (MPGrid_Get(id) == nullptr) return;
  const int32_t target = TargetArg(args, 1);
  const bool precise = QkGetBool(args, 2);
  WithIterator it;
  WithIterator::Init(&it, target, self, other, false);
  for (QkObjectBase* o; (o = WithIterator::Current(&it)) != nullptr; WithIterator::Next(&it)) {
    CInstance* instance = Instance_Cast(o);
    // Fetched again on each turn so that no grid pointer is kept across iterator steps. If the
    // grid is gone, the loop ends.
    CGrid* grid = MPGrid_Get(id);
    if (grid == nullptr) return;
    // The iterator may yield things that are not instances, or instances no longer live, and
    // neither may mark cells.
    if (instance != nullptr && Instance_IsLive(instance->i_flags)) grid->AddInstance(instance, precise);
  }
}

void F_MpGridPath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CGrid* grid = MPGrid_Get(QkGetInt32(args, 0));
  CPath* path = TargetPath(args, 1);
  // A missing path has already raised, and the result is left untouched. This is separate from a
  // search that fails, which gives 0.
  if (path == nullptr) return;
  // A missing grid counts as no path found. The short circuit also keeps the call off a null
  // pointer.
  const bool found = grid != nullptr && grid->FindPath(path, QkGetInt32(args, 2), QkGetInt32(args, 3),
                                                       QkGetInt32(args, 4), QkGetInt32(args, 5), QkGetBool(args, 6));
  RValue_SetReal(&result, found ? 1 : 0);
}

void F_MpGridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (const CGrid* grid = MPGrid_Get(QkGetInt32(args, 0))) grid->Draw();
}

// Both arguments are ids: the planning grid comes first and the data grid second.
void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* args) {
  MPGrid_ToDsGrid(QkGetInt32(args, 0), QkGetInt32(args, 1));
}

}  // namespace

// The template arguments carry the differences between rows: which step function, whether a target
// is named, and which cell state is written. Swapping a flag still compiles but makes the handler
// read its last argument differently.
const BuiltinRow kMotionPlanningBuiltins[] = {
    {"mp_linear_step", F_MpStep<MP_LinearStep, false>, 4},
    {"mp_linear_path", F_MpLinearPath<false>, 5},
    {"mp_linear_step_object", F_MpStep<MP_LinearStep, true>, 4},
    {"mp_linear_path_object", F_MpLinearPath<true>, 5},
    {"mp_potential_settings", F_MpPotentialSettings, 4},
    {"mp_potential_step", F_MpStep<MP_PotentialStep, false>, 4},
    {"mp_potential_path", F_MpPotentialPath<false>, 6},
    {"mp_potential_step_object", F_MpStep<MP_PotentialStep, true>, 4},
    {"mp_potential_path_object", F_MpPotentialPath<true>, 6},
    {"mp_grid_create", F_MpGridCreate, 6},
    {"mp_grid_destroy", F_MpGridDestroy, 1},
    {"mp_grid_clear_all", F_MpGridClearAll, 1},
    {"mp_grid_clear_cell", F_MpGridSetCell<MP_CELL_FREE>, 3},
    {"mp_grid_clear_rectangle", F_MpGridSetRectangle<MP_CELL_FREE>, 5},
    {"mp_grid_add_cell", F_MpGridSetCell<MP_CELL_BLOCKED>, 3},
    {"mp_grid_get_cell", F_MpGridGetCell, 3},
    {"mp_grid_add_rectangle", F_MpGridSetRectangle<MP_CELL_BLOCKED>, 5},
    {"mp_grid_add_instances", F_MpGridAddInstances, 3},
    {"mp_grid_path", F_MpGridPath, 7},
    {"mp_grid_draw", F_MpGridDraw, 1},
    // Registered with one argument, it reads two: a call with fewer is refused.
    {"mp_grid_to_ds_grid", Builtin_AtLeast<F_MpGridToDsGrid, 2>, 1},
};
// Derived from the array, so it stays in step with the rows.
const size_t kMotionPlanningBuiltinCount = sizeof(kMotionPlanningBuiltins) / sizeof(kMotionPlanningBuiltins[0]);
