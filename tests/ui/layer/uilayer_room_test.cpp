// UI layers in a running game: their room layers at room start, the runtime
// objects of their elements placed by the layout, the layer offsets and the
// visibility rules, and their end with the game.
#include <gtest/gtest.h>

#include <cstring>

#include "builtins/builtin_test_support.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/room_flow.h"
#include "runtime/run/ui_layer_hooks.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_element.h"
#include "runtime/ui/layer/flexpanel_data.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilayer_room.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/value/instance.h"
#include "runtime/value/instance_lists.h"
#include "runtime/value/string_helpers.h"
#include "support/loaded_game.h"
#include "tests/ui/layer/uilr_fixture.h"
#include "tools/builder/builder.h"

using kw::uilayer::UILayer;
using kw::uilayer::UILayer_Registry;
using orvbuild::UilrNode;

namespace {

UilrNode Node(uint32_t type, const char* name = "") {
  UilrNode n;
  n.type = type;
  n.name = name;
  return n;
}

class UILayerRoom : public ::testing::Test {
 protected:
  void SetUp() override {
    g_CommandLine.headless = true;
    if (g_BuiltinVariableCount == 0) BuiltinVariable_Init();
    kw::uilayer::UILayer_InstallHooks();
  }
  void TearDown() override {
    m_game.Unload();
    kw::uilayer::UILayer_RemoveHooks();
    ForgetUiLayers();
    g_FirstRoomStarted = false;
    g_NewRoom = ROOM_PENDING_NONE;
    g_RunRoom = nullptr;
    g_GameRunning = false;
  }
  void Start() {
    orvbuild::GameFileBuilder b;
    b.header().project = "UILayerRoom";
    b.add_sprite(0, "spr_icon", 32, 16, 1, {orvbuild::Shape::Rect});
    b.add_object(0, "obj_badge").sprite = 0;
    b.add_room(0, "room0", 320, 240);
    b.add_room(1, "room1", 320, 240);
    b.header().room_order = std::vector<int>{0, 1};
    // A GUI layer: a 100 x 50 panel 10 from the left holding a centred sprite,
    // and a text at the root.
    UilrNode panel = Node(1, "bar");
    panel.style.sizes[0] = {100, 1};
    panel.style.sizes[1] = {50, 1};
    panel.style.margin[0] = {10, 1};
    panel.style.flexShrink = 0;
    UilrNode icon = Node(5, "icon");
    icon.asset = 0;
    icon.flex.anchor = 4;
    icon.offsetX = 1;
    icon.flex.tileHorizontal = 1;
    panel.children = {icon};
    UilrNode text = Node(6, "caption");
    text.text = "Score";
    UilrNode badge = Node(3);
    badge.asset = 0;
    badge.offsetX = 5;
    badge.offsetY = 6;
    badge.scaleX = 2;
    badge.angle = 30;
    badge.flex.anchor = 9;  // custom: the offsets are layer coordinates
    badge.flex.stretchHeight = 1;
    badge.instanceId = 100500;
    UilrNode gui = Node(0, "gui");
    gui.children = {panel, text, badge};
    UilrNode view = Node(0, "view");
    view.uiType = 2;
    view.visible = 0;
    UilrNode viewSprite = Node(5);
    viewSprite.asset = 0;
    viewSprite.flex.anchor = 8;
    view.children = {viewSprite};
    UilrNode plain = Node(0, "plain");
    plain.uiType = 3;
    b.add_ui_layer(gui);
    b.add_ui_layer(view);
    b.add_ui_layer(plain);
    ASSERT_TRUE(m_game.Load(b.build()));
    ASSERT_EQ(UILayer_Registry().size(), 3u);
    ASSERT_TRUE(m_game.Start());
  }
  static UILayer* Layer(size_t i) { return UILayer_Registry()[i].get(); }
  template <typename T>
  static T* Element(const kw::uilayer::UILayerElement* e) {
    return static_cast<T*>(g_RunRoom->GetElementFromID(e->elementId));
  }
  LoadedGame m_game;
};

TEST_F(UILayerRoom, RoomStartMakesOneRoomLayerPerUILayerInChunkOrder) {
  Start();
  struct Expect {
    const char* name;
    int32_t depth, type;
    uint8_t visible;
  };
  const Expect expect[] = {{"gui", 1, LAYER_TYPE_GUI, 1}, {"view", 2, LAYER_TYPE_VIEW, 0}, {"plain", 3, LAYER_TYPE_ROOM, 1}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expect[i].name);
    const CLayer* room = Layer(i)->roomLayer;
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->name, expect[i].name);
    EXPECT_EQ(room->depth, expect[i].depth);
    EXPECT_EQ(room->type, expect[i].type);
    EXPECT_EQ(room->visible, expect[i].visible);
    EXPECT_EQ(kw::uilayer::UILayer_FindForLayer(room), Layer(i));
  }
  EXPECT_EQ(kw::uilayer::UILayer_FindByName("view"), Layer(1));
  EXPECT_EQ(kw::uilayer::UILayer_FindByName("View"), nullptr);
  EXPECT_TRUE(Layer(0)->laidOut);
  EXPECT_TRUE(Layer(1)->laidOut);   // hidden, but its first pass runs
  EXPECT_FALSE(Layer(2)->laidOut);  // ordinary layers are never laid out
  EXPECT_EQ(g_UILayerHooks.rootNodeId("gui"), FlexPanel_GetNodeId(Layer(0)->node));
  EXPECT_EQ(g_UILayerHooks.rootNodeId("nope"), -1);
}

TEST_F(UILayerRoom, ElementsBecomeRoomObjectsPlacedInTheirBoxes) {
  Start();
  UILayer* gui = Layer(0);
  auto* panel = kw::uilayer::UILayerContainer::OwnerOf(gui->node->Child(0));
  ASSERT_EQ(panel->elements.size(), 1u);
  auto* icon = Element<CLayerSpriteElement>(panel->elements[0].get());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->layer, gui->roomLayer);
  EXPECT_STREQ(icon->name, "icon");
  EXPECT_EQ(icon->orderKey, 10);
  // Box {10, 0, 109, 49}, anchored at its middle, 1 to the right.
  EXPECT_FLOAT_EQ(icon->x, 61);
  EXPECT_FLOAT_EQ(icon->y, 25);
  auto* caption = Element<CLayerTextElement>(gui->elements[0].get());
  ASSERT_NE(caption, nullptr);
  EXPECT_STREQ(caption->text, "Score");
  EXPECT_EQ(caption->orderKey, 20);
  // The view layer is laid out against the room (no views): bottom right.
  auto* corner = Element<CLayerSpriteElement>(Layer(1)->elements[0].get());
  ASSERT_NE(corner, nullptr);
  EXPECT_FLOAT_EQ(corner->x, 319);
  EXPECT_FLOAT_EQ(corner->y, 239);
}

TEST_F(UILayerRoom, AStretchedSequenceTakesTheBoxOverItsStoredSize) {
  Start();
  CSequence* seq = SequenceManager::CreateSequence();
  ASSERT_NE(seq, nullptr);
  seq->reserved[0] = 64;  // stored width and height
  seq->reserved[1] = 24;
  struct Case {
    const char* what;
    bool width, height, keep;
    float xscale, yscale;
  };
  // A box of 128 x 72: twice the width and three times the height.
  const Case cases[] = {
      {"no stretch keeps the element's scale", false, false, false, 1.5f, 1},
      {"both", true, true, false, 2, 3},
      {"both keeping the aspect: the narrower fit", true, true, true, 2, 2},
      {"width only", true, false, false, 2, 1},
      {"width keeping the aspect", true, false, true, 2, 2},
      {"height keeping the aspect", false, true, true, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kw::uilayer::GraphicElementData d;
    d.assetIndex = seq->index;
    d.scaleX = 1.5f;
    d.flex.stretchWidth = c.width;
    d.flex.stretchHeight = c.height;
    d.flex.keepAspect = c.keep;
    kw::uilayer::UILayerSequenceGraphic element(d);
    element.create_element(Layer(0)->roomLayer, false);
    element.position({10, 20, 137, 91}, {}, false);
    auto* e = static_cast<CLayerSequenceElement*>(g_RunRoom->GetElementFromID(element.elementId));
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->xscale, c.xscale);
    EXPECT_FLOAT_EQ(e->yscale, c.yscale);
  }
}

TEST_F(UILayerRoom, InstanceElementsBecomeInstancesOnTheLayer) {
  Start();
  ASSERT_EQ(Layer(0)->elements.size(), 2u);
  const auto* badge = dynamic_cast<const kw::uilayer::UILayerInstance*>(Layer(0)->elements[1].get());
  ASSERT_NE(badge, nullptr);
  ASSERT_GE(badge->runtimeInstanceId, 0);
  CInstance* inst = CInstance_Find(badge->runtimeInstanceId);
  ASSERT_NE(inst, nullptr);
  auto* element = Element<CLayerInstanceElement>(badge);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->layer, Layer(0)->roomLayer);
  EXPECT_EQ(element->instance, inst);
  EXPECT_FLOAT_EQ(inst->i_x, 5);
  EXPECT_FLOAT_EQ(inst->i_y, 6);
  EXPECT_EQ(inst->i_imageangle, 0.0f);  // stretched: never rotated
  EXPECT_EQ(badge->data.angle, 30.0f);
}

// What a record says reaches its object: the instance's own id and its order
// key on the layer, a sprite's tile flags and the box it tiles over.
TEST_F(UILayerRoom, RecordSettingsReachTheRoomObjects) {
  Start();
  const auto* badge = dynamic_cast<const kw::uilayer::UILayerInstance*>(Layer(0)->elements[1].get());
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->runtimeInstanceId, 100500);
  ASSERT_NE(CInstance_Find(100500), nullptr);
  auto* element = Element<CLayerInstanceElement>(badge);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->orderKey, 30);
  auto* panel = kw::uilayer::UILayerContainer::OwnerOf(Layer(0)->node->Child(0));
  auto* icon = Element<CLayerSpriteElement>(panel->elements[0].get());
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->tileHorizontal, 1);
  EXPECT_EQ(icon->tileVertical, 0);
  // The panel's box {10, 0, 109, 49}.
  EXPECT_FLOAT_EQ(icon->tileX, 10);
  EXPECT_FLOAT_EQ(icon->tileY, 0);
  EXPECT_FLOAT_EQ(icon->tileWidth, 100);
  EXPECT_FLOAT_EQ(icon->tileHeight, 50);
}

// Display none from the style builtin hides the panel's objects; another value
// shows them again.
TEST_F(UILayerRoom, DisplayFromTheStyleBuiltinShowsAndHidesAPanel) {
  Start();
  builtin_test::SetUpBuiltins();
  auto* panel = kw::uilayer::UILayerContainer::OwnerOf(Layer(0)->node->Child(0));
  auto* icon = Element<CLayerSpriteElement>(panel->elements[0].get());
  ASSERT_NE(icon, nullptr);
  const double node = FlexPanel_GetNodeId(Layer(0)->node->Child(0));
  ASSERT_EQ(icon->visible, 1);
  builtin_test::Call("flexpanel_node_style_set_display", {builtin_test::Real(node), builtin_test::Real(1)});
  EXPECT_EQ(icon->visible, 0);
  builtin_test::Call("flexpanel_node_style_set_display", {builtin_test::Real(node), builtin_test::Real(0)});
  EXPECT_EQ(icon->visible, 1);
}

TEST_F(UILayerRoom, LayerOffsetsAndVisibilityDriveLaterPasses) {
  Start();
  UILayer* gui = Layer(0);
  auto* panel = kw::uilayer::UILayerContainer::OwnerOf(gui->node->Child(0));
  auto* icon = Element<CLayerSpriteElement>(panel->elements[0].get());
  ASSERT_NE(icon, nullptr);
  *g_UILayerHooks.offset(gui->roomLayer, 0) = 12;
  EXPECT_EQ(gui->offsetX, 12.0f);
  EXPECT_EQ(g_UILayerHooks.offset(Layer(2)->roomLayer, 1), &Layer(2)->offsetY);
  kw::uilayer::UILayer_LayoutAll(gui->lastArea, LAYER_TYPE_GUI);
  EXPECT_FLOAT_EQ(icon->x, 73);
  // A hidden layer keeps its first placement until it is shown again.
  UILayer* view = Layer(1);
  auto* corner = Element<CLayerSpriteElement>(view->elements[0].get());
  kw::uilayer::UILayer_LayoutAll({0, 0, 100, 100}, LAYER_TYPE_VIEW);
  EXPECT_FLOAT_EQ(corner->x, 319);
  view->roomLayer->visible = 1;
  g_UILayerHooks.shown(view->roomLayer);
  EXPECT_FLOAT_EQ(corner->x, 319);  // shown: laid out at once against the room
  kw::uilayer::UILayer_LayoutAll({0, 0, 100, 100}, LAYER_TYPE_VIEW);
  EXPECT_FLOAT_EQ(corner->x, 99);
}

TEST_F(UILayerRoom, GameEndDeletesRoomLayersAndLayers) {
  Start();
  const int32_t guiLayerId = Layer(0)->roomLayer->id;
  Run_End();
  m_game.started = false;
  EXPECT_TRUE(UILayer_Registry().empty());
  EXPECT_EQ(kw::uilayer::UILayer_FindByName("gui"), nullptr);
  (void)guiLayerId;
  // A restart reads the chunk again.
  UILR_Reload();
  EXPECT_EQ(UILayer_Registry().size(), 3u);
}

// A game unloaded leaves no UI-layer chunk kept: the chunk lived in its file,
// and the next game's restart would read it again.
TEST_F(UILayerRoom, AnUnloadedGameLeavesNoChunkToReadAgain) {
  Start();
  const uint8_t* chunk = nullptr;
  const uint8_t* block = nullptr;
  uint32_t length = 0;
  size_t blockSize = 0;
  ASSERT_TRUE(UILR_KeptChunk(&chunk, &length, &block, &blockSize));
  m_game.Unload();
  EXPECT_FALSE(UILR_KeptChunk(&chunk, &length, &block, &blockSize));
}

TEST_F(UILayerRoom, ElementDataImportsWithDefaultsRoundTripsAndJoinsTheLayer) {
  Start();
  flex::Node* node = FlexPanel_CreateNode(nullptr);
  RValue json;
  RValue_SetString(&json, R"({"width": 64, "height": 32, "layerElements": [
      {"type": "Sprite", "spriteIndex": 0, "flexAnchor": "MiddleCentre", "elementId": 77}]})");
  FlexPanel_ImportValue(node, &json);
  RValue_Free(&json);
  auto* panel = kw::uilayer::UILayerContainer::OwnerOf(node);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(panel->elements.size(), 1u);
  const auto* sprite = dynamic_cast<const kw::uilayer::UILayerSpriteGraphic*>(panel->elements[0].get());
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->data.colour, 0xFFFFFFFFu);  // white, opaque
  EXPECT_EQ(sprite->data.scaleX, 1.0f);
  EXPECT_EQ(sprite->data.imageSpeed, 1.0f);
  EXPECT_EQ(sprite->data.frameValue, 0.0f);
  EXPECT_EQ(sprite->data.flex.anchor, 4);
  EXPECT_TRUE(sprite->data.flex.visible);
  EXPECT_FALSE(sprite->data.named);
  EXPECT_EQ(sprite->elementId, -1);  // "elementId" is read past

  // Out and in again: the same settings.
  RValue out;
  RValue_SetUndefined(&out);
  FlexPanel_NodeToStruct(node, &out);
  flex::Node* copy = FlexPanel_CreateNode(nullptr);
  EXPECT_TRUE(FlexPanel_ImportStruct(copy, &out));
  RValue_Free(&out);
  auto* copyPanel = kw::uilayer::UILayerContainer::OwnerOf(copy);
  ASSERT_NE(copyPanel, nullptr);
  ASSERT_EQ(copyPanel->elements.size(), 1u);
  const auto* again = dynamic_cast<const kw::uilayer::UILayerSpriteGraphic*>(copyPanel->elements[0].get());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->data.assetIndex, sprite->data.assetIndex);
  EXPECT_EQ(again->data.colour, sprite->data.colour);
  EXPECT_EQ(again->data.flex.anchor, sprite->data.flex.anchor);
  EXPECT_FLOAT_EQ(copy->GetStyle().dimension[0].value, 64);
  FlexPanel_DeleteNode(copy, true);

  // Inserted into the GUI layer: its object is made there, ordered just below
  // the layer's highest element, and placed at once.
  flex::Node* root = Layer(0)->node;
  root->InsertChild(node, root->ChildCount());
  kw::uilayer::UILayer_AdoptChild(root, node);
  auto* placed = Element<CLayerSpriteElement>(sprite);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->layer, Layer(0)->roomLayer);
  EXPECT_EQ(placed->orderKey, 29);  // the layer root's highest is 30
  EXPECT_EQ(sprite->order, 29);
  EXPECT_EQ(sprite->data.elementOrder, 0);
}

TEST_F(UILayerRoom, ARoomChangeCarriesUILayersAndLeavesNoStaleRoomLayer) {
  Start();
  const int32_t guiId = Layer(0)->roomLayer->id;
  Room_Switch(1);
  ASSERT_EQ(g_CurrentRoomIndex, 1);
  // GUI and view layers come along with their objects; the ordinary layer stayed
  // behind with the old room and is no longer this UI layer's.
  ASSERT_NE(Layer(0)->roomLayer, nullptr);
  EXPECT_EQ(Layer(0)->roomLayer->id, guiId);
  EXPECT_EQ(g_RunRoom->GetLayerFromID(guiId), Layer(0)->roomLayer);
  EXPECT_EQ(Layer(2)->live_room_layer(), nullptr);
  kw::uilayer::UILayer_LayoutAll({0, 0, 320, 240}, LAYER_TYPE_GUI);
  kw::uilayer::UILayer_LayoutAll({0, 0, 320, 240}, LAYER_TYPE_VIEW);
  EXPECT_EQ(kw::uilayer::UILayer_FindForLayer(Layer(0)->roomLayer), Layer(0));
}

// The layer builtins' moves and scales of a UI layer's sprite and text: the UI
// element's settings change, the object itself only at the next pass, and it
// then lands where it was asked to be.
TEST_F(UILayerRoom, ElementMovesAndScalesGoThroughTheirUIElement) {
  Start();
  builtin_test::SetUpBuiltins();
  using builtin_test::Call;
  using builtin_test::Real;
  UILayer* gui = Layer(0);
  auto* panel = kw::uilayer::UILayerContainer::OwnerOf(gui->node->Child(0));
  auto* iconOwner = static_cast<kw::uilayer::UILayerSpriteGraphic*>(panel->elements[0].get());
  auto* captionOwner = static_cast<kw::uilayer::UILayerTextItem*>(gui->elements[0].get());
  auto* icon = Element<CLayerSpriteElement>(iconOwner);
  auto* caption = Element<CLayerTextElement>(captionOwner);
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(icon->owner, iconOwner);
  EXPECT_EQ(caption->owner, captionOwner);
  auto num = [](const builtin_test::Held& h) { return RValue_ToReal(&h.v); };
  struct Case {
    const char* set;
    const char* get;
    CLayerElementBase* element;
    float* placed;
    float* offset;  // the UI element's
  };
  const Case cases[] = {
      {"layer_sprite_x", "layer_sprite_get_x", icon, &icon->x, &iconOwner->data.offsetX},
      {"layer_sprite_y", "layer_sprite_get_y", icon, &icon->y, &iconOwner->data.offsetY},
      {"layer_text_x", "layer_text_get_x", caption, &caption->x, &captionOwner->data.offsetX},
      {"layer_text_y", "layer_text_get_y", caption, &caption->y, &captionOwner->data.offsetY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    const float before = *c.placed;
    const float offsetBefore = *c.offset;
    EXPECT_EQ(num(Call(c.set, {Real(c.element->id), Real(before + 37)})), 0);
    EXPECT_FLOAT_EQ(num(Call(c.get, {Real(c.element->id)})), before);  // not until the next pass
    EXPECT_FLOAT_EQ(*c.offset, offsetBefore + 37);
    kw::uilayer::UILayer_LayoutAll(gui->lastArea, LAYER_TYPE_GUI);
    EXPECT_FLOAT_EQ(num(Call(c.get, {Real(c.element->id)})), before + 37);
    // Asked again for the same place: nothing moves.
    Call(c.set, {Real(c.element->id), Real(before + 37)});
    kw::uilayer::UILayer_LayoutAll(gui->lastArea, LAYER_TYPE_GUI);
    EXPECT_FLOAT_EQ(*c.placed, before + 37);
    // Fewer than two arguments change nothing.
    EXPECT_EQ(num(Call(c.set, {Real(c.element->id)})), 0);
    EXPECT_FLOAT_EQ(*c.offset, offsetBefore + 37);
  }
  // A text's scale is its UI element's too; the layout copies it over.
  Call("layer_text_xscale", {Real(caption->id), Real(2)});
  EXPECT_EQ(num(Call("layer_text_get_xscale", {Real(caption->id)})), 1);
  EXPECT_EQ(captionOwner->data.scaleX, 2.0f);
  kw::uilayer::UILayer_LayoutAll(gui->lastArea, LAYER_TYPE_GUI);
  EXPECT_EQ(num(Call("layer_text_get_xscale", {Real(caption->id)})), 2);

  // An owner pointer no UI element of the layer answers to is never followed:
  // the object is moved directly.
  icon->owner = captionOwner;
  Call("layer_sprite_x", {Real(icon->id), Real(5)});
  EXPECT_FLOAT_EQ(icon->x, 5);
  // Elements of ordinary layers are moved directly; a text element is not a
  // sprite element.
  CLayerSpriteElement* plain = Layer_NewSpriteElement();
  const int32_t plainId = g_RunRoom->AddElementToLayer(Layer(2)->roomLayer, plain, true);
  ASSERT_NE(plainId, -1);
  Call("layer_sprite_y", {Real(plainId), Real(-4)});
  EXPECT_FLOAT_EQ(num(Call("layer_sprite_get_y", {Real(plainId)})), -4);
  const float captionX = caption->x;
  Call("layer_sprite_x", {Real(caption->id), Real(999)});
  EXPECT_FLOAT_EQ(caption->x, captionX);
  EXPECT_EQ(num(Call("layer_sprite_get_x", {Real(caption->id)})), -1);
  EXPECT_EQ(num(Call("layer_text_get_x", {Real(plainId)})), 0);
}

}  // namespace
