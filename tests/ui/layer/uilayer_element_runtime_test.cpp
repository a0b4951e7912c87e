// UI-layer elements against a loaded game: a sequence element measures at its
// asset's stored size, and an instance element without variables of its own
// exports what its pre-creation code sets.
#include <gtest/gtest.h>

#include "runtime/platform/command_line.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/script/code_link.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_element.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/value/arguments.h"
#include "runtime/value/qk_object.h"
#include "support/loaded_game.h"
#include "tests/ui/layer/uilr_fixture.h"
#include "tools/builder/builder.h"

namespace {

// The pre-creation code: sets hp on the struct it runs on.
void SetHp(CInstance* self, CInstance*) { reinterpret_cast<QkObjectBase*>(self)->AddRealMember("hp", 7, 0); }

// Fixture for tests that load a game but never start it: the elements are checked with only the
// loaded data behind them, and no room is running.
class UILayerElementRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    // The table of built-in variables is process-wide, so it is filled only while its count is
    // still zero; the second test finds it ready.
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
  }
  // The game goes first, then the UI layers, then the compiled-code module. The module is cleared
  // for both tests, though only one installs it, so that its table is not left in place for
  // whatever runs next.
  void TearDown() override {
    m_game.Unload();
    ForgetUiLayers();
    CompiledCode_SetModule(nullptr);
  }
  LoadedGame m_game;
};

TEST_F(UILayerElementRuntime, ASequenceMeasuresAtItsStoredSize) {
  orvbuild::GameFileBuilder b;
  b.header().project = "UISequence";
  b.add_sequence(0, "seq_banner");
  ASSERT_TRUE(m_game.Load(b.build()));
  CSequence* seq = SequenceManager::GetSequence(0);
  ASSERT_NE(seq, nullptr);
  // The record's two words after the volume.
  seq->reserved[0] = 64;
  seq->reserved[1] = 24;
  kw::uilayer::GraphicElementData d;
  d.assetIndex = 0;
  d.scaleX = 3;  // not applied: the size as stored
  d.angle = 45;
  kw::uilayer::UILayerSequenceGraphic element(d);
  // The offered 1000 x 1000 is larger than the stored size, so a result of 64 x 24 can come
  // neither from the space nor from the scale, which would give a width of 192.
  const flex::Size size = element.measure(nullptr, 1000, 1000);
  EXPECT_EQ(size.width, 64.0f);
  EXPECT_EQ(size.height, 24.0f);
  // Only sequence 0 was built, so index 5 names nothing: the element then measures zero wide
  // instead of failing.
  d.assetIndex = 5;
  kw::uilayer::UILayerSequenceGraphic missing(d);
  EXPECT_EQ(missing.measure(nullptr, 1000, 1000).width, 0.0f);
}

TEST_F(UILayerElementRuntime, AnInstanceExportsWhatItsPreCreationCodeSets) {
  static ScriptTableRow rows[] = {KwlRow("kwl_UILayer_hud_PreCreate", SetHp, nullptr)};
  static CompiledCodeModule module = {nullptr, 0, 0, 0, 1, nullptr, nullptr, rows, nullptr};
  CompiledCode_SetModule(&module);
  orvbuild::GameFileBuilder b;
  b.header().project = "UIPreCreate";
  // The name has to match the one in the module's row above, which pairs it with SetHp.
  const int code = b.add_code("kwl_UILayer_hud_PreCreate");
  b.add_object(0, "obj_badge");
  orvbuild::UilrNode with, without;
  with.type = without.type = 3;
  // Both nodes use the same object and differ only in preCreationCode, so a difference between
  // their exports can only come from that code.
  with.asset = without.asset = 0;
  with.preCreationCode = code;
  orvbuild::UilrNode layer;
  layer.name = "hud";
  layer.children = {with, without};
  b.add_ui_layer(layer);
  ASSERT_TRUE(m_game.Load(b.build()));
  const auto& elements = kw::uilayer::UILayer_Registry()[0]->elements;
  ASSERT_EQ(elements.size(), 2u);
  // Returns null when there is no struct, no instanceVariables member, or a member that is not an
  // object, so a single null check by the caller covers all three.
  const auto variablesOf = [](const kw::uilayer::UILayerElement& e) -> QkObjectBase* {
    QkObjectBase* s = e.to_struct();
    const RValue* v = s != nullptr ? s->FindMember("instanceVariables") : nullptr;
    return v != nullptr && RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
  };
  QkObjectBase* set = variablesOf(*elements[0]);
  ASSERT_NE(set, nullptr);
  const RValue* hp = set->FindMember("hp");
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(RValue_ToReal(hp), 7);
  QkObjectBase* empty = variablesOf(*elements[1]);
  // An element without code still exports an instanceVariables struct; it just lacks hp, which
  // also shows that the first element's value did not spill over.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->FindMember("hp"), nullptr);
}

}  // namespace
