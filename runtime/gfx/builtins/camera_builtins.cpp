// Camera and view builtins: creating, applying and destroying cameras, their
// view rectangle, angle, follow settings, scripts and matrices, and the ports,
// cameras and surfaces of the running room's views. Every camera builtin but
// camera_set_default answers -1 on failure and from its setters; an id that
// names no camera does nothing.
#include <cstring>

#include "runtime/builtins/builtin_families.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/camera.h"
#include "runtime/script/arguments.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/array_ref.h"

namespace {

// Presets the result to -1 and checks the count; false after the error.
bool Begin(RValue& result, const char* name, int argc, int expected) {
  // The preset comes before the count check, so a caller that returns early after this point
  // leaves -1 for the script. The setters rely on it too, since they write no result of their own.
  Result_SetReal(result, -1);
  if (argc == expected) return true;
  Code_Error("%s() - wrong number of arguments", name);
  return false;
}

// The camera named by argument 0 after the count check; null when none.
CCamera* CameraArg(RValue& result, const char* name, int argc, int expected, RValue* args) {
  // The count is checked before the id is read, because with no arguments args[0] would not exist.
  // A null return covers both a wrong count, which has raised its error, and an id without a
  // camera, which stays silent; callers treat the two alike and just return.
  if (!Begin(result, name, argc, expected)) return nullptr;
  return g_CameraManager->GetCamera(QkGetInt32(args, 0));
}

// Brings the matrices up to date if a change to the view values has left a rebuild pending.
// SetPos, SetSize and the angle setter only mark the camera, so whatever touches a matrix directly
// in this file, F_SetMatrix and F_GetMatrix, calls this first.
void Rebuilt(CCamera* c) {
  if (c->NeedsMatrixUpdate()) c->RebuildMatrices();
}

// Does its own count check instead of calling Begin because the message differs. The -1 stays when
// the manager returns no camera.
void F_Create(RValue& r, CInstance*, CInstance*, int argc, RValue*) {
  Result_SetReal(r, -1);
  if (argc != 0) {
    Code_Error("camera_create() - doesn't take any arguments");
    return;
  }
  if (const CCamera* c = g_CameraManager->CreateCamera()) Result_SetReal(r, c->GetID());
}

// Takes four to ten arguments: x, y, width and height, then optionally angle, target, the two
// speeds and the two borders. Anything past the tenth is ignored. Fewer than four is an error,
// raised before any argument is read.
void F_CreateView(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  Result_SetReal(r, -1);
  if (argc < 4) {
    Code_Error("camera_create_view() - must have at least 4 arguments");
    return;
  }
  // The arguments first: one that raises must not leave a camera behind.
  const float x = QkGetFloat(args, 0), y = QkGetFloat(args, 1);
  const float width = QkGetFloat(args, 2), height = QkGetFloat(args, 3);
  // Each optional argument is read only if argc reaches it, since args holds nothing beyond that.
  // With argc 6 the angle and target come from the script, while both speeds stay -1 and both
  // borders 0.
  const float angle = argc > 4 ? QkGetFloat(args, 4) : 0.0f;
  const int32_t target = argc > 5 ? QkGetInt32(args, 5) : -1;
  const float speedX = argc > 6 ? QkGetFloat(args, 6) : -1.0f;
  const float speedY = argc > 7 ? QkGetFloat(args, 7) : -1.0f;
  const float borderX = argc > 8 ? QkGetFloat(args, 8) : 0.0f;
  const float borderY = argc > 9 ? QkGetFloat(args, 9) : 0.0f;
  CCamera* c = g_CameraManager->CreateCamera();
  if (c == nullptr) return;
  c->SetViewX(x);
  c->SetViewY(y);
  c->SetViewWidth(width);
  c->SetViewHeight(height);
  c->SetViewAngle(angle);
  c->SetViewTarget(target);
  c->SetViewSpeed(speedX, speedY);
  c->SetViewBorder(borderX, borderY);
  // The matrices are built at once from the values just set, so no MarkDirty is needed here,
  // unlike in SetPos and SetSize. This must follow the setters, or the matrices would miss those
  // values.
  c->BuildMatricesFromView();
  Result_SetReal(r, c->GetID());
}

void F_Destroy(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  CCamera* c = CameraArg(r, "camera_destroy", argc, 1, args);
  if (c == nullptr) return;
  // The active camera is deselected before it is destroyed, while the pointer is still good for
  // the comparison and so that the manager is not left with a destroyed camera as the active one.
  // g_DefaultCameraID is not touched here; F_GetDefault copes with an id whose camera is gone.
  if (g_CameraManager->GetActiveCamera() == c) g_CameraManager->SetActiveCamera(-1);
  g_CameraManager->DestroyCamera(c->GetID());
}

// Applying a camera also records it as the active one, which is what camera_get_active then
// reports and what camera_destroy compares against.
void F_Apply(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  CCamera* c = CameraArg(r, "camera_apply", argc, 1, args);
  if (c == nullptr) return;
  c->Apply();
  g_CameraManager->SetActiveCamera(c->GetID());
}

// Both ids are looked up before anything is changed, and the three checks run in a fixed order:
// destination, source, then the two being the same. An error therefore leaves the destination as
// it was. Success answers -1 as well.
void F_CopyTransforms(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Begin(r, "camera_copy_transforms", argc, 2)) return;
  CCamera* to = g_CameraManager->GetCamera(QkGetInt32(args, 0));
  CCamera* from = g_CameraManager->GetCamera(QkGetInt32(args, 1));
  if (to == nullptr) {
    Code_Error("camera_copy_transforms() - camera to copy to doesn't exist");
  } else if (from == nullptr) {
    Code_Error("camera_copy_transforms() - camera to copy from doesn't exist");
  } else if (to == from) {
    Code_Error("camera_copy_transforms() - source and destination cameras are the same");
  } else {
    // The view values and follow settings, then the source's two matrices
    // stored as a script would (target, scripts, id and dirty flag stay).
    to->SetViewX(from->GetViewX());
    to->SetViewY(from->GetViewY());
    to->SetViewWidth(from->GetViewWidth());
    to->SetViewHeight(from->GetViewHeight());
    to->SetViewSpeed(from->GetViewSpeedX(), from->GetViewSpeedY());
    to->SetViewBorder(from->GetViewBorderX(), from->GetViewBorderY());
    to->SetViewAngle(from->GetViewAngle());
    // One buffer carries both matrices in turn, so each get must be followed by its set before the
    // next get overwrites it. The projection is read with GetProjMat here, not with the
    // GetTargetProjMat that camera_get_proj_mat uses.
    float m[16];
    from->GetViewMat(m);
    to->SetViewMat(m);
    from->GetProjMat(m);
    to->SetProjMat(m);
  }
}

// Arguments are ignored, whatever their count. Without an active camera the answer is -1.
void F_GetActive(RValue& r, CInstance*, CInstance*, int, RValue*) {
  const CCamera* c = g_CameraManager->GetActiveCamera();
  Result_SetReal(r, c != nullptr ? c->GetID() : -1);
}

void F_GetDefault(RValue& r, CInstance*, CInstance*, int, RValue*) {
  // The stored id can outlive its camera, so it is looked up on each call and reported only while
  // it still names one.
  Result_SetReal(r, g_CameraManager->GetCamera(g_DefaultCameraID) != nullptr ? g_DefaultCameraID : -1);
}

// Leaves the result untouched and does not check the count. An id that names no camera keeps the
// previous default in place.
void F_SetDefault(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const CCamera* c = g_CameraManager->GetCamera(QkGetInt32(args, 0));
  if (c != nullptr) g_DefaultCameraID = c->GetID();
}

// A 16-number array argument read as floats; false after the error.
bool MatrixArg(const char* name, RValue* args, float out[16]) {
  // The kind is masked before the comparison so that bits outside KIND_MASK do not matter. It has
  // to be tested before arr is looked at, because arr is meaningful only for an array value.
  if ((args[1].kind & KIND_MASK) != VALUE_ARRAY || args[1].arr == nullptr) {
    Code_Error("%s() - array invalid (has it been created properly?)", name);
    return false;
  }
  const ArrayRef* a = args[1].arr;
  // The length must match exactly: a longer array is refused just like a shorter one, so the loop
  // below can read 16 entries without further checks.
  if (a->length != 16) {
    Code_Error("%s() - must be 16 entries in array", name);
    return false;
  }
  // The array's items are read as if they were an argument list, so entries go through the same
  // number conversion as a builtin's own arguments. Entry i lands in out[i], with no transposing.
  for (int i = 0; i < 16; ++i) out[i] = QkGetFloat(a->items, i);
  return true;
}

// One body serves both matrices; View is fixed at compile time and selects the name used in errors
// and the setter called.
template <bool View>
void F_SetMatrix(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = View ? "camera_set_view_mat" : "camera_set_proj_mat";
  CCamera* c = CameraArg(r, name, argc, 2, args);
  if (c == nullptr) return;
  float m[16];
  if (!MatrixArg(name, args, m)) return;
  // A pending rebuild runs before the store, because one run afterwards could replace the script's
  // matrix with one derived from the view values. It also comes after MatrixArg, so a bad array
  // leaves the camera unchanged.
  Rebuilt(c);
  if (View) c->SetViewMat(m);
  else c->SetProjMat(m);
}

template <bool View>
void F_GetMatrix(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  CCamera* c = CameraArg(r, View ? "camera_get_view_mat" : "camera_get_proj_mat", argc, 1, args);
  if (c == nullptr) return;
  // Makes earlier setter calls visible: camera_set_view_pos followed by camera_get_view_mat has to
  // answer with the matrix for the new position.
  Rebuilt(c);
  float m[16];
  if (View) c->GetViewMat(m);
  else c->GetTargetProjMat(m);  // what Apply sends
  ArrayRef* a = Array_NewValue(&r, 16);
  if (a == nullptr) return;
  // Entry i is m[i], the same order MatrixArg reads, so the array from camera_get_view_mat can be
  // passed straight back to camera_set_view_mat.
  for (int i = 0; i < 16; ++i) {
    RValue v;
    RValue_SetReal(&v, m[i]);
    ArrayRef_StoreCopy(a, i, &v);
  }
}

// Setters of two floats, and getters of one.
template <void (*Set)(CCamera*, float, float)>
void F_SetPair(RValue& r, CInstance*, CInstance*, int argc, RValue* args, const char* name) {
  // The count of 3 includes the camera id, so the two floats are arguments 1 and 2. They are read
  // only once the camera is known to exist.
  CCamera* c = CameraArg(r, name, argc, 3, args);
  if (c != nullptr) Set(c, QkGetFloat(args, 1), QkGetFloat(args, 2));
}

// Position and size feed the matrices, so this and SetSize mark the camera and leave the rebuild
// for later. Several setters in a row then cost one rebuild instead of one each.
void SetPos(CCamera* c, float x, float y) {
  c->SetViewX(x);
  c->SetViewY(y);
  c->MarkDirty();
}
void SetSize(CCamera* c, float w, float h) {
  c->SetViewWidth(w);
  c->SetViewHeight(h);
  c->MarkDirty();
}
// Speed and border are follow settings that leave the matrices alone, so neither this nor
// SetBorder marks the camera.
void SetSpeed(CCamera* c, float x, float y) { c->SetViewSpeed(x, y); }
void SetBorder(CCamera* c, float x, float y) { c->SetViewBorder(x, y); }

// A registered function has no parameter for its own name, so each wrapper binds the name and the
// setter to the plain signature. A new pair setter needs a line below and a row in kRows.
#define ORV_CAMERA_SETTER(fn, name, set) \
  void fn(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) { F_SetPair<set>(r, s, o, argc, args, name); }
ORV_CAMERA_SETTER(F_SetViewPos, "camera_set_view_pos", SetPos)
ORV_CAMERA_SETTER(F_SetViewSize, "camera_set_view_size", SetSize)
ORV_CAMERA_SETTER(F_SetViewSpeed, "camera_set_view_speed", SetSpeed)
ORV_CAMERA_SETTER(F_SetViewBorder, "camera_set_view_border", SetBorder)
#undef ORV_CAMERA_SETTER

void F_SetViewAngle(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  CCamera* c = CameraArg(r, "camera_set_view_angle", argc, 2, args);
  if (c == nullptr) return;
  c->SetViewAngle(QkGetFloat(args, 1));
  // The angle enters the matrices just as position and size do, hence the mark.
  c->MarkDirty();
}

void F_SetViewTarget(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  CCamera* c = CameraArg(r, "camera_set_view_target", argc, 2, args);
  // Only the number is stored, without checking that it names anything, and the matrices are not
  // marked because the target does not shape them directly.
  if (c != nullptr) c->SetViewTarget(QkGetInt32(args, 1));
}

void F_GetViewTarget(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  CCamera* c = CameraArg(r, "camera_get_view_target", argc, 1, args);
  if (c == nullptr) return;
  const int32_t target = c->GetViewTarget();
  // Zero and above is answered as an instance reference, a negative value as a plain number. The
  // -1 that camera_create_view stores by default therefore comes back as the real -1, not as a
  // reference.
  if (target >= 0) Result_SetRef(r, kRefTagInstance, target);
  else Result_SetReal(r, target);
}

// The member to call is a template argument, so one body serves all the float getters. A failed
// lookup keeps the preset -1, which a script cannot tell from a genuine -1 such as the default
// speed of camera_create_view.
template <float (CCamera::*Get)() const>
void Getter(RValue& r, CInstance*, CInstance*, int argc, RValue* args, const char* name) {
  CCamera* c = CameraArg(r, name, argc, 1, args);
  if (c != nullptr) Result_SetReal(r, (c->*Get)());
}

#define ORV_CAMERA_GETTER(fn, name, get) \
  void fn(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) { Getter<get>(r, s, o, argc, args, name); }
ORV_CAMERA_GETTER(F_GetViewX, "camera_get_view_x", &CCamera::GetViewX)
ORV_CAMERA_GETTER(F_GetViewY, "camera_get_view_y", &CCamera::GetViewY)
ORV_CAMERA_GETTER(F_GetViewWidth, "camera_get_view_width", &CCamera::GetViewWidth)
ORV_CAMERA_GETTER(F_GetViewHeight, "camera_get_view_height", &CCamera::GetViewHeight)
ORV_CAMERA_GETTER(F_GetViewSpeedX, "camera_get_view_speed_x", &CCamera::GetViewSpeedX)
ORV_CAMERA_GETTER(F_GetViewSpeedY, "camera_get_view_speed_y", &CCamera::GetViewSpeedY)
ORV_CAMERA_GETTER(F_GetViewBorderX, "camera_get_view_border_x", &CCamera::GetViewBorderX)
ORV_CAMERA_GETTER(F_GetViewBorderY, "camera_get_view_border_y", &CCamera::GetViewBorderY)
ORV_CAMERA_GETTER(F_GetViewAngle, "camera_get_view_angle", &CCamera::GetViewAngle)
#undef ORV_CAMERA_GETTER

// Scripts of a camera.
template <void (CCamera::*Set)(const RValue&)>
void SetScript(RValue& r, CInstance*, CInstance*, int argc, RValue* args, const char* name) {
  CCamera* c = CameraArg(r, name, argc, 2, args);
  // The value is handed over whole, without conversion or a check of its kind, and the getter
  // returns what the camera holds in the same form.
  if (c != nullptr) (c->*Set)(args[1]);
}
template <const RValue& (CCamera::*Get)() const>
void GetScript(RValue& r, CInstance*, CInstance*, int argc, RValue* args, const char* name) {
  CCamera* c = CameraArg(r, name, argc, 1, args);
  // Assigning the whole value replaces the preset -1 and keeps its kind, where Result_SetReal
  // would force it to a number.
  if (c != nullptr) RValue_Assign(&r, &(c->*Get)());
}
// Defines the setter and getter of one script together, so their names and members stay paired in
// a single line of use.
#define ORV_CAMERA_SCRIPT(setFn, getFn, setName, getName, set, get)                                      \
  void setFn(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) {                             \
    SetScript<set>(r, s, o, argc, args, setName);                                                         \
  }                                                                                                       \
  void getFn(RValue& r, CInstance* s, CInstance* o, int argc, RValue* args) {                             \
    GetScript<get>(r, s, o, argc, args, getName);                                                         \
  }
ORV_CAMERA_SCRIPT(F_SetUpdateScript, F_GetUpdateScript, "camera_set_update_script", "camera_get_update_script",
                  &CCamera::SetUpdateScript, &CCamera::GetUpdateScript)
ORV_CAMERA_SCRIPT(F_SetBeginScript, F_GetBeginScript, "camera_set_begin_script", "camera_get_begin_script",
                  &CCamera::SetBeginScript, &CCamera::GetBeginScript)
ORV_CAMERA_SCRIPT(F_SetEndScript, F_GetEndScript, "camera_set_end_script", "camera_get_end_script",
                  &CCamera::SetEndScript, &CCamera::GetEndScript)
#undef ORV_CAMERA_SCRIPT

// The view builtins forward to the view variables, the view number as the index
// (their getters and setters map numbers outside 0..7 to view 0).
struct ViewVariable {
  BuiltinGetter get;
  BuiltinSetter set;
};
// The variable is found by name on each call. An unknown name gives two null pointers, which
// ViewGet and ViewSet test before calling.
ViewVariable ViewVariableOf(const char* variable) {
  const int32_t index = BuiltinVariable_Find(variable);
  if (index < 0) return {nullptr, nullptr};
  return {g_BuiltinVariables[index].getter, g_BuiltinVariables[index].setter};
}
// No count check and no preset here: if the variable is not found, the result stays as the caller
// supplied it.
template <const char* Variable>
void ViewGet(RValue& r, CInstance* self, CInstance*, int, RValue* args) {
  const ViewVariable v = ViewVariableOf(Variable);
  if (v.get != nullptr) v.get(self, QkGetInt32(args, 0), &r);
}
template <const char* Variable>
void ViewSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  const ViewVariable v = ViewVariableOf(Variable);
  if (v.set == nullptr) return;
  // The variable's setter wants a value rather than a number, so argument 1 is converted to a real
  // and wrapped. Argument 0, the view number, becomes the array index.
  RValue value;
  RValue_SetReal(&value, QkGetReal(args, 1));
  v.set(self, QkGetInt32(args, 0), &value);
}
// These are named arrays because a string literal cannot be a template argument, while the address
// of a constexpr array can.
constexpr char kViewCamera[] = "view_camera";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXport[] = "view_xport";
constexpr char kViewYport[] = "view_yport";
constexpr char kViewWport[] = "view_wport";
constexpr char kViewHport[] = "view_hport";
constexpr char kViewSurface[] = "view_surface_id";

// The last column is the argument count passed on registration. For camera_create_view the 4 is a
// minimum, as its handler goes on to read up to ten.
const struct {
  const char* name;
  BuiltinFn fn;
  int argc;
} kRows[] = {
    {"camera_create", F_Create, 0},
    {"camera_create_view", F_CreateView, 4},
    {"camera_destroy", F_Destroy, 1},
    {"camera_apply", F_Apply, 1},
    {"camera_copy_transforms", F_CopyTransforms, 2},
    {"camera_get_active", F_GetActive, 0},
    {"camera_get_default", F_GetDefault, 0},
    {"camera_set_default", F_SetDefault, 1},
    {"camera_set_view_mat", F_SetMatrix<true>, 2},
    {"camera_set_proj_mat", F_SetMatrix<false>, 2},
    {"camera_set_update_script", F_SetUpdateScript, 2},
    {"camera_set_begin_script", F_SetBeginScript, 2},
    {"camera_set_end_script", F_SetEndScript, 2},
    {"camera_set_view_pos", F_SetViewPos, 3},
    {"camera_set_view_size", F_SetViewSize, 3},
    {"camera_set_view_speed", F_SetViewSpeed, 3},
    {"camera_set_view_border", F_SetViewBorder, 3},
    {"camera_set_view_angle", F_SetViewAngle, 2},
    {"camera_set_view_target", F_SetViewTarget, 2},
    {"camera_get_view_mat", F_GetMatrix<true>, 1},
    {"camera_get_proj_mat", F_GetMatrix<false>, 1},
    {"camera_get_update_script", F_GetUpdateScript, 1},
    {"camera_get_begin_script", F_GetBeginScript, 1},
    {"camera_get_end_script", F_GetEndScript, 1},
    {"camera_get_view_x", F_GetViewX, 1},
    {"camera_get_view_y", F_GetViewY, 1},
    {"camera_get_view_width", F_GetViewWidth, 1},
    {"camera_get_view_height", F_GetViewHeight, 1},
    {"camera_get_view_speed_x", F_GetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_GetViewSpeedY, 1},
    {"camera_get_view_border_x", F_GetViewBorderX, 1},
    {"camera_get_view_border_y", F_GetViewBorderY, 1},
    {"camera_get_view_angle", F_GetViewAngle, 1},
    {"camera_get_view_target", F_GetViewTarget, 1},
    {"view_get_camera", ViewGet<kViewCamera>, 1},
    {"view_get_visible", ViewGet<kViewVisible>, 1},
    {"view_get_xport", ViewGet<kViewXport>, 1},
    {"view_get_yport", ViewGet<kViewYport>, 1},
    {"view_get_wport", ViewGet<kViewWport>, 1},
    {"view_get_hport", ViewGet<kViewHport>, 1},
    {"view_get_surface_id", ViewGet<kViewSurface>, 1},
    {"view_set_camera", ViewSet<kViewCamera>, 2},
    {"view_set_visible", ViewSet<kViewVisible>, 2},
    {"view_set_xport", ViewSet<kViewXport>, 2},
    {"view_set_yport", ViewSet<kViewYport>, 2},
    {"view_set_wport", ViewSet<kViewWport>, 2},
    {"view_set_hport", ViewSet<kViewHport>, 2},
    {"view_set_surface_id", ViewSet<kViewSurface>, 2},
};

}  // namespace

void Camera_RegisterBuiltins() {
  for (const auto& row : kRows) {
    // A name that is already registered is skipped, so an earlier definition wins and calling this
    // twice adds nothing the second time.
    if (Function_FindBuiltin(row.name) < 0) Function_Add(row.name, row.fn, row.argc, true);
  }
}
