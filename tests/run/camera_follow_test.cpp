// Cameras following their targets through the running room, their scripts
// standing in for the following, and the cameras rooms make for their views.
#include <gtest/gtest.h>

#include "runtime/gfx/camera.h"
#include "runtime/run/room.h"
#include "tests/value/instance_fixture.h"

namespace {

// Checks that a camera's view follows its target within border, speed and room limits, that an
// update script replaces the following, and that the cameras cloned for a room are swept at its
// end. The tests build a view with View, give it a target and call Update, which moves the view
// and its matrices together. The camera manager is global and shared by the tests, so TearDown
// ends the room and resets the manager before the base fixture cleans up.
class CameraFollow : public InstanceFixture {
 protected:
  void TearDown() override {
    g_CameraManager->RoomEnd();
    g_CameraManager->Reset();
    InstanceFixture::TearDown();
  }
  CCamera* View(float x, float y, float w, float h) {
    CCamera* c = g_CameraManager->CreateCamera();
    c->SetViewX(x);
    c->SetViewY(y);
    c->SetViewWidth(w);
    c->SetViewHeight(h);
    c->BuildMatricesFromView();
    return c;
  }
};

TEST_F(CameraFollow, TargetsMoveTheViewInsideBorderRoomAndSpeed) {
  // Past the right border the view goes to target + border - size, past the left one to target -
  // border, rounded down: 95.9 + 10 - 100 gives 5. The speed caps the change on each axis, and -1
  // sets no cap. The room bounds the result, and in the last case its far edge wins over its near
  // one: 100 - 200 gives -100, not 0.
  const struct {
    const char* what;
    float vx, vy, w, h, border, speed, ix, iy, roomW, roomH;
    float wantX, wantY;
  } cases[] = {
      {"inside the border: still", 0, 0, 100, 100, 10, -1, 50, 50, 1000, 1000, 0, 0},
      {"past the right border", 0, 0, 100, 100, 10, -1, 95, 50, 1000, 1000, 5, 0},
      {"fractions round down", 0, 0, 100, 100, 10, -1, 95.9f, 50, 1000, 1000, 5, 0},
      {"past the left and top borders", 200, 200, 100, 100, 10, -1, 205, 205, 1000, 1000, 195, 195},
      {"half-width border centres", 0, 0, 100, 100, 50, -1, 300, 320, 1000, 1000, 250, 270},
      {"no view above or left of the room", 0, 0, 100, 100, 50, -1, 20, 20, 1000, 1000, 0, 0},
      {"the room's far edge", 0, 0, 100, 100, 50, -1, 990, 990, 1000, 1000, 900, 900},
      {"speed limits each axis", 0, 0, 100, 100, 50, 4, 300, 300, 1000, 1000, 4, 4},
      {"speed limits moving back", 500, 500, 100, 100, 10, 4, 20, 590, 1000, 1000, 496, 500},
      {"a view larger than the room", 0, 0, 200, 200, 0, -1, 50, 50, 100, 100, -100, -100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_room.width = int32_t(c.roomW);
    m_room.height = int32_t(c.roomH);
    CInstance* target = Make(-1, c.ix, c.iy);
    CCamera* camera = View(c.vx, c.vy, c.w, c.h);
    camera->SetViewBorder(c.border, c.border);
    camera->SetViewSpeed(c.speed, c.speed);
    camera->SetViewTarget(target->i_id);
    camera->Update();
    EXPECT_EQ(camera->GetViewX(), c.wantX);
    EXPECT_EQ(camera->GetViewY(), c.wantY);
    // The matrices follow the view: its centre is the eye's.
    float view[16];
    camera->GetViewMat(view);
    const float cx = c.wantX + c.w / 2, cy = c.wantY + c.h / 2;
    // The centre's x, taken through the view matrix, has to come out as 0 in eye space; the
    // tolerance absorbs float rounding.
    EXPECT_NEAR(cx * view[0] + cy * view[4] + view[12], 0, 1e-2);
    EXPECT_FALSE(camera->NeedsMatrixUpdate());
    g_CameraManager->DestroyCamera(camera->GetID());
    Delete(target);
  }
}

TEST_F(CameraFollow, ObjectTargetsTakeTheFirstLiveInstance) {
  AddObject(0);
  Resolve();
  m_room.width = m_room.height = 1000;
  CInstance* sleeping = Make(0, 500, 500);
  // Just the flag is set and no activation pass runs, so it is the camera's own search that has to
  // pass this instance over.
  sleeping->i_flags |= INSTANCE_FLAG_DEACTIVATED;
  CCamera* camera = View(0, 0, 100, 100);
  camera->SetViewSpeed(-1, -1);
  camera->SetViewTarget(0);
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 0) << "a deactivated instance is not followed";
  Make(0, 300, 400);
  camera->Update();
  // No border: the view's far edges meet the target.
  EXPECT_EQ(camera->GetViewX(), 200);
  EXPECT_EQ(camera->GetViewY(), 300);
}

TEST_F(CameraFollow, AnUpdateScriptStandsInForFollowing) {
  m_room.width = m_room.height = 1000;
  CInstance* target = Make(-1, 600, 600);
  CCamera* camera = View(0, 0, 100, 100);
  camera->SetViewSpeed(-1, -1);
  camera->SetViewTarget(target->i_id);
  RValue script;
  // A script value of 3 is enough to stop the following: the target at 600 lies far outside the
  // view, yet x stays 0.
  RValue_SetReal(&script, 3);
  camera->SetUpdateScript(script);
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 0);
  // -1 takes the script away and the following resumes: with no border, 600 - 100 gives 500.
  RValue_SetReal(&script, -1);
  camera->SetUpdateScript(script);
  camera->Update();
  EXPECT_EQ(camera->GetViewX(), 500);
}

TEST_F(CameraFollow, RoomsCloneTheirViewCamerasAndSweepThemAtTheEnd) {
  CView asset;
  asset.xview = 10, asset.yview = 20, asset.wview = 320, asset.hview = 240;
  // The values differ from field to field, so a mix-up of border, speed or axis would show in the
  // checks below.
  asset.hborder = 32, asset.vborder = 16, asset.hspeed = 5, asset.vspeed = -1, asset.object = 7;
  CCamera* source = g_CameraManager->CreateCameraFromView(asset);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetViewBorderX(), 32);
  EXPECT_EQ(source->GetViewSpeedY(), -1);
  EXPECT_EQ(source->GetViewTarget(), 7);
  RValue script;
  RValue_SetReal(&script, 12);
  source->SetBeginScript(script);

  CCamera* live = g_CameraManager->CloneCamera(source->GetID());
  CCamera* kept = g_CameraManager->CloneCamera(source->GetID());
  ASSERT_NE(live, nullptr);
  EXPECT_NE(live->GetID(), source->GetID());
  EXPECT_EQ(live->GetViewWidth(), 320);
  EXPECT_EQ(live->GetViewTarget(), 7);
  EXPECT_EQ(live->GetBeginScript().real, 12);
  EXPECT_EQ(g_CameraManager->CloneCamera(-1), nullptr);

  // RoomEnd destroys the clone that is not kept, so the ids are read first and the cameras looked
  // up by id afterwards; live must not be used after that call.
  const int32_t liveId = live->GetID(), keptId = kept->GetID();
  // Of the two clones this one alone is marked to outlive the room. The source stays without the
  // mark, as it is no clone.
  kept->m_keep = true;
  g_CameraManager->RoomStart();
  EXPECT_NE(g_CameraManager->GetScriptInstance(), nullptr);
  g_CameraManager->RoomEnd();
  EXPECT_EQ(g_CameraManager->GetScriptInstance(), nullptr);
  EXPECT_EQ(g_CameraManager->GetCamera(liveId), nullptr);
  EXPECT_NE(g_CameraManager->GetCamera(keptId), nullptr);
  EXPECT_NE(g_CameraManager->GetCamera(source->GetID()), nullptr) << "room assets' cameras stay";
}

}  // namespace
