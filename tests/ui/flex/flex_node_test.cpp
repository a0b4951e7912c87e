// Nodes: measure functions, the remembered answers of clean subtrees, and the tree
// edits that must make a pass see a change.
#include <gtest/gtest.h>

#include "ui/flex/flex_tree.h"

using namespace flextest;

namespace {

// What MeasureText saw in one call. It fills the height fields with 0 and Undefined whatever it
// was passed, so a test can draw conclusions from the width fields alone.
struct MeasureCall {
  float width;
  flex::MeasureMode widthMode;
  float height;
  flex::MeasureMode heightMode;
};

// Shared by the measure tests and not reset by a fixture, so a test clears it right before the
// pass it wants to watch.
std::vector<MeasureCall> g_calls;

// A text-like leaf: 60 wide on one line, wrapping to two lines of 20 when narrower.
flex::Size MeasureText(flex::Node*, float w, flex::MeasureMode wm, float, flex::MeasureMode) {
  g_calls.push_back({w, wm, 0, flex::MeasureMode::Undefined});
  // An exact width is returned unchanged and just the height depends on the text: a width of 30
  // gives two lines, 40 tall, and 200 gives one, 20 tall.
  if (wm == flex::MeasureMode::Exactly) return {w, w < 60 ? 40.0f : 20.0f};
  if (wm == flex::MeasureMode::AtMost && w < 60) return {w, 40};
  return {60, 20};
}

TEST(FlexMeasure, LeafSizesFromItsMeasureFunction) {
  struct MeasureRow {
    const char* name;
    std::vector<Mod> leaf;
    Box expected;
    // kUndefined here means that the row does not check the measured width.
    float innerWidthSeen;
  };
  // In the second row, padding 5 on both sides of a box of 40 leaves an inner width of 30. The
  // text is then 40 tall, and the padding brings the box to 50.
  const std::vector<MeasureRow> rows = {
      {"content size", {}, {0, 0, 60, 20}, flex::kUndefined},
      {"fixed width passes the inner width exactly", {W(40), Pad(flex::Value::Point(5))}, {0, 0, 40, 50}, 30},
      {"growing item is measured at its final width", {Grow(1)}, {0, 0, 200, 20}, 200},
  };
  for (const MeasureRow& r : rows) {
    g_calls.clear();
    Tree t;
    Build(t, {{Row(), Items(flex::Align::FlexStart)}, {{r.leaf, {}}}});
    // A Spec holds style changes and children, so the function is set on the finished node, before
    // the first pass.
    t.root->Child(0)->SetMeasureFunc(MeasureText);
    flex::CalculateLayout(t.root, 200, 100, flex::Direction::LTR);
    EXPECT_EQ(Boxes(t.root)[1], r.expected) << r.name;
    ASSERT_FALSE(g_calls.empty()) << r.name;
    // The last call is the one compared, so earlier calls with other modes do not matter.
    const MeasureCall& last = g_calls.back();
    if (flex::IsDefined(r.innerWidthSeen)) {
      EXPECT_EQ(last.widthMode, flex::MeasureMode::Exactly) << r.name;
      EXPECT_EQ(last.width, r.innerWidthSeen) << r.name;
    }
  }
}

TEST(FlexMeasure, CleanTreeIsNotMeasuredAgainUntilMarkedDirty) {
  Tree t;
  Build(t, {{Row()}, {{{Grow(1)}, {}}, {{W(30)}, {}}}});
  t.root->Child(0)->SetMeasureFunc(MeasureText);
  g_calls.clear();
  flex::CalculateLayout(t.root, 200, 100, flex::Direction::LTR);
  EXPECT_FALSE(g_calls.empty());
  g_calls.clear();
  flex::CalculateLayout(t.root, 200, 100, flex::Direction::LTR);
  EXPECT_TRUE(g_calls.empty()) << "a clean tree laid out with the same size is answered from memory";
  t.root->Child(0)->MarkDirty();
  flex::CalculateLayout(t.root, 200, 100, flex::Direction::LTR);
  EXPECT_FALSE(g_calls.empty()) << "a node marked dirty is measured again";
  g_calls.clear();
  // The growing item now gets 150 - 30 = 120 instead of 170, so an answer remembered for the old
  // width does not fit.
  flex::CalculateLayout(t.root, 150, 100, flex::Direction::LTR);
  EXPECT_FALSE(g_calls.empty()) << "a new area is measured again";
}

// A deeper tree than the table's, to make the remembered answers matter.
Spec Deep(float leafWidth) {
  Spec growing{{Grow(1), Basis(0)}, {}};
  auto rowOf = [&](float w) { return Spec{{Row(), flextest::Gap(4, 0)}, {{{W(w), H(10)}, {}}, growing, {{W(20), H(15)}, {}}}}; };
  // leafWidth reaches this row alone; the last subtree uses a fixed 30. The leaf it sizes is the
  // first child of the first child of the root's first child, which is where leafOf looks for it.
  Spec rowA = rowOf(leafWidth);
  Spec rowB{{Row(), WrapMode(flex::Wrap::Wrap)}, {growing, {{W(70), H(5)}, {}}, {{Basis(40), Grow(1), H(8)}, {}}}};
  Spec column{{Items(flex::Align::Center)}, {rowA, {{Row()}, {growing, growing}}}};
  return {{}, {column, rowB, {{Grow(1)}, {rowOf(30)}}}};
}

// A pass that reuses remembered answers must agree with a pass over a tree built from scratch with
// the same content.
TEST(FlexRelayout, EditsGiveTheSameBoxesAsAFreshTree) {
  struct Edit {
    const char* name;
    std::function<void(Tree&)> apply;
    Spec expectedTree;
  };
  auto leafOf = [](Tree& t) { return t.root->Child(0)->Child(0)->Child(0); };
  const std::vector<Edit> edits = {
      {"leaf width", [&](Tree& t) { leafOf(t)->Mutable().dimension[0] = flex::Value::Point(90); }, Deep(90)},
      {"child removed and put back", [&](Tree& t) {
         flex::Node* n = leafOf(t);
         flex::Node* p = n->Parent();
         p->RemoveChild(n);
         flex::CalculateLayout(t.root, 150, 120, flex::Direction::LTR);
         p->InsertChild(n, 0);
         n->Mutable().dimension[0] = flex::Value::Point(5);
       }, Deep(5)},
  };
  for (const Edit& e : edits) {
    Tree t;
    Build(t, Deep(30));
    // Fills the remembered answers. Without this pass the edited tree would be laid out for the
    // first time below, and a change that went unnoticed could not show.
    flex::CalculateLayout(t.root, 150, 120, flex::Direction::LTR);
    e.apply(t);
    flex::CalculateLayout(t.root, 150, 120, flex::Direction::LTR);
    Tree fresh;
    Build(fresh, e.expectedTree);
    flex::CalculateLayout(fresh.root, 150, 120, flex::Direction::LTR);
    EXPECT_EQ(Boxes(t.root), Boxes(fresh.root)) << e.name;
  }
}

TEST(FlexNode, FreeingANodeDetachesItAndOrphansItsChildren) {
  auto parent = std::make_unique<flex::Node>();
  auto middle = std::make_unique<flex::Node>();
  auto leaf = std::make_unique<flex::Node>();
  parent->InsertChild(middle.get(), 0);
  middle->InsertChild(leaf.get(), 0);
  // Parents do not own their children: destroying middle has to unlink it on both sides, and leaf
  // lives on as a root of its own.
  middle.reset();
  EXPECT_EQ(parent->ChildCount(), 0u);
  EXPECT_EQ(leaf->Parent(), nullptr);
  // Both passes would follow a dangling pointer if a link to middle were left behind.
  flex::CalculateLayout(parent.get(), 10, 10, flex::Direction::LTR);
  flex::CalculateLayout(leaf.get(), 10, 10, flex::Direction::LTR);
  EXPECT_EQ(leaf->GetLayout().width, 10);
}

TEST(FlexNode, InsertingANodeMovesItFromItsOldParent) {
  flex::Node a, b, c;
  a.InsertChild(&c, 0);
  b.InsertChild(&c, 5);  // index past the end appends
  // A node has one parent at a time, so inserting c into b has to take it out of a.
  EXPECT_EQ(a.ChildCount(), 0u);
  ASSERT_EQ(b.ChildCount(), 1u);
  EXPECT_EQ(c.Parent(), &b);
  b.InsertChild(&b, 0);  // a node is never its own child
  EXPECT_EQ(b.ChildCount(), 1u);
}

}  // namespace

namespace {

// Values a script or a damaged layout record can put into a style: the pass must
// end and give finite, non-negative sizes for every node.
TEST(FlexHostile, OddValuesNeitherHangNorGiveNegativeSizes) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct HostileRow {
    const char* name;
    Mod mod;
  };
  const std::vector<HostileRow> rows = {
      {"NaN grow", Grow(nan)},
      {"infinite grow", Grow(inf)},
      {"negative grow", Grow(-3)},
      {"NaN shrink", Shrink(nan)},
      {"infinite shrink", Shrink(inf)},
      {"negative width", W(-50)},
      {"infinite width", W(inf)},
      {"NaN basis", Basis(nan)},
      {"infinite basis", Basis(inf)},
      {"min above max", [](flex::Style& s) { s.minDimension[0] = flex::Value::Point(80); s.maxDimension[0] = flex::Value::Point(20); }},
      {"negative padding", Pad(flex::Value::Point(-10))},
      {"huge margin", Margin(flex::EdgeLeft, flex::Value::Point(3e38f))},
      {"infinite gap", flextest::Gap(inf, inf)},
      {"out-of-range codes", [](flex::Style& s) {
         s.flexDirection = flex::FlexDirection(77);
         s.alignItems = flex::Align(-4);
         s.justifyContent = flex::Justify(99);
         s.flexWrap = flex::Wrap(5);
         s.positionType = flex::PositionType(9);
         s.direction = flex::Direction(12);
       }},
  };
  for (const HostileRow& r : rows) {
    Tree t;
    // Style changes run in order and a later one wins. In the first child Grow(1) and Shrink(1)
    // replace a row's own grow or shrink, and in the last child W(40) replaces its width. The odd
    // value still acts on the grandchild and, through the next statement, on the root.
    Build(t, {{Row(), WrapMode(flex::Wrap::Wrap)},
              {{{r.mod, Grow(1), Shrink(1)}, {}}, {{Basis(30), Grow(1), Shrink(1)}, {{{r.mod}, {}}}}, {{r.mod, W(40)}, {}}}});
    r.mod(t.root->Mutable());
    flex::CalculateLayout(t.root, 100, 100, flex::Direction::LTR);
    for (const Box& b : Boxes(t.root)) {
      EXPECT_TRUE(std::isfinite(b.width) && b.width >= 0) << r.name << " width " << b.width;
      EXPECT_TRUE(std::isfinite(b.height) && b.height >= 0) << r.name << " height " << b.height;
    }
  }
}

}  // namespace
