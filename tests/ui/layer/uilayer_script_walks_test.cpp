// Script code that runs in the middle of a walk of a UI layer or a flex tree:
// an instance element's Pre-Create or Create event run while its panel joins a
// UI layer, a measure function run by a layout, and a Destroy event run while
// a panel is deleted with its node. Each may delete or move the very nodes the
// walk holds; on the sanitizer build no freed node, panel or element is read,
// and a layout refuses changes to its own tree with a message.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/script/code_link.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilayer_room.h"
#include "runtime/value/instance.h"
#include "runtime/value/struct.h"
#include "support/loaded_game.h"
#include "tests/ui/layer/uilr_fixture.h"
#include "tools/builder/builder.h"

using namespace builtin_test;

namespace {

constexpr int32_t kNodeTag = 0x08000007;
constexpr int32_t kObjectTag = 0x1000000;  // object asset references

RValue NodeValue(int32_t id) { return Ref(kNodeTag, id); }
int32_t NodeIdOf(const Held& h) { return int32_t(uint32_t(h.v.i64)); }

// What obj_badge's events do in the running test.
std::function<void(CInstance*)> g_onPreCreate, g_onCreate, g_onDestroy, g_onPreCreationCode;
int g_creates = 0;

void BadgePreCreate(CInstance* self, CInstance*) {
  if (g_onPreCreate) g_onPreCreate(self);
}
void BadgeCreate(CInstance* self, CInstance*) {
  ++g_creates;
  if (g_onCreate) g_onCreate(self);
}
void BadgeDestroy(CInstance* self, CInstance*) {
  if (g_onDestroy) g_onDestroy(self);
}
// The pre-creation code of the "hud" layer's instance element.
void HudPreCreationCode(CInstance* self, CInstance*) {
  if (g_onPreCreationCode) g_onPreCreationCode(self);
}

ScriptTableRow g_walkRows[] = {KwlRow("kwl_Object_obj_badge_PreCreate_0", BadgePreCreate, nullptr),
                               KwlRow("kwl_Object_obj_badge_Create_0", BadgeCreate, nullptr),
                               KwlRow("kwl_Object_obj_badge_Destroy_0", BadgeDestroy, nullptr),
                               KwlRow("kwl_UILayer_hud_PreCreate", HudPreCreationCode, nullptr)};
CompiledCodeModule g_walkModule = {nullptr, 0, 0, 0, 4, nullptr, nullptr, g_walkRows, nullptr};

// A started game: obj_badge with the three events above, an empty GUI layer
// "gui" (its room layer made at room start) and a layer "hud" holding a panel
// with an obj_badge element that has pre-creation code.
class UILayerScriptWalks : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    SetUpBuiltins();
    kw::uilayer::UILayer_InstallHooks();
    CompiledCode_SetModule(&g_walkModule);
    orvbuild::GameFileBuilder b;
    b.header().project = "UILayerScriptWalks";
    for (const ScriptTableRow& row : g_walkRows) b.add_code(row.name);
    b.add_object(0, "obj_badge")
        .on(gamedata::EV_PRECREATE, 0, 0)
        .on(gamedata::EV_CREATE, 0, 1)
        .on(gamedata::EV_DESTROY, 0, 2);
    b.add_room(0, "room0", 320, 240);
    orvbuild::UilrNode gui;
    gui.type = 0;
    gui.name = "gui";
    b.add_ui_layer(gui);
    orvbuild::UilrNode badge;
    badge.type = 3;
    badge.asset = 0;
    badge.preCreationCode = 3;
    orvbuild::UilrNode panel;
    panel.type = 1;
    panel.name = "badges";
    panel.children = {badge};
    orvbuild::UilrNode hud;
    hud.type = 0;
    hud.name = "hud";
    hud.children = {panel};
    b.add_ui_layer(hud);
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_TRUE(m_game.Start());
    ASSERT_EQ(kw::uilayer::UILayer_Registry().size(), 2u);
    g_creates = 0;
  }
  void TearDown() override {
    g_onPreCreate = g_onCreate = g_onDestroy = g_onPreCreationCode = nullptr;
    m_game.Unload();
    kw::uilayer::UILayer_RemoveHooks();
    ForgetUiLayers();
    CompiledCode_SetModule(nullptr);
    g_FirstRoomStarted = false;
    g_NewRoom = ROOM_PENDING_NONE;
    g_RunRoom = nullptr;
    g_GameRunning = false;
  }
  static kw::uilayer::UILayer* Gui() { return kw::uilayer::UILayer_Registry()[0].get(); }
  static int32_t GuiId() { return FlexPanel_GetNodeId(Gui()->node); }
  // A script node holding one instance element of obj_badge.
  static Held BadgePanel() {
    QkObjectBase* element = Struct_New();
    element->AddStringMember("type", "Instance", 0);
    element->AddRefMember("instanceObjectIndex", (int64_t(kObjectTag) << 32) | 0, 0);
    RValue elementValue = Obj(element);
    QkObjectBase* data = Struct_New();
    RValue list = Arr({elementValue});
    data->AddValueMember("layerElements", &list, 0);
    RValue_Free(&list);
    return Call("flexpanel_create_node", {Obj(data)});
  }
  LoadedGame m_game;
};

// A panel joins the GUI layer inside an outer node; its instance element's
// event deletes the panel, or the outer node with it. The walk that creates
// the elements stops there: the node is gone, the instance destroyed with its
// element, and a Create that would follow a deleting Pre-Create does not run.
TEST_F(UILayerScriptWalks, AnElementsEventThatDeletesItsPanelEndsTheWalkThere) {
  const struct {
    const char* what;
    bool inPreCreate;
    bool outer;  // the outer node goes, not only the panel
  } rows[] = {{"pre-create, panel", true, false},
              {"pre-create, outer", true, true},
              {"create, panel", false, false},
              {"create, outer", false, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Held outer = Call("flexpanel_create_node", {});
    Held panel = BadgePanel();
    ASSERT_EQ(ErrorOf("flexpanel_node_insert_child", {outer.Copy(), panel.Copy(), Real(0)}), "");
    const int32_t doomed = r.outer ? NodeIdOf(outer) : NodeIdOf(panel);
    CInstance* made = nullptr;
    std::string deleteError = "not run";
    auto action = [&](CInstance* self) {
      made = self;
      deleteError = script_test::ErrorOf([&] { Call("flexpanel_delete_node", {NodeValue(doomed), Bool(true)}); });
    };
    (r.inPreCreate ? g_onPreCreate : g_onCreate) = action;
    g_creates = 0;
    EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeValue(GuiId()), outer.Copy(), Real(0)}), "");
    g_onPreCreate = g_onCreate = nullptr;
    EXPECT_EQ(deleteError, "");
    EXPECT_EQ(FlexPanel_NodeById(doomed), nullptr);
    EXPECT_EQ(FlexPanel_NodeById(NodeIdOf(panel)), nullptr);
    EXPECT_EQ(g_creates, r.inPreCreate ? 0 : 1);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->i_flags & INSTANCE_FLAG_MARKED, 0u);  // destroyed with its element
    if (!r.outer) {
      ASSERT_NE(FlexPanel_NodeById(NodeIdOf(outer)), nullptr);
      EXPECT_EQ(FlexPanel_NodeById(NodeIdOf(outer))->ChildCount(), 0u);
      Call("flexpanel_delete_node", {outer.Copy()});
    }
    EXPECT_EQ(Gui()->node->ChildCount(), 0u);
  }
}

// A panel's element whose Destroy event deletes the panel's node again, while
// that node is being deleted: the node is already gone for the script, and is
// freed once.
TEST_F(UILayerScriptWalks, ADestroyEventThatDeletesTheNodeBeingDeletedFindsItGone) {
  Held panel = BadgePanel();
  ASSERT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeValue(GuiId()), panel.Copy(), Real(0)}), "");
  const int32_t id = NodeIdOf(panel);
  std::string again = "not run";
  g_onDestroy = [&](CInstance*) {
    again = script_test::ErrorOf([&] { Call("flexpanel_delete_node", {NodeValue(id)}); });
  };
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {NodeValue(id)}), "");
  EXPECT_EQ(again, "Flexpanel node has already been deleted");
  EXPECT_EQ(FlexPanel_NodeById(id), nullptr);
  EXPECT_EQ(Gui()->node->ChildCount(), 0u);
}

// Reading a layer into a struct runs its instance element's pre-creation
// code: that code cannot change the tree being read, which comes out whole.
TEST_F(UILayerScriptWalks, PreCreationCodeRunWhileATreeIsReadCannotChangeIt) {
  const kw::uilayer::UILayer* hud = kw::uilayer::UILayer_Registry()[1].get();
  ASSERT_EQ(hud->node->ChildCount(), 1u);
  const int32_t hudId = FlexPanel_GetNodeId(hud->node);
  const int32_t panelId = FlexPanel_GetNodeId(hud->node->Child(0));
  std::string error = "not run";
  g_onPreCreationCode = [&](CInstance*) {
    error = script_test::ErrorOf([&] { Call("flexpanel_delete_node", {NodeValue(panelId), Bool(true)}); });
  };
  Held out = Call("flexpanel_node_get_struct", {NodeValue(hudId)});
  g_onPreCreationCode = nullptr;
  EXPECT_EQ(error, "flexpanel_delete_node() cannot change a flexpanel node while it is being read into a struct");
  EXPECT_NE(FlexPanel_NodeById(panelId), nullptr);
  ASSERT_EQ(RValue_Kind(out.get()), uint32_t(VALUE_OBJECT));
  const RValue* nodes = out->obj->FindMember("nodes");
  ASSERT_TRUE(nodes != nullptr && RValue_Kind(nodes) == VALUE_ARRAY && nodes->arr->length == 1);
  const RValue* elements = nodes->arr->items[0].obj->FindMember("layerElements");
  ASSERT_TRUE(elements != nullptr && RValue_Kind(elements) == VALUE_ARRAY);
  EXPECT_EQ(elements->arr->length, 1);
  // Once the struct is made the same deletion is taken.
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {NodeValue(panelId), Bool(true)}), "");
}

// The measure function of a panel below the GUI layer, run by the layer's own
// pass: a node of the tree being laid out cannot be deleted from it.
TEST_F(UILayerScriptWalks, AUILayersPassRefusesToDeleteItsOwnNodesFromAMeasureFunction) {
  Held a = Call("flexpanel_create_node", {});
  Held b = Call("flexpanel_create_node", {});
  ASSERT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeValue(GuiId()), a.Copy(), Real(0)}), "");
  ASSERT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeValue(GuiId()), b.Copy(), Real(1)}), "");
  static std::string s_error;
  static int32_t s_victim;
  s_error = "not run";
  s_victim = NodeIdOf(b);
  const auto measure = [](RValue& result, CInstance*, CInstance*, int, RValue*) {
    s_error = script_test::ErrorOf([] { Call("flexpanel_delete_node", {NodeValue(s_victim)}); });
    RValue_SetUndefined(&result);
  };
  Function_Add("uilayer_walk_measure", measure, 4, false);
  RValue method;
  RValue_SetUndefined(&method);
  Method_ForIndex(method, Function_FindBuiltin("uilayer_walk_measure"), nullptr);
  ASSERT_EQ(ErrorOf("flexpanel_node_set_measure_function", {a.Copy(), method}), "");
  kw::uilayer::UILayer_LayoutNow(Gui());
  EXPECT_EQ(s_error, "flexpanel_delete_node() cannot change a flexpanel node while its layout is being calculated");
  EXPECT_NE(FlexPanel_NodeById(NodeIdOf(b)), nullptr);
  EXPECT_EQ(Gui()->node->ChildCount(), 2u);
}

// flexpanel_calculate_layout on script nodes: a measure function may not
// delete, insert, remove or lay out again nodes of the tree being laid out
// (each refused with a message, the tree left whole); a tree of its own it may
// build and lay out.
class FlexPanelLayoutRefusals : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    FlexPanel_Shutdown();
  }
  void TearDown() override { FlexPanel_Shutdown(); }
};

std::function<void()> g_measureAction;
void RunMeasureAction(RValue& result, CInstance*, CInstance*, int, RValue*) {
  if (g_measureAction) g_measureAction();
  RValue_SetUndefined(&result);
}

TEST_F(FlexPanelLayoutRefusals, AMeasureFunctionCannotChangeTheTreeBeingLaidOut) {
  if (Function_FindBuiltin("flexpanel_refusal_measure") < 0)
    Function_Add("flexpanel_refusal_measure", RunMeasureAction, 4, false);
  const std::string refused = "() cannot change a flexpanel node while its layout is being calculated";
  int32_t root = -1, measured = -1, sibling = -1;
  const struct {
    const char* what;
    std::function<void()> action;
    std::string error;
  } rows[] = {
      {"delete a sibling", [&] { Call("flexpanel_delete_node", {NodeValue(sibling)}); },
       "flexpanel_delete_node" + refused},
      {"delete itself", [&] { Call("flexpanel_delete_node", {NodeValue(measured), Bool(true)}); },
       "flexpanel_delete_node" + refused},
      {"delete the root", [&] { Call("flexpanel_delete_node", {NodeValue(root), Bool(false)}); },
       "flexpanel_delete_node" + refused},
      {"insert a child",
       [&] {
         Held extra = Call("flexpanel_create_node", {});
         Call("flexpanel_node_insert_child", {NodeValue(root), extra.Copy(), Real(0)});
       },
       "flexpanel_node_insert_child" + refused},
      {"remove a child", [&] { Call("flexpanel_node_remove_child", {NodeValue(root), NodeValue(sibling)}); },
       "flexpanel_node_remove_child" + refused},
      {"remove every child", [&] { Call("flexpanel_node_remove_all_children", {NodeValue(root)}); },
       "flexpanel_node_remove_all_children" + refused},
      {"lay out again", [&] { Call("flexpanel_calculate_layout", {NodeValue(sibling), Real(10), Real(10)}); },
       "flexpanel_calculate_layout" + refused},
      {"a tree of its own",
       [&] {
         Held own = Call("flexpanel_create_node", {});
         Held leaf = Call("flexpanel_create_node", {});
         Call("flexpanel_node_insert_child", {own.Copy(), leaf.Copy(), Real(0)});
         Call("flexpanel_calculate_layout", {own.Copy(), Real(10), Real(10)});
         Call("flexpanel_delete_node", {own.Copy(), Bool(true)});
       },
       ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Held top = Call("flexpanel_create_node", {});
    Held a = Call("flexpanel_create_node", {});
    Held b = Call("flexpanel_create_node", {});
    root = NodeIdOf(top);
    measured = NodeIdOf(a);
    sibling = NodeIdOf(b);
    Call("flexpanel_node_insert_child", {top.Copy(), a.Copy(), Real(0)});
    Call("flexpanel_node_insert_child", {top.Copy(), b.Copy(), Real(1)});
    RValue method;
    RValue_SetUndefined(&method);
    Method_ForIndex(method, Function_FindBuiltin("flexpanel_refusal_measure"), nullptr);
    ASSERT_EQ(ErrorOf("flexpanel_node_set_measure_function", {a.Copy(), method}), "");
    g_measureAction = r.action;
    EXPECT_EQ(ErrorOf("flexpanel_calculate_layout", {top.Copy(), Real(100), Real(100)}), r.error);
    g_measureAction = nullptr;
    ASSERT_NE(FlexPanel_NodeById(root), nullptr);
    EXPECT_EQ(FlexPanel_NodeById(root)->ChildCount(), 2u);
    EXPECT_NE(FlexPanel_NodeById(measured), nullptr);
    EXPECT_NE(FlexPanel_NodeById(sibling), nullptr);
    // Once the layout is over the same changes are taken.
    EXPECT_EQ(ErrorOf("flexpanel_delete_node", {top.Copy(), Bool(true)}), "");
  }
}

}  // namespace
