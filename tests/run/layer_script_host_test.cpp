// The instance that numeric layer scripts run with: made as soon as a layer is
// given a script, an instance of the engine's internal object, and kept for the
// rest of the run (rooms come and go around it).
#include <functional>

#include "run_fixture.h"
#include "runtime/run/layer_draw.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"

using script_test::Obj;

namespace {

using runtest::RunTrace;

TEST_F(RunTrace, TheLayerScriptHostIsMadeByTheFirstNumericRunAndKeptForTheRun) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.add_script(0, "kwl_Script_layer_script", b.add_code("kwl_Script_layer_script"));
  Start(b);
  const GCSettings saved = g_GCSettings;
  g_GCSettings.collectEveryTick = true;  // headless turns it off
  g_GCSettings.timeBudget = 10000000;
  CLayer* layer = g_RunRoom->CreateLayer(5, "scripted", LAYER_TYPE_ROOM);
  RValue script;
  RValue_SetReal(&script, 0);
  layer->SetScriptBegin(script);
  layer->SetScriptEnd(script);
  EXPECT_EQ(Layer_GetScriptHost(), nullptr) << "a script stored by a builtin waits for its first run";
  RValue none;
  RValue_SetReal(&none, -1);
  Layer_RunScript(layer->id, none, EVENT_DRAW, 0);
  EXPECT_EQ(Layer_GetScriptHost(), nullptr);  // no script, no host
  Layer_RunScript(layer->id, script, EVENT_DRAW, 0);
  CInstance* host = Layer_GetScriptHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->i_objindex, g_ObjectInternalIndex);

  Room_Goto(1);
  Run_ApplyRoomChange();
  GC_Collect(4);
  GC_Collect(4);
  EXPECT_EQ(Layer_GetScriptHost(), host);
  EXPECT_TRUE(GCObjectTable_Contains(reinterpret_cast<QkObjectBase*>(host)));
  g_GCSettings = saved;
}

// A room whose layers carry a script makes the host when its live copy is made.
TEST_F(RunTrace, ARoomCopiedWithALayerScriptMakesTheHost) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.room(1).add_layer("Scripted", 7, gamedata::LAYER_INSTANCES, 0).instances = {100004, 100005};
  Start(b);
  ASSERT_EQ(Layer_GetScriptHost(), nullptr);
  CRoom* asset = Room_Data(1);
  ASSERT_NE(asset, nullptr);
  CLayer* layer = asset->GetLayerFromID(7);
  ASSERT_NE(layer, nullptr);
  RValue script;
  RValue_SetReal(&script, 0);
  layer->SetScriptEnd(script);
  EXPECT_EQ(Layer_GetScriptHost(), nullptr);
  Room_Goto(1);
  Run_ApplyRoomChange();
  EXPECT_NE(Layer_GetScriptHost(), nullptr);
}

int g_MethodRuns = 0;
void CountRun(RValue&, CInstance*, CInstance*, int, RValue*) { ++g_MethodRuns; }

// A method given as a layer script makes no host, so of the passes only the
// pre-draw and the draw run it; the other event passes (obj_a has each of their
// events) run no layer scripts.
TEST_F(RunTrace, AMethodLayerScriptRunsInThePreDrawAndDrawPassesOnly) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  for (int number : {72, 76, 77, 64}) b.object(runtest::OBJ_A).on(gamedata::EV_DRAW, number, runtest::R_A_USER0);
  Start(b);
  CLayer* layer = g_RunRoom->CreateLayer(5, "method", LAYER_TYPE_ROOM);
  layer->SetScriptBegin(Obj(Function_CreateNative(CountRun, 0, false)));
  EXPECT_EQ(Layer_GetScriptHost(), nullptr);
  const float area[4] = {0, 0, 320, 240};
  const struct {
    const char* pass;
    std::function<void()> run;
    int runs;
  } cases[] = {
      {"draw begin", [&] { Room_LayerEventPass(area, EVENT_DRAW, 72, 3); }, 0},
      {"post-draw", [&] { Room_LayerEventPass(area, EVENT_DRAW, 77, 3); }, 0},
      {"draw GUI", [&] { Room_LayerEventPass(area, EVENT_DRAW, 64, 3); }, 0},
      {"pre-draw", [&] { Room_PreDrawPass(area, EVENT_DRAW, 76, false); }, 1},
      {"draw", [&] { Room_DrawLayers(area, 3); }, 1},
  };
  for (const auto& c : cases) {
    g_MethodRuns = 0;
    c.run();
    EXPECT_EQ(g_MethodRuns, c.runs) << c.pass;
  }
  EXPECT_EQ(Layer_GetScriptHost(), nullptr);
}

}  // namespace

namespace {

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A method or effect that only a layer holds lives as long as the layer holds it.
TEST_F(RunTrace, LayerValuesLiveWhileTheLayerHoldsThem) {
  Start(runtest::DefaultGame());
  const GCSettings saved = g_GCSettings;
  g_GCSettings.collectEveryTick = true;  // headless turns it off
  g_GCSettings.timeBudget = 10000000;
  CLayer* layer = g_RunRoom->CreateLayer(5, "held", LAYER_TYPE_ROOM);
  ASSERT_NE(layer, nullptr);
  QkObjectBase* begin = Function_CreateNative(Nothing, 0, false);
  QkObjectBase* end = Function_CreateNative(Nothing, 0, false);
  QkObjectBase* effect = Struct_New();
  layer->SetScriptBegin(Obj(begin));
  layer->SetScriptEnd(Obj(end));
  layer->SetEffect(Obj(effect));
  GC_Collect(4);
  GC_Collect(4);
  EXPECT_TRUE(GCObjectTable_Contains(begin));
  EXPECT_TRUE(GCObjectTable_Contains(end));
  EXPECT_TRUE(GCObjectTable_Contains(effect));
  // Replaced or gone with the layer, they are the collector's again.
  RValue none;
  RValue_SetReal(&none, -1);
  layer->SetScriptBegin(none);
  GC_Collect(4);
  GC_Collect(4);
  EXPECT_FALSE(GCObjectTable_Contains(begin));
  EXPECT_TRUE(GCObjectTable_Contains(end));
  g_RunRoom->DeleteLayer(layer->id);
  GC_Collect(4);
  GC_Collect(4);
  EXPECT_FALSE(GCObjectTable_Contains(end));
  EXPECT_FALSE(GCObjectTable_Contains(effect));
  g_GCSettings = saved;
}

}  // namespace
