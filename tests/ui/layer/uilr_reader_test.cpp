// The UILR reader: trees, element numbering, and damaged chunks that must be
// reported and skipped without reading outside the data.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/capture_console.h"
#include "tests/ui/layer/uilr_fixture.h"

using kw::uilayer::UILayer;
using kw::uilayer::UILayer_Registry;
using kw::uilayer::UILayerContainer;
using orvbuild::UilrNode;

namespace {

// The numbers come back in the order the container holds its elements, so a comparison checks
// their sequence as well as their values. Elements inside child panels are not included.
std::vector<int32_t> Orders(const UILayerContainer* c) {
  std::vector<int32_t> out;
  for (const auto& e : c->elements) out.push_back(e->order);
  return out;
}

// The index counts child nodes, not elements. In the "hud" layer below, the one panel among four
// children is child node 0, although it is listed second.
UILayerContainer* ChildPanel(const UILayerContainer* c, size_t i) { return UILayerContainer::OwnerOf(c->node->Child(i)); }

// Positions are absolute in the image bytes, not relative to the chunk body, and the offsets
// stored in the records count the same way. A value read here can therefore be passed straight
// back in as a position. Nothing is range-checked.
uint32_t U32(const UilrImage& im, uint32_t at) {
  uint32_t v;
  std::memcpy(&v, im.bytes.data() + at, 4);
  return v;
}
// Overwrites four bytes in place. The image size and the chunk length stay as built, so a damaged
// image is still loaded with its original bounds.
void Put(UilrImage& im, uint32_t at, uint32_t v) { std::memcpy(im.bytes.data() + at, &v, 4); }
// The body starts with the layer count, followed by one offset per layer, so the first offset is
// at body + 4.
uint32_t FirstLayer(const UilrImage& im) { return U32(im, im.body + 4); }
// A layer or panel record has its type at +0, its data block offset at +4, its child count at +8
// and its child offsets from +12. Child 2 is therefore listed at +20.
uint32_t ChildOf(const UilrImage& im, uint32_t record, uint32_t i) { return U32(im, record + 12 + 4 * i); }

TEST(UilrReader, NumbersElementsDepthFirstFromTenPerLayer) {
  UilrReset reset;
  CaptureConsole console;
  // sprite, panel holding two texts, sprite, sprite; then a layer of three leaves.
  const UilrImage image = BuildUilr({
      Layer("hud", {Leaf(5), Panel({Leaf(6), Leaf(6)}, "row"), Leaf(5), Leaf(4)}),
      Layer("menu", {Leaf(5), Leaf(6), Leaf(4)}),
  });
  ASSERT_TRUE(image.Load());
  auto& layers = UILayer_Registry();
  ASSERT_EQ(layers.size(), 2u);
  // The panel takes no number, but its two texts do: the first sprite gets 10, the texts 20 and
  // 30, and the later leaves 40 and 50. The gap in this list is what the panel's contents used.
  EXPECT_EQ(Orders(layers[0].get()), (std::vector<int32_t>{10, 40, 50}));
  ASSERT_EQ(layers[0]->node->ChildCount(), 1u);
  EXPECT_EQ(Orders(ChildPanel(layers[0].get(), 0)), (std::vector<int32_t>{20, 30}));
  EXPECT_EQ(Orders(layers[1].get()), (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(layers[0]->name, "hud");
  EXPECT_EQ(FlexPanel_Context(layers[0]->node)->name, "hud");
  EXPECT_EQ(FlexPanel_Context(layers[0]->node->Child(0))->name, "row");
  EXPECT_TRUE(layers[0]->is_layer());
  EXPECT_FALSE(ChildPanel(layers[0].get(), 0)->is_layer());
  EXPECT_EQ(console.text, "");
}

TEST(UilrReader, EmptyPanelTakesNoNumber) {
  UilrReset reset;
  ASSERT_TRUE(BuildUilr({Layer("a", {Leaf(5), Panel({}), Leaf(5)})}).Load());
  EXPECT_EQ(Orders(UILayer_Registry()[0].get()), (std::vector<int32_t>{10, 20}));
}

TEST(UilrReader, EmptyChunkAndEmptyLayer) {
  UilrReset reset;
  ASSERT_TRUE(BuildUilr({}).Load());
  EXPECT_TRUE(UILayer_Registry().empty());
  ASSERT_TRUE(BuildUilr({Layer("bare", {})}).Load());
  ASSERT_EQ(UILayer_Registry().size(), 1u);
  // The empty chunk before this registered nothing, so the single layer here comes from the second
  // load alone.
  EXPECT_EQ(UILayer_Registry()[0]->node->ChildCount(), 0u);
  EXPECT_TRUE(UILayer_Registry()[0]->elements.empty());
}

TEST(UilrReader, SkipsTopLevelPanelsSilentlyAndReportsUnknownChildren) {
  UilrReset reset;
  CaptureConsole console;
  UilrNode stray = Leaf(5);
  stray.type = 2;
  const UilrImage image = BuildUilr({Panel({Leaf(5)}), Layer("a", {stray, Leaf(5), Layer("inner", {})})});
  ASSERT_TRUE(image.Load());
  ASSERT_EQ(UILayer_Registry().size(), 1u);
  EXPECT_EQ(Orders(UILayer_Registry()[0].get()), (std::vector<int32_t>{10}));
  // The match is on the whole text: two lines for the rejected children and none for the top-level
  // panel. The rejected children use up no number either, since the remaining sprite gets 10.
  EXPECT_EQ(console.text, "Unexpected node type 2 in UILR chunk\nUnexpected node type 0 in UILR chunk\n");
}

TEST(UilrReader, ReloadGivesTheSameTreeAndNumbers) {
  UilrReset reset;
  const UilrImage image = BuildUilr({Layer("a", {Panel({Leaf(5)}), Leaf(6)}), Layer("b", {Leaf(3)})});
  ASSERT_TRUE(image.Load());
  kw::uilayer::UILayer_DestroyAll();
  // Takes no arguments, so it rebuilds from what the earlier load left in the reader. Only the
  // layers were destroyed before it, and the image is still in scope.
  UILR_Reload();
  auto& layers = UILayer_Registry();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(Orders(ChildPanel(layers[0].get(), 0)), (std::vector<int32_t>{10}));
  EXPECT_EQ(Orders(layers[0].get()), (std::vector<int32_t>{20}));
  EXPECT_EQ(Orders(layers[1].get()), (std::vector<int32_t>{10}));
}

TEST(UilrReader, ReadsLeafFieldsAndRegistersCode) {
  UilrReset reset;
  UilrNode text = Leaf(6);
  text.name = "title";
  text.text = "Ready?";
  text.offsetX = -7;
  text.wrap = 1;
  text.flex.anchor = 4;
  text.flex.stretchWidth = 1;
  UilrNode sprite = Leaf(5, 12);
  sprite.scaleX = 2;
  sprite.colour = 0x80112233;
  sprite.angle = 90;
  sprite.flex.visible = 0;
  ASSERT_TRUE(BuildUilr({Layer("a", {text, sprite})}).Load());
  const auto& els = UILayer_Registry()[0]->elements;
  ASSERT_EQ(els.size(), 2u);
  // Elements keep the order of the children, so the text is first. The cast checks that the type
  // number chose the right class.
  const auto* t = dynamic_cast<const kw::uilayer::UILayerTextItem*>(els[0].get());
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->text(), "Ready?");
  EXPECT_EQ(t->data.name, "title");
  EXPECT_EQ(t->data.offsetX, -7.0f);
  EXPECT_TRUE(t->data.wrap);
  EXPECT_EQ(t->data.flex.anchor, 4);
  EXPECT_TRUE(t->data.flex.stretchWidth);
  const auto* s = dynamic_cast<const kw::uilayer::UILayerSpriteGraphic*>(els[1].get());
  ASSERT_NE(s, nullptr);
  // The sprite was given no name, unlike the text above.
  EXPECT_FALSE(s->data.named);
  EXPECT_EQ(s->data.assetIndex, 12);
  EXPECT_EQ(s->data.scaleX, 2.0f);
  EXPECT_EQ(s->data.colour, 0x80112233u);
  EXPECT_EQ(s->data.angle, 90.0f);
  EXPECT_FALSE(s->data.flex.visible);
  EXPECT_EQ(s->elementId, -1);
}

// Each case damages a good image; the reader must report it, skip what it
// cannot read, and keep what it can.
struct Damage {
  const char* name;
  std::function<void(UilrImage&)> apply;
  size_t layers;     // UI layers loaded afterwards
  size_t rootItems;  // elements of the first layer
  const char* message;
};

TEST(UilrReader, DamagedChunksAreReportedAndSkipped) {
  // Undamaged, this gives one layer with two root elements, the text and the last sprite; the
  // panel's own sprite is not counted. The layer lists the panel at +12, the text at +16 and the
  // sprite at +20, and the cases below aim at these places.
  const auto good = [] { return BuildUilr({Layer("a", {Panel({Leaf(5)}), Leaf(6), Leaf(5)})}); };
  const std::vector<Damage> cases = {
      {"count past the chunk", [](UilrImage& im) { Put(im, im.body, 1000000); }, 0, 0, "layers listed"},
      {"layer offset past the data", [](UilrImage& im) { Put(im, im.body + 4, uint32_t(im.bytes.size()) - 2); }, 0, 0,
       "runs past the end"},
      {"layer data block missing", [](UilrImage& im) { Put(im, FirstLayer(im) + 4, 0); }, 0, 0, "no data block"},
      {"layer data past the end", [](UilrImage& im) { Put(im, FirstLayer(im) + 4, uint32_t(im.bytes.size()) - 40); },
       0, 0, "no data block"},
      {"layer without a name", [](UilrImage& im) { Put(im, U32(im, FirstLayer(im) + 4), 0); }, 0, 0, "has no name"},
      {"name never ends",
       [](UilrImage& im) {
         // The last byte of the image is the terminator of the last string. With it overwritten
         // and the name pointing at it, no zero byte follows before the data ends.
         im.bytes.back() = 'x';
         Put(im, U32(im, FirstLayer(im) + 4), uint32_t(im.bytes.size()) - 1);
       },
       0, 0, "has no name"},
      {"child count past the data", [](UilrImage& im) { Put(im, FirstLayer(im) + 8, 0x40000000); }, 0, 0,
       "children past the end"},
      {"child offset past the data", [](UilrImage& im) { Put(im, FirstLayer(im) + 16, 0xFFFFFFF0u); }, 1, 1,
       "runs past the end"},
      {"leaf record cut short",
       [](UilrImage& im) {
         const uint32_t tail = uint32_t(im.bytes.size()) - 8;
         // The type fits in the eight bytes left and names a valid sprite, so the record is
         // rejected for its length and not for its type.
         Put(im, tail, 5);
         Put(im, FirstLayer(im) + 20, tail);
       },
       1, 1, "runs past the end"},
      {"panel is its own child",
       [](UilrImage& im) {
         const uint32_t panel = ChildOf(im, FirstLayer(im), 0);
         // The panel's only child entry now leads back to itself. Its sprite is lost, but both
         // root elements stay.
         Put(im, panel + 12, panel);
       },
       1, 2, "reached twice"},
      {"panel holds the layer",
       [](UilrImage& im) {
         const uint32_t panel = ChildOf(im, FirstLayer(im), 0);
         Put(im, panel + 12, FirstLayer(im));
       },
       1, 2, "Unexpected node type 0"},
      {"one leaf listed twice",
       [](UilrImage& im) { Put(im, FirstLayer(im) + 20, ChildOf(im, FirstLayer(im), 1)); }, 1, 1, "reached twice"},
      {"text without text", [](UilrImage& im) { Put(im, ChildOf(im, FirstLayer(im), 1) + 52, 0); }, 1, 1,
       "has no text"},
      {"element name past the data",
       [](UilrImage& im) { Put(im, ChildOf(im, FirstLayer(im), 2) + 12, uint32_t(im.bytes.size())); }, 1, 1,
       "element name"},
      {"panel data missing", [](UilrImage& im) { Put(im, ChildOf(im, FirstLayer(im), 0) + 4, 0); }, 1, 2,
       "no data block"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    // Declared inside the loop so that each case starts with an empty registry; otherwise the
    // layer counts would add up.
    UilrReset reset;
    CaptureConsole console;
    UilrImage image = good();
    d.apply(image);
    // Damage does not make the load fail. It shows only in the console text and in what is missing
    // from the registry.
    EXPECT_TRUE(image.Load());
    ASSERT_EQ(UILayer_Registry().size(), d.layers);
    // Cases that lose the layer leave the registry empty, so there is no first entry to look at.
    if (d.layers > 0) {
      EXPECT_EQ(UILayer_Registry()[0]->elements.size(), d.rootItems);
    }
    EXPECT_NE(console.text.find(d.message), std::string::npos) << console.text;
  }
}

TEST(UilrReader, RefusesNestingBeyondTheDepthLimit) {
  UilrReset reset;
  CaptureConsole console;
  UilrNode deep = Panel({Leaf(5)});
  // Wraps the innermost panel limit + 5 times, giving limit + 6 nested panels.
  for (int i = 0; i < kw::uilayer::kMaxTreeDepth + 5; ++i) deep = Panel({deep});
  ASSERT_TRUE(BuildUilr({Layer("deep", {deep, Leaf(6)})}).Load());
  ASSERT_EQ(UILayer_Registry().size(), 1u);
  // The one element is the text listed after the deep branch, so refusing the branch does not stop
  // its siblings from loading.
  EXPECT_EQ(UILayer_Registry()[0]->elements.size(), 1u);
  EXPECT_NE(console.text.find("nests deeper"), std::string::npos);
}

}  // namespace
