// The camera manager: ids from the first searched slot, the doubling table,
// lookups that never return a destroyed camera, and the saved game's record of
// a camera in its field order.
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/data/buffer_table.h"
#include "runtime/gfx/camera.h"
#include "runtime/platform/matrix.h"
#include "runtime/run/room.h"
#include "runtime/run/saved_game/save_stream.h"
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
  // A reset (new game data) forgets it too.
  g_CameraManager->RoomStart();
  ASSERT_NE(g_CameraManager->GetScriptInstance(), nullptr);
  g_CameraManager->Reset();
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

// A record gives back every matrix and both flags as they were recorded, the
// derived ones included: nothing is worked out again from projection and view.
TEST_F(CameraManagerTest, ARecordGivesBackItsDerivedMatricesAndFlagsAsRecorded) {
  CameraRecord r;
  for (int m = 0; m < 6; ++m) Matrix_BuildIdentity(r.matrices[m]);
  for (float& v : r.matrices[2]) v = 2;  // a view-projection no identity pair gives
  for (float& v : r.matrices[5]) v = 3;
  r.flags[0] = 0;  // not orthographic, although projection and view say so
  CCamera back;
  back.FromRecord(r);
  float m[16];
  back.GetViewProjMat(m);
  EXPECT_EQ(m[0], 2);
  EXPECT_EQ(m[7], 2);
  back.GetInvViewProjMat(m);
  EXPECT_EQ(m[15], 3);
  EXPECT_FALSE(back.IsOrthographic());
}

// A camera added at an id takes it (the table grows to twice its slots, or to
// the id and 16 more); one at -1 takes the lowest free slot; one in a taken
// slot replaces the camera there, which goes.
TEST_F(CameraManagerTest, AddedCamerasTakeTheirIdsAndReplaceWhatWasThere) {
  g_CameraManager->Reset();
  auto* first = new CCamera;
  g_CameraManager->AddCamera(first, 0);
  EXPECT_EQ(g_CameraManager->GetCamera(0), first);
  auto* second = new CCamera;
  g_CameraManager->AddCamera(second, 0);
  EXPECT_EQ(g_CameraManager->GetCamera(0), second);  // the first is destroyed
  EXPECT_EQ(second->GetID(), 0);
  const int32_t slots = g_CameraManager->SlotCount();
  g_CameraManager->AddCamera(new CCamera, slots);
  EXPECT_EQ(g_CameraManager->SlotCount(), 2 * slots);
  const int32_t far = 4 * g_CameraManager->SlotCount() + 3;
  g_CameraManager->AddCamera(new CCamera, far);
  EXPECT_EQ(g_CameraManager->SlotCount(), far + 16);
  EXPECT_EQ(g_CameraManager->GetCamera(far)->GetID(), far);
  auto* anywhere = new CCamera;
  g_CameraManager->AddCamera(anywhere, -1);
  EXPECT_EQ(anywhere->GetID(), 1);
  g_CameraManager->AddCamera(new CCamera, -5);  // no place for it: deleted
  EXPECT_EQ(g_CameraManager->GetCamera(-5), nullptr);
}

// The camera section written and read back: every camera comes back at its id
// with its fields, the cameras there before the read are gone, and a section
// that ends too soon changes nothing.
TEST_F(CameraManagerTest, TheCameraSectionComesBackWholeOrNotAtAll) {
  g_CameraManager->Reset();
  for (int32_t i = 0; i < 3; ++i) {
    CCamera* c = g_CameraManager->CreateCamera();
    c->SetViewX(float(10 * i));
    c->SetViewWidth(320);
    c->SetViewHeight(240);
    c->SetViewTarget(100000 + i);
    c->BuildMatricesFromView();
  }
  g_CameraManager->DestroyCamera(1);
  const int32_t index = Buffer_Create(64, BUFFER_GROW, 1);
  IBuffer* buffer = Buffer_Get(index);
  ASSERT_NE(buffer, nullptr);
  SaveWriter out(buffer);
  g_CameraManager->Serialize(out);
  ASSERT_TRUE(out.ok());
  const int32_t written = int32_t(buffer->position);

  g_CameraManager->Reset();
  for (int32_t i = 0; i < 4; ++i) g_CameraManager->CreateCamera()->SetViewX(-1);
  buffer->Seek(BUFFER_SEEK_START, 0);
  SaveReader in(buffer);
  ASSERT_TRUE(g_CameraManager->Deserialize(in));
  EXPECT_EQ(int32_t(in.Position()), written);
  EXPECT_EQ(g_CameraManager->GetCamera(1), nullptr);
  EXPECT_EQ(g_CameraManager->GetCamera(3), nullptr);
  for (int32_t id : {0, 2}) {
    const CCamera* c = g_CameraManager->GetCamera(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(c->GetViewX(), float(10 * id));
    EXPECT_EQ(c->GetViewTarget(), 100000 + id);
    EXPECT_TRUE(c->IsOrthographic());
  }

  // Cut short: the cameras stay as they are.
  buffer->Resize(written - 4);
  buffer->Seek(BUFFER_SEEK_START, 0);
  g_CameraManager->GetCamera(0)->SetViewX(77);
  SaveReader cut(buffer);
  EXPECT_FALSE(g_CameraManager->Deserialize(cut));
  EXPECT_EQ(g_CameraManager->GetCamera(0)->GetViewX(), 77);
  EXPECT_NE(g_CameraManager->GetCamera(2), nullptr);
  Buffer_Delete(index);
}

}  // namespace
