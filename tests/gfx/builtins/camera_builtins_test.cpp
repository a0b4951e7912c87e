// Camera builtins: a table of views (position, size, angle) against the
// matrices they build and the rectangle of the room they show; the setters and
// getters; the error texts.
#include <cmath>

#include "builtins/builtin_test_support.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/gfx/camera.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/platform/matrix.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"

using namespace builtin_test;

namespace {

// Calls the camera and view builtins by name, as a script would, and checks their answers against
// the matrices, the camera manager and the running room. SetUpBuiltins has to run before the
// camera family is registered, and TearDown resets the manager so that cameras do not pass from
// one test to the next. Id and Matrix turn an answer into a plain id or a vector of floats. The
// run room, the target flip and the default camera id live outside the manager, so the tests that
// change them put them back themselves.
class CameraBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    Camera_RegisterBuiltins();
  }
  void TearDown() override { g_CameraManager->Reset(); }
  static int32_t Id(const Held& h) { return int32_t(h.v.real); }
  static std::vector<float> Matrix(const char* name, int32_t camera) {
    // The Held value keeps the answer alive while its items are read. Anything but an array gives
    // an empty vector, which is why callers assert a size of 16 before they index it.
    Held m = Call(name, {Real(camera)});
    std::vector<float> out;
    if (RValue_Kind(m.get()) != VALUE_ARRAY) return out;
    for (int i = 0; i < m->arr->length; ++i) out.push_back(float(m->arr->items[i].real));
    return out;
  }
};

// Row vector times matrix, with the divide by w.
void Transform(const std::vector<float>& m, float x, float y, float* ox, float* oy) {
  // The point is taken at z = 0, so the third row of the matrix drops out; the translation sits in
  // elements 12 and 13.
  const float w = x * m[3] + y * m[7] + m[15];
  *ox = (x * m[0] + y * m[4] + m[12]) / w;
  *oy = (x * m[1] + y * m[5] + m[13]) / w;
}

TEST_F(CameraBuiltins, ViewsToMatricesAndVisibleRectangles) {
  // The visible rectangle is the upright box around the turned view. At 90 degrees a 200 x 100
  // view centred on (100, 50) has half sizes 50 and 100, giving 50, -50, 150, 150. At 45 degrees
  // the square around (60, 70) reaches half its diagonal, 50 x 1.41421 = 70.71, to each side.
  const struct {
    float x, y, w, h, angle;
    float left, top, right, bottom;  // the room rectangle the view shows
  } cases[] = {
      {0, 0, 320, 240, 0, 0, 0, 320, 240},
      {100, -50, 64, 32, 0, 100, -50, 164, -18},
      {0, 0, 200, 100, 90, 50, -50, 150, 150},   // turned a quarter: the box stands upright
      {0, 0, 200, 100, 180, 0, 0, 200, 100},
      {10, 20, 100, 100, 45, 60 - 70.710678f, 70 - 70.710678f, 60 + 70.710678f, 70 + 70.710678f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h << " @" << c.angle);
    const int32_t id = Id(Call("camera_create_view", {Real(c.x), Real(c.y), Real(c.w), Real(c.h), Real(c.angle)}));
    ASSERT_GE(id, 0);
    const std::vector<float> view = Matrix("camera_get_view_mat", id);
    // The stored projection: the one read while drawing goes to a surface.
    const int32_t flip = Graphics::SetTargetFlip(-1);
    const std::vector<float> proj = Matrix("camera_get_proj_mat", id);
    Graphics::SetTargetFlip(flip);
    ASSERT_EQ(view.size(), 16u);
    ASSERT_EQ(proj.size(), 16u);
    std::vector<float> vp(16);
    // With row vectors the view is applied first, so it stands on the left. The size checks above
    // matter here because 16 floats are read from each matrix.
    Matrix_Multiply(vp.data(), view.data(), proj.data());
    // The view's centre is the middle of the screen; its corners at the edges.
    float cx, cy;
    Transform(vp, c.x + c.w / 2, c.y + c.h / 2, &cx, &cy);
    EXPECT_NEAR(cx, 0, 1e-4);
    EXPECT_NEAR(cy, 0, 1e-4);
    // The corners below are those of the unturned rectangle, which reach the screen edges only at
    // angle 0.
    if (c.angle == 0) {
      float lx, ty, rx, by;
      Transform(vp, c.x, c.y, &lx, &ty);
      Transform(vp, c.x + c.w, c.y + c.h, &rx, &by);
      // Only the distance from the centre and the opposite signs are checked, so the test does not
      // fix which way an axis points.
      EXPECT_NEAR(std::fabs(lx), 1, 1e-4);
      EXPECT_NEAR(std::fabs(rx), 1, 1e-4);
      EXPECT_NEAR(lx, -rx, 1e-4);
      EXPECT_NEAR(ty, -by, 1e-4);
    }
    float inverse[16];
    std::copy(vp.begin(), vp.end(), inverse);
    // The inversion runs in place on a copy, since `vp` must stay as it was for the transforms.
    Matrix_Invert(inverse, inverse);
    float inverseView[16];
    std::copy(view.begin(), view.end(), inverseView);
    Matrix_Invert(inverseView, inverseView);
    // Derives the visible area and leaves it in shared state, from which GR_D3D_GetCullArea reads
    // it, so the two calls belong in this order.
    GR_D3D_DeriveViewArea(view.data(), proj.data(), inverseView, inverse);
    float l, t, r, b;
    GR_D3D_GetCullArea(&l, &t, &r, &b);
    // An unrotated view culls 0.999 beyond each edge; a turned one at its box.
    const float margin = c.angle == 0 ? 0.999f : 0.0f;
    EXPECT_NEAR(l, c.left - margin, 0.01);
    EXPECT_NEAR(t, c.top - margin, 0.01);
    EXPECT_NEAR(r, c.right + margin, 0.01);
    EXPECT_NEAR(b, c.bottom + margin, 0.01);
  }
}

TEST_F(CameraBuiltins, FieldsDefaultsAndLifetime) {
  // Only the four required arguments are given, so the checks that follow read the defaults: speed
  // -1, border 0 and target -1.
  const int32_t id = Id(Call("camera_create_view", {Real(1), Real(2), Real(30), Real(40)}));
  EXPECT_EQ(Call("camera_get_view_speed_x", {Real(id)})->real, -1);
  EXPECT_EQ(Call("camera_get_view_border_y", {Real(id)})->real, 0);
  EXPECT_EQ(Call("camera_get_view_target", {Real(id)})->real, -1);
  // Setters answer -1 and change the field.
  EXPECT_EQ(Call("camera_set_view_pos", {Real(id), Real(5.5), Real(6)})->real, -1);
  EXPECT_EQ(Call("camera_get_view_x", {Real(id)})->real, 5.5);
  Call("camera_set_view_size", {Real(id), Real(64), Real(48)});
  EXPECT_EQ(Call("camera_get_view_height", {Real(id)})->real, 48);
  Call("camera_set_view_speed", {Real(id), Real(3), Real(4)});
  Call("camera_set_view_border", {Real(id), Real(7), Real(8)});
  Call("camera_set_view_angle", {Real(id), Real(12)});
  EXPECT_EQ(Call("camera_get_view_speed_y", {Real(id)})->real, 4);
  EXPECT_EQ(Call("camera_get_view_border_x", {Real(id)})->real, 7);
  EXPECT_EQ(Call("camera_get_view_angle", {Real(id)})->real, 12);
  // A target of 0 or more comes back as an instance reference.
  Call("camera_set_view_target", {Real(id), Real(100001)});
  Held target = Call("camera_get_view_target", {Real(id)});
  EXPECT_EQ(RValue_Kind(target.get()), VALUE_REF);
  // The low 32 bits of the reference hold the instance number, so the cast drops whatever stands
  // above them.
  EXPECT_EQ(int32_t(uint32_t(target->bits)), 100001);

  // Copying transforms keeps the destination's target and id.
  const int32_t other = Id(Call("camera_create"));
  // The destination comes first. Its target stays at -1 although the source now follows 100001.
  Call("camera_copy_transforms", {Real(other), Real(id)});
  EXPECT_EQ(Call("camera_get_view_x", {Real(other)})->real, 5.5);
  EXPECT_EQ(Call("camera_get_view_border_y", {Real(other)})->real, 8);
  EXPECT_EQ(Call("camera_get_view_target", {Real(other)})->real, -1);

  // Default and active cameras; an unknown id does nothing and answers -1.
  Call("camera_set_default", {Real(other)});
  EXPECT_EQ(Call("camera_get_default")->real, other);
  EXPECT_EQ(Call("camera_get_view_x", {Real(999)})->real, -1);
  Call("camera_destroy", {Real(other)});
  // Destroying the default camera also takes it out of the default setting.
  EXPECT_EQ(Call("camera_get_default")->real, -1);
  EXPECT_EQ(Call("camera_get_view_x", {Real(other)})->real, -1);
  // The default id is a global of its own and is set back by hand for the tests that follow.
  g_DefaultCameraID = -1;
}

TEST_F(CameraBuiltins, ErrorTexts) {
  const int32_t a = Id(Call("camera_create"));
  const int32_t b = Id(Call("camera_create"));
  // Cameras `a` and `b` exist and 99 does not, so each copy case fails for one reason: a missing
  // destination, a missing source, or the same camera twice.
  const struct {
    const char* name;
    std::vector<double> args;
    const char* error;
  } cases[] = {
      {"camera_create", {1}, "camera_create() - doesn't take any arguments"},
      {"camera_create_view", {0, 0, 10}, "camera_create_view() - must have at least 4 arguments"},
      {"camera_destroy", {}, "camera_destroy() - wrong number of arguments"},
      {"camera_set_view_pos", {double(a), 1}, "camera_set_view_pos() - wrong number of arguments"},
      {"camera_copy_transforms", {99, double(a)}, "camera_copy_transforms() - camera to copy to doesn't exist"},
      {"camera_copy_transforms", {double(a), 99}, "camera_copy_transforms() - camera to copy from doesn't exist"},
      {"camera_copy_transforms", {double(b), double(b)},
       "camera_copy_transforms() - source and destination cameras are the same"},
      {"camera_set_view_mat", {double(a), 3}, "camera_set_view_mat() - array invalid (has it been created properly?)"},
  };
  for (const auto& c : cases) {
    std::vector<RValue> args;
    for (double v : c.args) args.push_back(Real(v));
    // The raised text may hold more than the message, so the expected part is searched for in it.
    EXPECT_NE(ErrorOf(c.name, args).find(c.error), std::string::npos) << c.name;
  }
  // A real array gets past the check that the plain 3 failed above and is then refused for its
  // length.
  EXPECT_NE(ErrorOf("camera_set_proj_mat", {Real(a), Arr({Real(1), Real(2)})})
                .find("camera_set_proj_mat() - must be 16 entries in array"),
            std::string::npos);
  // A good matrix is stored as it is.
  std::vector<RValue> items;
  // Twos on the diagonal, at 0, 5, 10 and 15, make the matrix differ from an identity matrix,
  // which would fail the check on m[0].
  for (int i = 0; i < 16; ++i) items.push_back(Real(i == 0 || i == 5 || i == 10 || i == 15 ? 2 : 0));
  Call("camera_set_view_mat", {Real(a), Arr(items)});
  const std::vector<float> m = Matrix("camera_get_view_mat", a);
  ASSERT_EQ(m.size(), 16u);
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[1], 0);
}

TEST_F(CameraBuiltins, ScriptsAreStoredAsGivenAndCheckedByName) {
  const int32_t id = Id(Call("camera_create"));
  EXPECT_EQ(Call("camera_get_begin_script", {Real(id)})->real, -1);
  // The setter answers -1 even on success, so only reading the field back shows that 4 was stored.
  EXPECT_EQ(Call("camera_set_begin_script", {Real(id), Real(4)})->real, -1);
  EXPECT_EQ(Call("camera_get_begin_script", {Real(id)})->real, 4);
  RValue ref;
  ref.kind = VALUE_REF;
  ref.flags = 0;
  // The tag fills the upper 32 bits and the script number 9 the lower ones. Comparing the whole
  // i64 afterwards shows that the tag survives the round trip.
  ref.i64 = (int64_t(kRefTagScript) << 32) | 9;
  Call("camera_set_end_script", {Real(id), ref});
  Held end = Call("camera_get_end_script", {Real(id)});
  EXPECT_EQ(RValue_Kind(end.get()), VALUE_REF);
  EXPECT_EQ(end->i64, ref.i64);
  // Anything that cannot name a script is refused with the builtin's name, and
  // the old value stays.
  Call("camera_set_update_script", {Real(id), Real(2)});
  EXPECT_NE(ErrorOf("camera_set_update_script", {Real(id), Arr({Real(1)})})
                .find("camera_set_update_script :: invalid script reference"),
            std::string::npos);
  EXPECT_EQ(Call("camera_get_update_script", {Real(id)})->real, 2);
  EXPECT_NE(ErrorOf("camera_get_end_script", {}).find("camera_get_end_script() - wrong number of arguments"),
            std::string::npos);
  // An unknown camera is no error: it answers -1, while a missing argument raises one.
  EXPECT_EQ(Call("camera_get_end_script", {Real(99)})->real, -1);
}

TEST_F(CameraBuiltins, ViewBuiltinsReachTheRunningRoomsViews) {
  CRoom room;
  CRoom* saved = g_RunRoom;
  // The global points at a local room, so it must be put back before the function returns. The
  // checks in between are EXPECTs, which do not leave early.
  g_RunRoom = &room;
  // Each setter uses a different view number, so a value written to the wrong view is noticed.
  Call("view_set_xport", {Real(1), Real(33)});
  Call("view_set_hport", {Real(2), Real(120)});
  Call("view_set_visible", {Real(3), Real(1)});
  Call("view_set_camera", {Real(4), Real(6)});
  EXPECT_EQ(room.views[1]->xport, 33);
  EXPECT_EQ(room.views[2]->hport, 120);
  EXPECT_TRUE(room.views[3]->visible);
  EXPECT_EQ(room.views[4]->cameraId, 6);
  EXPECT_EQ(Call("view_get_xport", {Real(1)})->real, 33);
  EXPECT_EQ(Call("view_get_camera", {Real(4)})->real, 6);
  // View numbers outside 0..7 address view 0.
  Call("view_set_wport", {Real(9), Real(77)});
  EXPECT_EQ(room.views[0]->wport, 77);
  EXPECT_EQ(Call("view_get_wport", {Real(-1)})->real, 77);
  g_RunRoom = saved;
}

TEST_F(CameraBuiltins, TheProjectionReadIsTheOneSentToTheTarget) {
  const int32_t id = Id(Call("camera_create_view", {Real(0), Real(0), Real(320), Real(240)}));
  // SetTargetFlip hands back the previous value, which is kept to restore the state after both
  // reads.
  const int32_t before = Graphics::SetTargetFlip(-1);  // a surface: the stored projection
  const std::vector<float> stored = Matrix("camera_get_proj_mat", id);
  Graphics::SetTargetFlip(1);  // the back buffer: flipped in y
  const std::vector<float> flipped = Matrix("camera_get_proj_mat", id);
  Graphics::SetTargetFlip(before);
  ASSERT_EQ(stored.size(), 16u);
  ASSERT_EQ(flipped.size(), 16u);
  // Elements 1, 5, 9 and 13 form the y column and change sign; the other twelve stay equal. A zero
  // in that column passes too, as -0 compares equal to 0.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(flipped[size_t(i)], i % 4 == 1 ? -stored[size_t(i)] : stored[size_t(i)]) << i;
  // If the y scale were 0, its sign change above would prove nothing.
  EXPECT_NE(stored[5], 0);
}

TEST_F(CameraBuiltins, CopyingTransformsKeepsTheDirtyFlagAndTakesTheMatrices) {
  // After the angle come the target -1, the speeds 2 and 3 and the borders 4 and 5, from which the
  // checks below take 3 and 4.
  const int32_t from = Id(Call("camera_create_view", {Real(10), Real(20), Real(64), Real(32), Real(0), Real(-1),
                                                      Real(2), Real(3), Real(4), Real(5)}));
  const int32_t to = Id(Call("camera_create"));
  Call("camera_set_view_pos", {Real(to), Real(1), Real(1)});  // dirty now
  Call("camera_copy_transforms", {Real(to), Real(from)});
  CCamera* c = g_CameraManager->GetCamera(to);
  ASSERT_NE(c, nullptr);
  // The flag set by the move is still there after the copy, so the destination's own flag was not
  // replaced along with the other fields.
  EXPECT_TRUE(c->NeedsMatrixUpdate());
  EXPECT_EQ(c->GetViewSpeedY(), 3);
  EXPECT_EQ(c->GetViewBorderX(), 4);
  float a[16], b[16];
  g_CameraManager->GetCamera(from)->GetViewProjMat(a);
  c->GetViewProjMat(b);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(a[i], b[i]) << i;
}

}  // namespace
