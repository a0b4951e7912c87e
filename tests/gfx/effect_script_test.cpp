// Effects built by a constructor script of the game: a layer named
// "effect_..." gets the struct its script builds, and the engine's calls reach
// that struct's methods: "room_start" and "room_end" with the room, "step"
// once per step however many layers share it, "layer_begin" and "layer_end"
// around the layer's drawing (the layer id as argument, the draw pass as the
// current event), and "cleanup" when the collector frees it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gfx_test_support.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/surface.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_effect_step.h"
#include "runtime/run/room.h"
#include "runtime/run/room_draw.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/runner_data.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"
#include "runtime/script/error_context.h"
#include "runtime/script/script_table.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/arguments.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"
#include "script/script_test_support.h"
#include "support/loaded_game.h"
#include "tools/builder/builder.h"

namespace {

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// One native method per engine call; it notes its name, its argument and, for
// the layer calls, the current event.
template <const char* Name>
void Note(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_SetUndefined(&result);
  std::string line = Name;
  // A host a test has tagged names itself.
  const RValue* tag = self != nullptr ? reinterpret_cast<QkObjectBase*>(self)->FindMember("tag") : nullptr;
  if (tag != nullptr) line += " @" + std::to_string(int(RValue_ToReal(tag)));
  if (argc > 0) line += " " + std::to_string(int(RValue_ToReal(&args[0])));
  if (line.rfind("layer_", 0) == 0) {
    line += " event " + std::to_string(g_CurrentEventType) + "/" + std::to_string(g_CurrentEventNumber);
  }
  Calls().push_back(line);
}

constexpr char kStep[] = "step", kBegin[] = "layer_begin", kEnd[] = "layer_end", kRoomStart[] = "room_start",
               kRoomEnd[] = "room_end", kCleanup[] = "cleanup";

void AddMethod(QkObjectBase* self, const char* name, NativeFunction function) {
  QkObjectBase* method = Function_CreateNative(function, 0, false);
  GCOwnerScope held(method);
  self->AddObjectMember(name, method, 0);
}

// The game's constructor script "_effect_logger": a struct with every method.
RValue* EffectLogger(CInstance* self, CInstance*, RValue* result, int, RValue**) {
  auto* made = reinterpret_cast<QkObjectBase*>(self);
  AddMethod(made, kStep, Note<kStep>);
  AddMethod(made, kBegin, Note<kBegin>);
  AddMethod(made, kEnd, Note<kEnd>);
  AddMethod(made, kRoomStart, Note<kRoomStart>);
  AddMethod(made, kRoomEnd, Note<kRoomEnd>);
  AddMethod(made, kCleanup, Note<kCleanup>);
  return result;
}

const CompiledCodeModule* Module() {
  static ScriptTableRow rows[] = {KwlRow("kwl_Script__effect_logger", EffectLogger, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 1, nullptr, nullptr, rows, nullptr};
  return &module;
}

class EffectScript : public GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    if (IsSkipped()) return;
    Calls().clear();
    g_CommandLine.codeExecution = true;
    gfxtest::PrepareRoomRun();
    CompiledCode_SetModule(Module());
  }
  void TearDown() override {
    if (m_game.loaded) {
      while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
      m_game.Unload();
      // While this game's variable ids still hold: the effects the game made
      // are disposed of now, not by the next test's game.
      GC_CollectAllAndDispose();
    }
    Script_Free();
    CompiledCode_SetModule(nullptr);
    gfxtest::ForgetRoomRun();
    EffectDescription_Clear();
    GLTest::TearDown();
  }

  // Room 0 with the given layers (instance layers, nearest last).
  void Start(const std::vector<std::string>& layers) {
    orvbuild::GameFileBuilder b;
    b.header().project = "EffectScript";
    b.header().window_width = gfxtest::kWidth;
    b.header().window_height = gfxtest::kHeight;
    b.add_code("kwl_Script__effect_logger");
    b.add_script(0, "kwl_Script__effect_logger", 0, true);
    orvbuild::Room& r = b.add_room(0, "room0", gfxtest::kWidth, gfxtest::kHeight);
    int depth = 100;
    for (size_t i = 0; i < layers.size(); ++i) {
      r.add_layer(layers[i], int(i) + 1, gamedata::LAYER_INSTANCES, depth -= 10).effect_enabled = true;
    }
    ASSERT_TRUE(m_game.Load(b.build()));
    // As the runner prepares them before the game starts: the scripts and the
    // global object constructors are found through.
    if (g_GlobalObject == nullptr) Variable_Global_Init();
    ASSERT_TRUE(Script_Prepare());
    ASSERT_TRUE(m_game.Start());
  }

  static CLayer* Layer(const char* name) { return g_RunRoom->GetLayerFromName(name); }

  LoadedGame m_game;
};

TEST_F(EffectScript, ALayersEffectStructHearsEveryEngineCall) {
  Start({"effect_logger", "plain"});
  CLayer* layer = Layer("effect_logger");
  ASSERT_NE(layer, nullptr);
  const EffectInstance* fx = EffectInstance_From(&layer->effect);
  ASSERT_NE(fx, nullptr) << "the layer's effect is built by the script";
  EXPECT_EQ(fx->Host()->FindMember("kwAffectsSingleLayerOnly")->i32, 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"room_start"});
  EXPECT_FALSE(EffectInstance_IsInstance(&Layer("plain")->effect));

  Calls().clear();
  LayerEffects_Step(g_RunRoom);
  Room_Draw();
  const std::string id = std::to_string(layer->id);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"step", "layer_begin " + id + " event 8/0",
                                               "layer_end " + id + " event 8/0"}));

  // The same effect on a second layer (listed, as layer_set_fx lists it) is
  // still stepped once per step.
  Layer("plain")->SetEffect(layer->effect);
  g_RunRoom->AddEffectLayerId(Layer("plain")->id);
  Layer("plain")->effectEnabled = Layer("plain")->effectRequested = 1;
  Calls().clear();
  LayerEffects_Step(g_RunRoom);
  EXPECT_EQ(Calls(), std::vector<std::string>{"step"});

  Calls().clear();
  Room_EndRoom(false);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"room_end", "room_end"}));
}

// The step and the room calls follow the room's effect-layer list in its
// order, and only listed layers take their pending effect switch.
TEST_F(EffectScript, EffectCallsFollowTheEffectLayerList) {
  Start({"effect_logger", "effect_logger", "plain"});
  std::vector<int32_t> ids = g_RunRoom->effectLayerIds;
  ASSERT_EQ(ids.size(), 2u);
  for (int32_t id : ids) {
    EffectInstance* fx = EffectInstance_From(&g_RunRoom->GetLayerFromID(id)->effect);
    ASSERT_NE(fx, nullptr);
    fx->Host()->AddRealMember("tag", id, 0);
  }
  auto steps = [] {
    Calls().clear();
    LayerEffects_Step(g_RunRoom);
    return Calls();
  };
  const auto tagged = [](const char* call, const std::vector<int32_t>& order) {
    std::vector<std::string> lines;
    for (int32_t id : order) lines.push_back(std::string(call) + " @" + std::to_string(id));
    return lines;
  };
  EXPECT_EQ(steps(), tagged("step", ids));
  std::swap(g_RunRoom->effectLayerIds[0], g_RunRoom->effectLayerIds[1]);
  const std::vector<int32_t> swapped = g_RunRoom->effectLayerIds;
  EXPECT_EQ(steps(), tagged("step", swapped));

  CLayer* plain = Layer("plain");
  plain->effectEnabled = 0, plain->effectRequested = 1;
  steps();
  EXPECT_EQ(plain->effectEnabled, 0);

  Calls().clear();
  Room_EndRoom(false);
  EXPECT_EQ(Calls(), tagged("room_end", swapped));
}

TEST_F(EffectScript, TheCollectorDisposesOfAnEffectNothingHolds) {
  Start({"plain"});
  EffectInstance* fx = EffectsManager_CreateEffect("_effect_logger");
  ASSERT_NE(fx, nullptr);
  Calls().clear();
  GC_CollectAllAndDispose();
  EXPECT_EQ(Calls(), std::vector<std::string>{"cleanup"});
}

TEST_F(EffectScript, NamesWithoutAScriptMakeNoEffect) {
  Start({"effect_missing"});
  EXPECT_FALSE(EffectInstance_IsInstance(&Layer("effect_missing")->effect));
  EXPECT_EQ(EffectsManager_CreateEffect("_effect_missing"), nullptr);
  EXPECT_TRUE(Calls().empty());
}

// A method of an effect that raises after giving its result: the error goes on
// to the engine's caller, and the result is released.
RValue g_EffectGiven;
void EffectGivesThenRaises(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Assign(&result, &g_EffectGiven);
  Code_Error("raised after its result");
}

TEST(EffectMethods, AMethodThatRaisesLeavesNoResultBehind) {
  script_test::EnableRaising();
  RValue_SetString(&g_EffectGiven, "given");
  QkObjectBase* host = Struct_New();
  GCOwnerScope held(host);
  AddMethod(host, kStep, EffectGivesThenRaises);
  EXPECT_EQ(script_test::ErrorOf([&] { Effect_CallMethod(host, kStep, 0, nullptr); }), "raised after its result");
  EXPECT_EQ(g_EffectGiven.str->refcount, 1);
  RValue_Free(&g_EffectGiven);
  RValue_SetUndefined(&g_EffectGiven);
}

}  // namespace
