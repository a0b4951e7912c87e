// The path and time-line builtins of the resource family: thin wrappers over the
// path and time-line tables that read their arguments, raise the family's errors
// and shape the results.
#include "runtime/world/builtins/path_timeline_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/value/method_value.h"
#include "runtime/world/path.h"
#include "runtime/world/timeline.h"

namespace {

// The asset bit 0x01000000 with type 7 in the low byte. References made with it are recognised by
// the general asset builtins, and asset_get_type answers 7 for them.
constexpr int32_t kTimeLineTag = 0x01000007;

// Strict reads: an index outside the table or a ref of another kind raises the
// reference error; an empty slot inside the table gives null.
CPath* PathArg(const RValue* args, int index) {
  return Path_Get(QkGetRef(args, index, world_ref::kPath, Path_Count(), nullptr, false, false));
}
CTimeLine* TimeLineArg(const RValue* args, int index) {
  return TimeLine_Get(QkGetRef(args, index, kTimeLineTag, TimeLine_Count(), nullptr, false, false));
}

// ---- path queries ----

void F_PathExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Reads the argument quietly instead of through PathArg, since a question about existence should
  // answer 0 for a bad index and not stop the script.
  Result_SetReal(result, Path_Exists(Builtin_QuietRef(args, 0, world_ref::kPath, Path_Count())) ? 1 : 0);
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetText(result, Path_GetName(QkGetRef(args, 0, world_ref::kPath, Path_Count(), nullptr, true, false)));
}

// The queries of one path: `missing` when the path is not there.
template <auto Query, int Missing>
void F_PathQuery(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Query is a compile-time argument, so each row of the table gets a function of its own with the
  // plain builtin signature. Missing is the answer for an empty slot.
  const CPath* path = PathArg(args, 0);
  Result_SetReal(result, path != nullptr ? double(Query(*path)) : Missing);
}
// These adapters bring getters of different return types to one shape, double from a const path,
// as F_PathQuery needs.
double Length(const CPath& p) { return p.GetLength(); }
double Kind(const CPath& p) { return p.GetKind(); }
double Closed(const CPath& p) { return p.GetClosed() ? 1 : 0; }
double Precision(const CPath& p) { return p.GetPrecision(); }
double Number(const CPath& p) { return p.GetNumber(); }

// Control point n, or the position 0..1 along the path: -1 when the path is missing.
template <float CPathPoint::*Field>
void F_PathPoint(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CPath* path = PathArg(args, 0);
  // Read even when the path is missing, so the argument is converted in the same way whether or
  // not the slot is filled. The other path builtins that take values keep this order too.
  const int32_t n = QkGetInt32(args, 1);
  // Field is a pointer to member, which lets one body serve x, y and speed. GetPoint(n) is called
  // first and .*Field then picks the member from the point it returns.
  Result_SetReal(result, path != nullptr ? double(path->GetPoint(n).*Field) : -1.0);
}
template <float (CPath::*Sample)(float) const>
void F_PathSample(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CPath* path = PathArg(args, 0);
  const float position = QkGetFloat(args, 1);
  // The parentheses around path->*Sample are required, because a call binds tighter than ->*.
  Result_SetReal(result, path != nullptr ? double((path->*Sample)(position)) : -1.0);
}

// ---- path edits: a missing path makes them do nothing ----

void F_PathSetKind(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  // The new value is read before the null test, so a missing path skips only the change and not
  // the argument read.
  const int32_t kind = QkGetInt32(args, 1);
  if (path != nullptr) path->SetKind(kind);
}
void F_PathSetClosed(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  const bool closed = QkGetBool(args, 1);
  if (path != nullptr) path->SetClosed(closed);
}
void F_PathSetPrecision(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  const int32_t precision = QkGetInt32(args, 1);
  if (path != nullptr) path->SetPrecision(precision);
}

void F_PathAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // The new path goes back as a reference carrying the path tag, which the strict reads of the
  // other path builtins accept.
  Result_SetRef(result, world_ref::kPath, Path_Add());
}

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetRef(args, 0, world_ref::kPath, Path_Count(), nullptr, false, false);
  // The strict read has already refused indexes outside the table, so this catches empty slots
  // inside it. After the error the result stays unset.
  if (!Path_Exists(index)) {
    Code_ErrorText("Trying to duplicate non-existing path.");
    return;
  }
  // A plain number, unlike path_add.
  Result_SetReal(result, Path_Duplicate(index));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
  // Both arguments are read strictly before anything is assigned, so a bad source raises its error
  // while the destination is still unchanged.
  const int32_t dest = QkGetRef(args, 0, world_ref::kPath, Path_Count(), nullptr, false, false);
  const int32_t src = QkGetRef(args, 1, world_ref::kPath, Path_Count(), nullptr, false, false);
  // A path assigned to itself raises its own message first, inside Path_Assign.
  if (!Path_Assign(dest, src)) Code_ErrorText("Error assigning a path.");
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* dest = PathArg(args, 0);
  const CPath* src = PathArg(args, 1);
  // The two sides differ: a missing destination raises an error, while a missing source appends
  // nothing and says nothing.
  if (dest == nullptr) {
    Code_ErrorText("Appending to non-existing path.");
    return;
  }
  if (src != nullptr) dest->Append(src);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetRef(args, 0, world_ref::kPath, Path_Count(), nullptr, false, false);
  if (!Path_Exists(index)) {
    Code_ErrorText("Trying to delete non-existing path.");
    return;
  }
  // Answers 1 or 0 as Path_Delete reports; an empty slot has already ended in the error above.
  Result_SetReal(result, Path_Delete(index) ? 1 : 0);
}

void F_PathAddPoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  // Separate declarations are evaluated from left to right, so the arguments are read in the order
  // 1, 2, 3. Written inside the AddPoint call, their order would be unspecified.
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2), speed = QkGetFloat(args, 3);
  if (path != nullptr) path->AddPoint(x, y, speed);
}

// Inserting and changing a point take the same arguments (path, n, x, y, speed), so the row in the
// table picks the member function.
template <void (CPath::*Edit)(int32_t, float, float, float)>
void F_PathPointEdit(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  const int32_t n = QkGetInt32(args, 1);
  const float x = QkGetFloat(args, 2), y = QkGetFloat(args, 3), speed = QkGetFloat(args, 4);
  if (path != nullptr) (path->*Edit)(n, x, y, speed);
}

void F_PathDeletePoint(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  const int32_t n = QkGetInt32(args, 1);
  if (path != nullptr) path->DeletePoint(n);
}

// For edits that need nothing but the path: clear, reverse, mirror and flip.
template <void (CPath::*Edit)()>
void F_PathWhole(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CPath* path = PathArg(args, 0)) (path->*Edit)();
}

void F_PathRotate(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  const float angle = QkGetFloat(args, 1);
  if (path != nullptr) path->Rotate(angle);
}

// Shared by rescale and shift, which both take two floats after the path.
template <void (CPath::*Edit)(float, float)>
void F_PathPair(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CPath* path = PathArg(args, 0);
  const float a = QkGetFloat(args, 1), b = QkGetFloat(args, 2);
  if (path != nullptr) (path->*Edit)(a, b);
}

// ---- time lines ----

void F_TimeLineExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // The quiet read again, for the same reason as in path_exists.
  Result_SetReal(result, TimeLine_Exists(Builtin_QuietRef(args, 0, kTimeLineTag, TimeLine_Count())) ? 1 : 0);
}

void F_TimeLineGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetText(result, TimeLine_GetName(QkGetRef(args, 0, kTimeLineTag, TimeLine_Count(), nullptr, true, false)));
}

void F_TimeLineAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetRef(result, kTimeLineTag, TimeLine_Add());
}

void F_TimeLineDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetRef(args, 0, kTimeLineTag, TimeLine_Count(), nullptr, false, false);
  // As with paths, the index is known to lie inside the table and only an empty slot gets here.
  // The error leaves the result unset.
  if (!TimeLine_Exists(index)) {
    Code_ErrorText("Trying to delete non-existing timeline.");
    return;
  }
  Result_SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

void F_TimeLineMomentClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CTimeLine* timeline = TimeLineArg(args, 0);
  const int32_t step = QkGetInt32(args, 1);
  // The moment is addressed by its step, not by its position in the list.
  if (timeline != nullptr) timeline->ClearMoment(step);
}

void F_TimeLineClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CTimeLine* timeline = TimeLineArg(args, 0)) timeline->Clear();
}

void F_TimeLineMomentAddScript(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CTimeLine* timeline = TimeLineArg(args, 0);
  const int32_t step = QkGetInt32(args, 1);
  // The third argument may be a callable value or a script number. Callables are tested first and
  // reduced to their index, so the time line stores a plain number in both cases.
  const int32_t script = JS_IsCallable(&args[2]) ? Method_GetIndex(&args[2]) : QkGetInt32(args, 2);
  if (timeline == nullptr) return;
  // A moment holds one action: a second script at the same step replaces the first.
  if (timeline->FindMoment(step) >= 0) {
    // Both branches pass the step. The position returned by FindMoment serves only to tell whether
    // the moment exists.
    timeline->SetMomentScript(step, script);
  } else {
    timeline->AddMoment(step, script);
  }
}

void F_TimeLineSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CTimeLine* timeline = TimeLineArg(args, 0);
  // An existing time line without moments answers 0, which sets it apart from a missing one at -1.
  Result_SetReal(result, timeline != nullptr ? timeline->GetMomentCount() : -1);
}

void F_TimeLineMaxMoment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CTimeLine* timeline = TimeLineArg(args, 0);
  if (timeline == nullptr) {
    Result_SetReal(result, -1);
    return;
  }
  const int32_t count = timeline->GetMomentCount();
  // Takes the time of the last entry, which relies on moments being kept in ascending order: with
  // steps 0, 10 and 25 the count is 3, entry 2 is read and the answer is 25. An empty time line
  // answers 0, the same as one whose only moment is at step 0; timeline_size tells them apart.
  Result_SetReal(result, count > 0 ? timeline->GetMomentTime(count - 1) : 0);
}

// The counts include the path itself, so path_add_point has 4 for path, x, y and speed, and
// path_insert_point has 5 with the position n. A missing path reads as not closed (0), while the
// other queries answer -1, which none of the closed states use.
const BuiltinRow kPathRows[] = {
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathQuery<Length, -1>, 1},
    {"path_get_kind", F_PathQuery<Kind, -1>, 1},
    {"path_get_closed", F_PathQuery<Closed, 0>, 1},
    {"path_get_precision", F_PathQuery<Precision, -1>, 1},
    {"path_get_number", F_PathQuery<Number, -1>, 1},
    {"path_get_point_x", F_PathPoint<&CPathPoint::x>, 2},
    {"path_get_point_y", F_PathPoint<&CPathPoint::y>, 2},
    {"path_get_point_speed", F_PathPoint<&CPathPoint::speed>, 2},
    {"path_get_x", F_PathSample<&CPath::GetX>, 2},
    {"path_get_y", F_PathSample<&CPath::GetY>, 2},
    {"path_get_speed", F_PathSample<&CPath::GetSpeed>, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathPointEdit<&CPath::InsertPoint>, 5},
    {"path_change_point", F_PathPointEdit<&CPath::ChangePoint>, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathWhole<&CPath::Clear>, 1},
    {"path_reverse", F_PathWhole<&CPath::Reverse>, 1},
    {"path_mirror", F_PathWhole<&CPath::Mirror>, 1},
    {"path_flip", F_PathWhole<&CPath::Flip>, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathPair<&CPath::Rescale>, 3},
    {"path_shift", F_PathPair<&CPath::Shift>, 3},
};

// The counts include the time line, and timeline_add takes none. Each number must cover the
// highest args position its function reads: timeline_moment_add_script reads args[2] and so has 3.
const BuiltinRow kTimeLineRows[] = {
    {"timeline_exists", F_TimeLineExists, 1},
    {"timeline_get_name", F_TimeLineGetName, 1},
    {"timeline_add", F_TimeLineAdd, 0},
    {"timeline_delete", F_TimeLineDelete, 1},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2},
    {"timeline_clear", F_TimeLineClear, 1},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3},
    {"timeline_size", F_TimeLineSize, 1},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1},
};

}  // namespace

// The row tables are private to this unit; these two functions are the way for a registrar to
// reach them.
BuiltinGroup Path_Builtins() { return BuiltinGroup_Of(kPathRows); }
BuiltinGroup TimeLine_Builtins() { return BuiltinGroup_Of(kTimeLineRows); }
