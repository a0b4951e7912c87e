// The camera manager: ids from the first searched slot, the doubling table,
// lookups that never return a destroyed camera, and the saved game's record of
// a camera in its field order.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/gfx/camera.h"
#include "runtime/run/room.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {

class CameraManagerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_RunRoom = nullptr;
    g_CameraManager->Reset();
  }
  static int32_t Create() {
    const CCamera* c = g_CameraManager->CreateCamera();
    return c != nullptr ? c->GetID() : -2;
  }
};

TEST_F(CameraManagerTest, DestroyedIdsComeBackLowestFirstFromTheFirstSearchedSlot) {
  g_CameraManager->Reset();
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Create(), i);
  g_CameraManager->DestroyCamera(2);
  EXPECT_EQ(g_CameraManager->GetCamera(2), nullptr);
  EXPECT_EQ(Create(), 2);

  // The room data's cameras made (the last one is 3): a camera made later does
  // not take the id of one below, even when that one was destroyed.
  g_CameraManager->Reset();
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Create(), i);
  g_CameraManager->KeepRoomAssetSlots();
  EXPECT_EQ(g_CameraManager->FirstSearchedSlot(), 3);
  g_CameraManager->DestroyCamera(1);
  EXPECT_EQ(Create(), 4);
  EXPECT_EQ(g_CameraManager->GetCamera(1), nullptr);
  // A new game's data searches from the start again.
  g_CameraManager->Reset();
  EXPECT_EQ(Create(), 0);
}

TEST_F(CameraManagerTest, TheTableDoublesWhenFull) {
  g_CameraManager->Reset();
  const int32_t start = g_CameraManager->SlotCount();
  while (Create() < start - 1) {
  }
  EXPECT_EQ(g_CameraManager->SlotCount(), std::max(start, 1));
  Create();
  EXPECT_EQ(g_CameraManager->SlotCount(), 2 * std::max(start, 1));
}

TEST_F(CameraManagerTest, AViewCameraDestroyedIsNotFoundAgain) {
  g_CameraManager->Reset();
  CRoom room;
  const int32_t a = Create(), b = Create();
  room.views[0]->cameraId = a;
  room.views[1]->cameraId = b;
  g_RunRoom = &room;
  g_CameraManager->RoomStart();
  EXPECT_EQ(g_CameraManager->GetCamera(b)->GetID(), b);
  g_CameraManager->DestroyCamera(b);
  EXPECT_EQ(g_CameraManager->GetCamera(b), nullptr);
  // Its id made again is the new camera, not the old one.
  EXPECT_EQ(Create(), b);
  EXPECT_NE(g_CameraManager->GetCamera(b), nullptr);
  EXPECT_EQ(g_CameraManager->GetCamera(-1), nullptr);
  g_CameraManager->RoomEnd();
}

// Camera scripts run as an instance of the engine's internal object, made at
// room start and gone at room end.
TEST_F(CameraManagerTest, ScriptsRunAsAnInstanceOfTheInternalObject) {
  g_CameraManager->Reset();
  CRoom room;
  g_RunRoom = &room;
  const int32_t saved = g_ObjectInternalIndex;
  g_ObjectInternalIndex = 7;
  g_CameraManager->RoomStart();
  ASSERT_NE(g_CameraManager->GetScriptInstance(), nullptr);
  EXPECT_EQ(g_CameraManager->GetScriptInstance()->i_objindex, 7);
  EXPECT_EQ(g_CameraManager->GetScriptInstance()->i_id, 0);
  g_CameraManager->RoomEnd();
  EXPECT_EQ(g_CameraManager->GetScriptInstance(), nullptr);
  g_ObjectInternalIndex = saved;
}

TEST_F(CameraManagerTest, TheSavedRecordKeepsItsFieldOrderAndTheDirtyFlag) {
  CCamera c;
  c.SetViewX(1);
  c.SetViewY(2);
  c.SetViewWidth(3);
  c.SetViewHeight(4);
  c.SetViewSpeed(5, 6);
  c.SetViewBorder(7, 8);
  c.SetViewAngle(9);
  c.MarkDirty();
  CameraRecord r;
  c.ToRecord(&r);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(r.values[i], float(i + 1)) << i;
  EXPECT_EQ(r.flags[0], 1);  // orthographic
  EXPECT_EQ(r.flags[1], 1);  // dirty

  CCamera back;
  back.FromRecord(r);
  EXPECT_EQ(back.GetViewSpeedY(), 6);
  EXPECT_EQ(back.GetViewBorderX(), 7);
  EXPECT_EQ(back.GetViewAngle(), 9);
  EXPECT_TRUE(back.NeedsMatrixUpdate());
  r.flags[1] = 0;
  back.FromRecord(r);
  EXPECT_FALSE(back.NeedsMatrixUpdate());
}

}  // namespace
