// UI-layer layout: node styles from the records, the measure callback of
// childless containers, the placing walk with its boxes, offsets and clips, and
// the anchor and keep-aspect rules elements use.
#include <gtest/gtest.h>

#include <cfloat>

#include "runtime/io/gui_display.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/value/instance_lists.h"
#include "tests/ui/layer/uilr_fixture.h"

using kw::uilayer::Rect;
using kw::uilayer::UILayer;
using kw::uilayer::UILayer_Registry;
using kw::uilayer::UILayerContainer;
using orvbuild::UilrNode;

namespace {

// An element of a fixed size that remembers where it was placed.
class FakeElement final : public kw::uilayer::UILayerElement {
 public:
  FakeElement(float w, float h, int32_t order = 0) : UILayerElement(order), w_(w), h_(h) {}
  kw::uilayer::ElementKind kind() const override { return kw::uilayer::ElementKind::Sprite; }
  void create_element(CLayer*, bool) override {}
  // Reports the fixed size whatever space is offered, so any limiting seen in a test is the
  // container's work. The offered space is kept for the test to inspect.
  flex::Size measure(const flex::Node*, float aw, float ah) override {
    availW = aw;
    availH = ah;
    return {w_, h_};
  }
  // Keeps just the latest box and clip; placed counts the calls, which is how a test tells a
  // skipped pass from a repeated one.
  void position(const Rect& b, const Rect& c, bool on) override {
    box = b;
    clip = c;
    clipOn = on;
    ++placed;
  }
  const kw::uilayer::ElementFlexProperties& flex_properties() const override { return flex_; }
  int32_t data_order() const override { return 0; }

  float availW = 0, availH = 0;
  Rect box, clip;
  bool clipOn = false;
  int placed = 0;

 private:
  float w_, h_;
  kw::uilayer::ElementFlexProperties flex_;
};

// The container takes ownership, so the raw pointer is taken before the move and is good only as
// long as the container keeps the element.
FakeElement* Add(UILayerContainer* c, float w, float h, int32_t order = 0) {
  auto e = std::make_unique<FakeElement>(w, h, order);
  FakeElement* raw = e.get();
  c->elements.push_back(std::move(e));
  return raw;
}

// Each call overwrites the one static image that the loaded layer still points into, so a test
// should load once. A failed load is recorded but does not stop the test, because ASSERT macros
// cannot be used in a function that returns a value; callers check for null themselves.
UILayer* LoadOne(const UilrNode& layer) {
  static UilrImage image;  // the reader keeps pointers into the data
  image = BuildUilr({layer});
  EXPECT_TRUE(image.Load());
  return UILayer_Registry().empty() ? nullptr : UILayer_Registry()[0].get();
}

// The container behind the first child node; the node must have a child.
UILayerContainer* Panel0(UILayerContainer* c) { return UILayerContainer::OwnerOf(c->node->Child(0)); }

void ExpectRect(const Rect& r, float l, float t, float rt, float b) {
  EXPECT_FLOAT_EQ(r.left, l);
  EXPECT_FLOAT_EQ(r.top, t);
  EXPECT_FLOAT_EQ(r.right, rt);
  EXPECT_FLOAT_EQ(r.bottom, b);
}

// Unit 1 is points, and margin[0] is the left edge. With marginLeft 10 and width 100 the panel
// covers x from 10 to 109.
UilrNode SizedPanel(float w, float h, float marginLeft = 0, bool clip = false) {
  UilrNode p = Panel({});
  p.style.sizes[0] = {w, 1};
  p.style.sizes[1] = {h, 1};
  p.style.margin[0] = {marginLeft, 1};
  p.style.clipContent = clip ? 1 : 0;
  return p;
}

// Each length is a value and a unit: 0 leaves the default, 1 is points, 2 percent and 3 auto. The
// edges run left, top, right, bottom for the padding and margin entries checked here only where
// noted: margin[2] arrives as the top edge, padding[3] as the bottom and padding[0] as the left.
TEST(UILayerLayout, PanelStyleReachesItsNode) {
  UilrReset reset;
  UilrNode p = Panel({}, "styled");
  p.style.sizes[0] = {40, 2};   // width 40%
  p.style.sizes[1] = {9, 0};    // height: unit 0 leaves the default
  p.style.sizes[2] = {12, 1};   // min width 12
  p.style.margin[2] = {0, 3};   // margin top auto
  p.style.positionType = 2;
  p.style.flexGrow = 0;
  p.style.flexShrink = 0;
  p.container.flexDirection = 2;
  p.container.padding[3] = {5, 2};
  p.container.rowGap = 7;
  UilrNode l = Layer("root", {p});
  l.container.justifyContent = 2;
  l.container.padding[0] = {3, 3};  // padding has no auto: ignored
  UILayer* layer = LoadOne(l);
  ASSERT_NE(layer, nullptr);
  const flex::Style& s = layer->node->Child(0)->GetStyle();
  EXPECT_EQ(s.dimension[0].unit, flex::Unit::Percent);
  EXPECT_FLOAT_EQ(s.dimension[0].value, 40);
  EXPECT_EQ(s.dimension[1].unit, flex::Unit::Auto);
  EXPECT_EQ(s.minDimension[0].unit, flex::Unit::Point);
  EXPECT_EQ(s.margin[flex::EdgeTop].unit, flex::Unit::Auto);
  EXPECT_EQ(s.positionType, flex::PositionType::Absolute);
  EXPECT_EQ(s.flexGrow, 0.0f);
  EXPECT_EQ(s.flexShrink, 0.0f);
  EXPECT_EQ(s.flexDirection, flex::FlexDirection::Row);
  EXPECT_EQ(s.padding[flex::EdgeBottom].unit, flex::Unit::Percent);
  EXPECT_FLOAT_EQ(s.gap[int(flex::Gutter::Row)], 7);
  const flex::Style& r = layer->node->GetStyle();
  EXPECT_EQ(r.justifyContent, flex::Justify::FlexEnd);
  // The auto padding is dropped rather than turned into zero points, so the edge stays undefined.
  EXPECT_EQ(r.padding[flex::EdgeLeft].unit, flex::Unit::Undefined);
}

TEST(UILayerLayout, ChildlessContainerMeasuresByItsElements) {
  UilrReset reset;
  UILayer* layer = LoadOne(Layer("m", {}));
  ASSERT_NE(layer, nullptr);
  // The widest and the tallest element are different ones, so the expected 30 x 40 is the maximum
  // of each axis taken separately. A sum would give 60 x 70.
  Add(layer, 10, 40);
  Add(layer, 30, 20);
  Add(layer, 20, 10);
  layer->layout_prepare();
  struct Case {
    flex::MeasureMode wm, hm;
    float w, h, expectW, expectH;
  };
  using M = flex::MeasureMode;
  // AtMost caps the elements' size (30 becomes 25) but does not grow it to the limit (30 stays 30
  // under 100). Exactly returns the given size, even when the elements are larger.
  const Case cases[] = {
      {M::Undefined, M::Undefined, 0, 0, 30, 40},
      {M::AtMost, M::Undefined, 25, 0, 25, 40},
      {M::AtMost, M::AtMost, 100, 100, 30, 40},
      {M::Exactly, M::Exactly, 5, 6, 5, 6},
  };
  for (const Case& c : cases) {
    const flex::Size s = UILayerContainer::measure_elements(layer->node, c.w, c.wm, c.h, c.hm);
    EXPECT_FLOAT_EQ(s.width, c.expectW);
    EXPECT_FLOAT_EQ(s.height, c.expectH);
  }
  auto* first = static_cast<FakeElement*>(layer->elements[0].get());
  // An undefined width reaches the elements as FLT_MAX, meaning no limit, and not as the 0 passed
  // with it; the AtMost height goes through as 8.
  UILayerContainer::measure_elements(layer->node, 0, M::Undefined, 8, M::AtMost);
  EXPECT_EQ(first->availW, FLT_MAX);
  EXPECT_EQ(first->availH, 8.0f);
}

TEST(UILayerLayout, PlacesElementsInTheirContainersBoxWithInclusiveCorners) {
  UilrReset reset;
  UILayer* layer = LoadOne(Layer("p", {SizedPanel(100, 50, 10)}));
  ASSERT_NE(layer, nullptr);
  FakeElement* inPanel = Add(Panel0(layer), 0, 0);
  FakeElement* atRoot = Add(layer, 0, 0);
  layer->apply_layout({0, 0, 640, 480}, 4);
  // Right and bottom name the last pixel inside the box: 10 + 100 - 1 = 109 and 0 + 50 - 1 = 49.
  ExpectRect(inPanel->box, 10, 0, 109, 49);
  ExpectRect(atRoot->box, 0, 0, 639, 479);
  EXPECT_FALSE(inPanel->clipOn);
  EXPECT_TRUE(layer->laidOut);
}

TEST(UILayerLayout, GuiAndLayerOffsetsMoveEveryBox) {
  UilrReset reset;
  UILayer* layer = LoadOne(Layer("o", {SizedPanel(100, 50, 10)}));
  ASSERT_NE(layer, nullptr);
  FakeElement* e = Add(Panel0(layer), 0, 0);
  // A process-wide setting, put back before the checks so that a failing one cannot leave it set
  // for later tests.
  g_GuiSettings.xOffset = 100;
  layer->offsetX = 5;
  layer->offsetY = -3;
  layer->apply_layout({0, 0, 640, 480}, 4);
  g_GuiSettings.xOffset = kGuiOffsetNotGiven;
  // Left is the margin 10 plus the GUI offset 100 plus the layer offset 5, so 115, and right is
  // 115 + 99 = 214. Only the layer's -3 acts on y.
  ExpectRect(e->box, 115, -3, 214, 46);
  EXPECT_FLOAT_EQ(Panel0(layer)->node->GetLayout().width, 100);
  layer->apply_layout({0, 0, 640, 480}, 4);
  // Without the GUI offset the left edge is 10 + 5 = 15: offsets are applied afresh in each pass
  // and do not add up.
  ExpectRect(e->box, 15, -3, 114, 46);
}

TEST(UILayerLayout, NestedClipsIntersect) {
  UilrReset reset;
  UilrNode inner = SizedPanel(80, 80, 30, true);
  inner.style.flexShrink = 0;  // overflows its parent, so only the clip keeps it in
  UilrNode outer = SizedPanel(100, 50, 10, true);
  outer.children = {inner};
  UILayer* layer = LoadOne(Layer("c", {outer}));
  ASSERT_NE(layer, nullptr);
  UILayerContainer* innerC = Panel0(Panel0(layer));
  ASSERT_NE(innerC, nullptr);
  FakeElement* e = Add(innerC, 0, 0);
  layer->apply_layout({0, 0, 640, 480}, 4);
  ExpectRect(e->box, 40, 0, 119, 79);
  // The clip is the overlap of the outer box {10, 0, 109, 49} and the inner box {40, 0, 119, 79}.
  // The element's box itself is not cut down.
  ExpectRect(e->clip, 40, 0, 109, 49);
  EXPECT_TRUE(e->clipOn);
}

TEST(UILayerLayout, HiddenRoomLayerIsLaidOutOnceAndWrongKindNever) {
  UilrReset reset;
  UILayer* layer = LoadOne(Layer("h", {}));
  ASSERT_NE(layer, nullptr);
  FakeElement* e = Add(layer, 0, 0);
  Layer_InitPools();
  CRoom running;
  // The room lives on the stack, so g_RunRoom must be cleared before the test returns.
  g_RunRoom = &running;
  CLayer& room = *running.CreateLayer(1, "h", LAYER_TYPE_GUI);
  room.visible = 0;
  layer->roomLayer = &room;
  layer->roomLayerId = room.id;
  layer->apply_layout({0, 0, 100, 100}, 2);  // a view pass: not this layer's kind
  // A pass of the wrong kind does not use up the one placement a hidden layer gets.
  EXPECT_EQ(e->placed, 0);
  layer->apply_layout({0, 0, 100, 100}, 4);
  EXPECT_EQ(e->placed, 1);
  layer->apply_layout({0, 0, 200, 200}, 4);
  EXPECT_EQ(e->placed, 1);
  // The skipped pass leaves lastArea alone too: it still holds the 100 of the pass that ran.
  EXPECT_FLOAT_EQ(layer->lastArea.right, 100);
  room.visible = 1;
  layer->apply_layout({0, 0, 200, 200}, 4);
  EXPECT_EQ(e->placed, 2);
  // Destroyed while g_RunRoom is still set, since the layer is tied to a room layer of that room.
  layer->destroy_layer();
  g_RunRoom = nullptr;
}

TEST(UILayerLayout, CreationOrderOffsetsAndMaximum) {
  UilrReset reset;
  UILayer* layer = LoadOne(Layer("n", {Leaf(5), Panel({Leaf(5), Leaf(6)}), Leaf(4)}));
  ASSERT_NE(layer, nullptr);
  // Orders are given in steps of ten, depth first: the first leaf gets 10, the panel's leaves 20
  // and 30, the last leaf 40.
  EXPECT_EQ(layer->get_max_element_order(), 40);
  layer->offset_creation_order(5);
  EXPECT_EQ(layer->elements[0]->order, 15);
  EXPECT_EQ(Panel0(layer)->elements[1]->order, 35);
  EXPECT_EQ(Panel0(layer)->elements[1]->data_order(), 30);  // the data keeps its order
  EXPECT_EQ(Panel0(layer)->get_max_element_order(), 35);
  for (auto& e : layer->elements) e->order = -4;
  // The panel's elements still have orders 25 and 35, so a container's maximum counts only its own
  // elements, and it never drops below 0.
  EXPECT_EQ(layer->get_max_element_order(), 0);
}

TEST(UILayerLayout, AnchorPoints) {
  const Rect box{10, 20, 109, 69};
  struct Case {
    int32_t anchor;
    float x, y;
  };
  // Anchors 0 to 8 run row by row from the top left. The middle is left plus half the inclusive
  // width, 10 + 100 / 2 = 60, and likewise 20 + 50 / 2 = 45, while right and bottom are the corner
  // itself. Other values give the origin.
  const Case cases[] = {{0, 10, 20},  {1, 60, 20},  {2, 109, 20}, {3, 10, 45}, {4, 60, 45},
                        {5, 109, 45}, {6, 10, 69},  {7, 60, 69},  {8, 109, 69}, {9, 0, 0},
                        {42, 0, 0},   {-1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    float x, y;
    kw::uilayer::AnchorPoint(box, c.anchor, &x, &y);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
  }
}

TEST(UILayerLayout, KeepAspectSizes) {
  struct Case {
    float w, h, aw, ah;
    bool widthAuto, heightAuto;
    float ew, eh;
  };
  // The derived side follows from the room: in the first row the height is 100 * 100 / 200 = 50,
  // while the width stays at its own 200 and is not cut to the room. In the fourth row both sides
  // are derived, 30 * 200 / 100 = 60 and 80 * 100 / 200 = 40.
  const Case cases[] = {
      {200, 100, 100, 100, true, true, 200, 50},   // wider than the room: fit the width
      {100, 200, 100, 100, true, true, 50, 200},   // taller: fit the height
      {200, 100, 80, 999, false, true, 200, 40},   // fixed width
      {200, 100, 80, 30, true, false, 60, 40},     // fixed height
      {200, 100, 80, 30, false, false, 200, 40},
  };
  for (const Case& c : cases) {
    const flex::Size s = kw::uilayer::KeepAspectSize(c.w, c.h, c.aw, c.ah, c.widthAuto, c.heightAuto);
    EXPECT_FLOAT_EQ(s.width, c.ew);
    EXPECT_FLOAT_EQ(s.height, c.eh);
  }
}

TEST(UILayerLayout, DeletingAPanelNodeDeletesThePanelAndItsElements) {
  UilrReset reset;
  UILayer* layer = LoadOne(Layer("d", {Panel({Leaf(5), Panel({Leaf(6)})})}));
  ASSERT_NE(layer, nullptr);
  flex::Node* panelNode = layer->node->Child(0);
  // Ids are read before the deletion, because afterwards the node pointers must not be used;
  // looking up an id is how the test sees that a node is gone.
  const int32_t innerId = FlexPanel_GetNodeId(panelNode->Child(0));
  FlexPanel_DeleteNode(panelNode, true);
  EXPECT_EQ(layer->node->ChildCount(), 0u);
  EXPECT_EQ(FlexPanel_NodeById(innerId), nullptr);
  // The layer's own nodes go with it: no record names a destroyed container.
  const int32_t rootId = FlexPanel_GetNodeId(layer->node);
  // This ends the layer as well, so from here on only the saved id may be used.
  kw::uilayer::UILayer_DestroyAll();
  EXPECT_EQ(FlexPanel_NodeById(rootId), nullptr);
}

}  // namespace
