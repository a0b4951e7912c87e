// The draw and event passes keep their place when a script run between their
// steps destroys a layer: the one the pass visits next, or the one it stands on.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room_draw.h"

using runtest::RunTrace;
using runtest::TheTrace;
using Lines = std::vector<std::string>;

namespace {

enum : int { FAR_ID = 10, MID_ID = 11, NEAR_ID = 12 };

class LayerWalkTest : public RunTrace {
 protected:
  void StartThreeLayers() {
    orvbuild::GameFileBuilder b = runtest::DefaultGame();
    b.object(runtest::OBJ_B).on(gamedata::EV_DRAW, 0, runtest::R_B_DRAW);
    orvbuild::Room& r = b.add_room(2, "layered", 320, 240);
    r.add_layer("Far", FAR_ID, gamedata::LAYER_INSTANCES, 100);
    r.add_layer("Mid", MID_ID, gamedata::LAYER_INSTANCES, 0);
    r.add_layer("Near", NEAR_ID, gamedata::LAYER_INSTANCES, -100);
    r.place(runtest::OBJ_B, 1, 1).layer = "Far";
    r.place(runtest::OBJ_B, 2, 2).layer = "Mid";
    r.place(runtest::OBJ_B, 3, 3).layer = "Mid";
    r.place(runtest::OBJ_B, 4, 4).layer = "Near";
    // One obj_b on Far, two on Mid and one on Near, drawn in that order.
    Start(b);
    Room_Goto(2);
    Run_ApplyRoomChange();
    ASSERT_NE(g_RunRoom->GetLayerFromID(MID_ID), nullptr);
    for (CLayerElementBase* e = g_RunRoom->GetLayerFromID(FAR_ID)->elementHead; e != nullptr; e = e->next) {
      m_far = static_cast<CLayerInstanceElement*>(e)->instanceId;
    }
    for (CLayerElementBase* e = g_RunRoom->GetLayerFromID(NEAR_ID)->elementHead; e != nullptr; e = e->next) {
      m_near = static_cast<CLayerInstanceElement*>(e)->instanceId;
    }
    CLayer* mid = g_RunRoom->GetLayerFromID(MID_ID);
    m_mid = static_cast<CLayerInstanceElement*>(mid->elementHead)->instanceId;
    m_mid2 = static_cast<CLayerInstanceElement*>(mid->elementHead->next)->instanceId;
    // Between Far and Mid, a layer of no instances (its going destroys none).
    CLayer* props = g_RunRoom->CreateLayer(50, "Props", LAYER_TYPE_ROOM);
    g_RunRoom->AddElementToLayer(props, Layer_NewSpriteElement(), true);
    m_props = props->id;
    Take();
  }
  std::string Draw(int32_t id) { return "b.draw:" + std::to_string(id); }
  int32_t m_far = -1, m_mid = -1, m_near = -1, m_props = -1, m_mid2 = -1;
};

// A pass run as the frame runs it, with its lines.
Lines DrawPass() {
  TheTrace().lines.clear();
  const float area[4] = {0, 0, 320, 240};
  Room_DrawLayers(area, kLayerMaskRoomAndView);
  Lines out;
  out.swap(TheTrace().lines);
  return out;
}

TEST_F(LayerWalkTest, ALayerDestroyedAheadOfThePassIsLeftOutAndTheRestAreDrawn) {
  StartThreeLayers();
  const int32_t far = m_far, props = m_props;
  On("b.draw", [far, props](CInstance* self) {
    if (self->i_id == far) g_RunRoom->DeleteLayer(props);
  });
  const Lines lines = DrawPass();
  EXPECT_EQ(lines, (Lines{Draw(m_far), Draw(m_mid), Draw(m_mid2), Draw(m_near)}));
}

// The layer stood on goes with its elements; a layer and an instance made at
// once afterwards (which take the records just given back) are drawn once, in
// their own place, and the pass goes on to the layers after.
TEST_F(LayerWalkTest, ALayerDestroyedUnderThePassIsLeftWhole) {
  StartThreeLayers();
  const int32_t mid = m_mid;
  int32_t made = -1;
  On("b.draw", [mid, &made](CInstance* self) {
    if (self->i_id != mid) return;
    g_RunRoom->DeleteLayer(MID_ID);
    CLayer* front = g_RunRoom->CreateLayer(-200, "Front", LAYER_TYPE_ROOM);
    CInstance* inst = g_RunRoom->CreateInstanceOnLayer(front, runtest::OBJ_B, 5, 5);
    made = inst->i_id;
  });
  const Lines lines = DrawPass();
  EXPECT_EQ(lines, (Lines{Draw(m_far), Draw(m_mid), Draw(m_near), Draw(made)}));
}

// The element the pass would draw next, moved to a layer still to come, is
// drawn once, there.
TEST_F(LayerWalkTest, AnElementMovedAheadOfThePassIsDrawnOnceWhereItWent) {
  StartThreeLayers();
  const int32_t mid = m_mid, mid2 = m_mid2;
  On("b.draw", [mid, mid2](CInstance* self) {
    if (self->i_id != mid) return;
    CInstance* next = CInstance_Find(mid2);
    g_RunRoom->RemoveInstanceFromLayer(next);
    g_RunRoom->AddInstanceToLayer(g_RunRoom->GetLayerFromID(NEAR_ID), next, 0);
  });
  const Lines lines = DrawPass();
  for (int32_t id : {m_far, m_mid, m_mid2, m_near}) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Draw(id)), 1) << id;
  }
  EXPECT_EQ(lines.size(), 4u);
}

// The event passes keep their place the same way.
TEST_F(LayerWalkTest, AnEventPassGoesOnPastADestroyedLayer) {
  StartThreeLayers();
  const int32_t far = m_far, props = m_props;
  On("b.draw", [far, props](CInstance* self) {
    if (self->i_id == far) g_RunRoom->DeleteLayer(props);
  });
  TheTrace().lines.clear();
  const float area[4] = {0, 0, 320, 240};
  Room_PreDrawPass(area, EVENT_DRAW, 0, false);
  Lines lines;
  lines.swap(TheTrace().lines);
  EXPECT_EQ(lines, (Lines{Draw(m_far), Draw(m_mid), Draw(m_mid2), Draw(m_near)}));
}

}  // namespace
