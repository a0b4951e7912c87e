// The instance that numeric layer scripts run with: made as soon as a layer is
// given a script, an instance of the engine's internal object, and kept for the
// rest of the run (rooms come and go around it).
#include "run_fixture.h"
#include "runtime/run/layer_draw.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"

using script_test::Obj;

namespace {

using runtest::RunTrace;

TEST_F(RunTrace, TheLayerScriptHostIsMadeWithTheFirstScriptAndKeptForTheRun) {
  orvbuild::GameFileBuilder b = runtest::DefaultGame();
  b.add_script(0, "kwl_Script_layer_script", b.add_code("kwl_Script_layer_script"));
  Start(b);
  const GCSettings saved = g_GCSettings;
  g_GCSettings.collectEveryTick = true;  // headless turns it off
  g_GCSettings.timeBudget = 10000000;
  CLayer* layer = g_RunRoom->CreateLayer(5, "scripted", LAYER_TYPE_ROOM);
  RValue none;
  RValue_SetReal(&none, -1);
  layer->SetScriptBegin(none);
  EXPECT_EQ(Layer_GetScriptHost(), nullptr);  // no script, no host
  RValue script;
  RValue_SetReal(&script, 0);
  layer->SetScriptEnd(script);
  CInstance* host = Layer_GetScriptHost();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->i_objindex, g_ObjectInternalIndex);
  Layer_RunScript(layer->id, script, EVENT_DRAW, 0);
  EXPECT_EQ(Layer_GetScriptHost(), host);

  Room_Goto(1);
  Run_ApplyRoomChange();
  GC_Collect(4);
  GC_Collect(4);
  EXPECT_EQ(Layer_GetScriptHost(), host);
  EXPECT_TRUE(GCObjectTable_Contains(reinterpret_cast<QkObjectBase*>(host)));
  g_GCSettings = saved;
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
