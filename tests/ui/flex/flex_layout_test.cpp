// The layout table: small trees whose boxes were worked out by hand from the
// flexbox rules (border boxes, relative to the parent, in pre-order).
#include <gtest/gtest.h>

#include <ostream>

#include "ui/flex/flex_tree.h"

using namespace flextest;
using flex::Align;
using flex::FlexDirection;
using flex::Justify;
using flex::Value;
using flex::Wrap;

namespace flextest {
// GoogleTest finds this printer by argument-dependent lookup, so it sits in flextest beside Box
// and not in the unnamed namespace below. With it a failed comparison of two box lists shows
// entries such as {50, 0, 50, 50}; without it each Box would come out as raw bytes.
void PrintTo(const Box& b, std::ostream* os) { *os << "{" << b.left << ", " << b.top << ", " << b.width << ", " << b.height << "}"; }
}  // namespace flextest

namespace {

// One row of the table: a tree to build, the area to lay it out in, and the boxes that must come
// out. The rows are nested braces without field names, so the order of the fields here is the
// order of the values in the rows, and swapping two fields means rewriting the table.
struct LayoutCase {
  // Shown when a comparison fails and, after CaseName, part of the test's name. That second use
  // makes it a key: GoogleTest refuses duplicate names, so two rows may not share one.
  const char* name;
  // Written as {style changes, children}. Empty style braces keep the default style, and some rows
  // lean on it: 'column stretches across' sets no direction, yet its second child lands at top 50
  // and both are 100 wide, so the default is a stretching column. 'no shrink overflows' sets no
  // shrink factor, and two items of 150 keep their width in an area of 200.
  Spec tree;
  // The area given to the pass. No root in the table sets a size of its own, so the root fills the
  // area and the first expected box of each row is {0, 0, width, height}.
  float width, height;
  // One box per node, hidden nodes included. In 'nested containers' the order is root, padded row,
  // its two items, then the root's second child. Padding 10 puts the first item at {10, 10} from
  // the row's corner, and (300 - 20) / 2 makes each item 140 wide. 'a hidden item takes no room'
  // lists two zero boxes, for the hidden item and its child, and the next item lands at left 50.
  std::vector<Box> boxes;
};

// A leaf of fixed width and height. The fixed height matters: in a row, an item with a width alone
// is stretched to the line, while this one stays 50 tall and so shows where the cross axis put it.
// In a height of 100 that is top 25 for center and top 50 for flex-end.
const Spec k50{{W(50), H(50)}, {}};

// Rows share nothing that a test changes, so one can be added, moved or dropped alone. Two worked
// examples of sharing out space: 'shrink is weighted by the basis' has 300 of items in 200, so 100
// must go, split 100 : 200; the items end at 66.67 and 133.33, rounded to 67 and 133. In 'min
// width freezes a shrinking item' an even split would leave 100 each; the first is held at its
// minimum of 140 and the other takes the whole loss, ending at 60.
std::vector<LayoutCase> Cases() {
  // Rounding works on edges, not on widths, which explains the uneven sizes below. Thirds of 100
  // have edges 0, 33.33, 66.67 and 100, rounded to 0, 33, 67 and 100, so the widths are 33, 34 and
  // 33 with no gap between them. For a nested item the edges count from the root: the second box
  // of 10.4 starts at 10.4 and its child of 5.2 ends at 15.6; those round to 10 and 16, so the
  // child is 6 wide although 5.2 alone would round to 5.
  return {
      {"row places items in order", {{Row()}, {k50, k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 50, 50}, {50, 0, 50, 50}, {100, 0, 50, 50}}},
      {"column stretches across", {{}, {{{H(50)}, {}}, {{H(50)}, {}}}}, 100, 200,
       {{0, 0, 100, 200}, {0, 0, 100, 50}, {0, 50, 100, 50}}},
      {"row-reverse starts at the right", {{Dir(FlexDirection::RowReverse)}, {k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {150, 0, 50, 50}, {100, 0, 50, 50}}},
      {"column-reverse starts at the bottom", {{Dir(FlexDirection::ColumnReverse)}, {{{H(50)}, {}}, {{H(50)}, {}}}},
       100, 200, {{0, 0, 100, 200}, {0, 150, 100, 50}, {0, 100, 100, 50}}},
      {"right-to-left row", {{Row(), Rtl()}, {k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {150, 0, 50, 50}, {100, 0, 50, 50}}},
      {"grow shares free space by factor", {{Row()}, {{{Basis(0), Grow(1)}, {}}, {{Basis(0), Grow(2)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 100, 100}, {100, 0, 200, 100}}},
      {"grow adds to the basis", {{Row()}, {{{Basis(50), Grow(1)}, {}}, {{Basis(100), Grow(1)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 125, 100}, {125, 0, 175, 100}}},
      {"grow factors below one take a fraction", {{Row()}, {{{Basis(0), Grow(0.5f)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 100, 100}}},
      {"shrink is weighted by the basis", {{Row()}, {{{W(100), Shrink(1)}, {}}, {{W(200), Shrink(1)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 67, 100}, {67, 0, 133, 100}}},
      {"no shrink overflows", {{Row()}, {{{W(150)}, {}}, {{W(150)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 150, 100}, {150, 0, 150, 100}}},
      {"max width freezes a growing item", {{Row()}, {{{Basis(0), Grow(1), MaxW(50)}, {}}, {{Basis(0), Grow(1)}, {}}}},
       300, 100, {{0, 0, 300, 100}, {0, 0, 50, 100}, {50, 0, 250, 100}}},
      {"min width freezes a shrinking item",
       {{Row()}, {{{W(150), Shrink(1), MinW(140)}, {}}, {{W(150), Shrink(1)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 140, 100}, {140, 0, 60, 100}}},
      {"min size of an empty item", {{Row(), Items(Align::FlexStart)}, {{{MinW(30), MinH(40)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 30, 40}}},
      {"max height stops a growing column item", {{}, {{{Grow(1), MaxH(50)}, {}}}}, 100, 200,
       {{0, 0, 100, 200}, {0, 0, 100, 50}}},
      {"justify center", {{Row(), JustifyAs(Justify::Center)}, {k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {50, 0, 50, 50}, {100, 0, 50, 50}}},
      {"justify flex-end", {{Row(), JustifyAs(Justify::FlexEnd)}, {k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {100, 0, 50, 50}, {150, 0, 50, 50}}},
      {"justify space-between", {{Row(), JustifyAs(Justify::SpaceBetween)}, {k50, k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 50, 50}, {75, 0, 50, 50}, {150, 0, 50, 50}}},
      {"justify space-around", {{Row(), JustifyAs(Justify::SpaceAround)}, {k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {25, 0, 50, 50}, {125, 0, 50, 50}}},
      {"justify space-evenly rounds to whole pixels", {{Row(), JustifyAs(Justify::SpaceEvenly)}, {k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {33, 0, 50, 50}, {117, 0, 50, 50}}},
      {"justify space-around with overflow centres", {{Row(), JustifyAs(Justify::SpaceAround)}, {{{W(300), H(10)}, {}}}},
       200, 100, {{0, 0, 200, 100}, {-50, 0, 300, 10}}},
      {"align-items center", {{Row(), Items(Align::Center)}, {k50}}, 200, 100, {{0, 0, 200, 100}, {0, 25, 50, 50}}},
      {"align-items flex-end", {{Row(), Items(Align::FlexEnd)}, {k50}}, 200, 100, {{0, 0, 200, 100}, {0, 50, 50, 50}}},
      {"align-items flex-start keeps content height", {{Row(), Items(Align::FlexStart)}, {{{W(50)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 50, 0}}},
      {"align-items stretch fills the line", {{Row()}, {{{W(50)}, {}}}}, 200, 100, {{0, 0, 200, 100}, {0, 0, 50, 100}}},
      {"align-self overrides align-items", {{Row(), Items(Align::FlexEnd)}, {k50, {{W(50), H(50), Self(Align::Center)}, {}}}},
       200, 100, {{0, 0, 200, 100}, {0, 50, 50, 50}, {50, 25, 50, 50}}},
      {"column gap between items", {{Row(), Gap(10, 0)}, {k50, k50, k50}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 50, 50}, {60, 0, 50, 50}, {120, 0, 50, 50}}},
      {"wrap breaks lines with both gaps", {{Row(), WrapMode(Wrap::Wrap), Gap(10, 5)},
                                            {{{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}}},
       120, 100, {{0, 0, 120, 100}, {0, 0, 50, 30}, {60, 0, 50, 30}, {0, 35, 50, 30}}},
      {"wrap-reverse stacks lines from the bottom", {{Row(), WrapMode(Wrap::WrapReverse)},
                                                     {{{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}}},
       120, 100, {{0, 0, 120, 100}, {0, 70, 50, 30}, {50, 70, 50, 30}, {0, 40, 50, 30}}},
      {"align-content center", {{Row(), WrapMode(Wrap::Wrap), Content(Align::Center)},
                                {{{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}}},
       120, 100, {{0, 0, 120, 100}, {0, 20, 50, 30}, {50, 20, 50, 30}, {0, 50, 50, 30}}},
      {"align-content space-between", {{Row(), WrapMode(Wrap::Wrap), Content(Align::SpaceBetween)},
                                       {{{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}, {{W(50), H(30)}, {}}}},
       120, 100, {{0, 0, 120, 100}, {0, 0, 50, 30}, {50, 0, 50, 30}, {0, 70, 50, 30}}},
      {"align-content stretch grows the lines", {{Row(), WrapMode(Wrap::Wrap), Content(Align::Stretch)},
                                                 {{{W(50)}, {}}, {{W(50)}, {}}, {{W(50)}, {}}}},
       120, 100, {{0, 0, 120, 100}, {0, 0, 50, 50}, {50, 0, 50, 50}, {0, 50, 50, 50}}},
      {"wrapped items grow within their line", {{Row(), WrapMode(Wrap::Wrap)},
                                                {{{Basis(50), Grow(1), H(30)}, {}},
                                                 {{Basis(50), Grow(1), H(30)}, {}},
                                                 {{Basis(50), Grow(1), H(30)}, {}}}},
       120, 100, {{0, 0, 120, 100}, {0, 0, 60, 30}, {60, 0, 60, 30}, {0, 30, 120, 30}}},
      {"column wrap moves to the next column", {{WrapMode(Wrap::Wrap)},
                                               {{{W(30), H(40)}, {}}, {{W(30), H(40)}, {}}, {{W(30), H(40)}, {}}}},
       100, 100, {{0, 0, 100, 100}, {0, 0, 30, 40}, {0, 40, 30, 40}, {30, 0, 30, 40}}},
      {"padding in points", {{Row(), Pad(Value::Point(10))}, {k50}}, 200, 100, {{0, 0, 200, 100}, {10, 10, 50, 50}}},
      {"padding percentages follow the width", {{Row(), Pad(Value::Percent(10))}, {k50}}, 200, 100,
       {{0, 0, 200, 100}, {20, 20, 50, 50}}},
      {"margins push items", {{Row()}, {{{W(50), H(50), Margin(flex::EdgeLeft, Value::Point(10)),
                                          Margin(flex::EdgeTop, Value::Point(5))}, {}},
                                        {{W(50), H(50), Margin(flex::EdgeLeft, Value::Point(10))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {10, 5, 50, 50}, {70, 0, 50, 50}}},
      {"an auto margin takes the free space", {{Row()}, {{{W(50), H(50), Margin(flex::EdgeLeft, Value::AutoValue())}, {}}}},
       200, 100, {{0, 0, 200, 100}, {150, 0, 50, 50}}},
      {"auto margins on every side centre", {{Row()}, {{{W(50), H(50), Margin(flex::EdgeLeft, Value::AutoValue()),
                                                      Margin(flex::EdgeRight, Value::AutoValue()),
                                                      Margin(flex::EdgeTop, Value::AutoValue()),
                                                      Margin(flex::EdgeBottom, Value::AutoValue())}, {}}}},
       200, 100, {{0, 0, 200, 100}, {75, 25, 50, 50}}},
      {"a margin on all edges", {{Row()}, {{{W(50), H(50), Margin(flex::EdgeAll, Value::Point(10))}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {10, 10, 50, 50}}},
      {"a specific edge beats all", {{Row()}, {{{W(50), H(50), Margin(flex::EdgeAll, Value::Point(10)),
                                                 Margin(flex::EdgeLeft, Value::Point(0))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {0, 10, 50, 50}}},
      {"a start margin follows the direction", {{Row(), Rtl()}, {{{W(50), H(50), Margin(flex::EdgeStart, Value::Point(10))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {140, 0, 50, 50}}},
      {"horizontal and vertical padding", {{Row(), PadEdge(flex::EdgeHorizontal, Value::Point(20)),
                                            PadEdge(flex::EdgeVertical, Value::Point(5))}, {k50}},
       200, 100, {{0, 0, 200, 100}, {20, 5, 50, 50}}},
      {"a border insets the content and absolute insets", {{Row(), Border(flex::EdgeAll, 5)},
                                                           {{{W(50)}, {}}, {{Absolute(), W(10), H(10), Inset(flex::EdgeRight, Value::Point(0))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {5, 5, 50, 90}, {185, 5, 10, 10}}},
      {"a hidden item takes no room", {{Row()}, {k50, {{W(50), H(50), Hidden()}, {k50}}, k50}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 50, 50}, {0, 0, 0, 0}, {0, 0, 0, 0}, {50, 0, 50, 50}}},
      {"percent sizes", {{Row(), Items(Align::FlexStart)}, {{{WPct(50), HPct(25)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 100, 25}}},
      {"percent basis", {{Row()}, {{{BasisPct(25)}, {}}}}, 200, 100, {{0, 0, 200, 100}, {0, 0, 50, 100}}},
      {"relative offsets move only the item", {{Row()}, {{{W(50), H(50), Inset(flex::EdgeLeft, Value::Point(10)),
                                                          Inset(flex::EdgeTop, Value::Point(5))}, {}},
                                                        {{W(50), H(50), Inset(flex::EdgeRight, Value::Point(10))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {10, 5, 50, 50}, {40, 0, 50, 50}}},
      {"absolute by left and top", {{Row(), Pad(Value::Point(10))}, {{{Absolute(), W(20), H(20),
                                                                      Inset(flex::EdgeLeft, Value::Point(5)),
                                                                      Inset(flex::EdgeTop, Value::Point(7))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {5, 7, 20, 20}}},
      {"absolute by right and bottom", {{Row()}, {{{Absolute(), W(20), H(20), Inset(flex::EdgeRight, Value::Point(5)),
                                                  Inset(flex::EdgeBottom, Value::Point(7))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {175, 73, 20, 20}}},
      {"absolute sized by opposite insets", {{Row()}, {{{Absolute(), H(20), Inset(flex::EdgeLeft, Value::Point(10)),
                                                       Inset(flex::EdgeRight, Value::Point(30))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {10, 0, 160, 20}}},
      {"absolute percentages of the padding box",
       {{Row(), Pad(Value::Point(10))}, {{{Absolute(), WPct(10), H(5), Inset(flex::EdgeLeft, Value::Percent(50))}, {}}}},
       200, 100, {{0, 0, 200, 100}, {100, 10, 20, 5}}},
      {"absolute without insets follows justify and align",
       {{Row(), Pad(Value::Point(10)), JustifyAs(Justify::Center), Items(Align::Center)}, {{{Absolute(), W(20), H(20)}, {}}, k50}},
       200, 100, {{0, 0, 200, 100}, {90, 40, 20, 20}, {75, 25, 50, 50}}},
      {"nested containers", {{}, {{{Row(), H(100), Pad(Value::Point(10))},
                                   {{{Basis(0), Grow(1)}, {}}, {{Basis(0), Grow(1)}, {}}}},
                                  {{Grow(1)}, {}}}},
       300, 200, {{0, 0, 300, 200}, {0, 0, 300, 100}, {10, 10, 140, 80}, {150, 10, 140, 80}, {0, 100, 300, 100}}},
      {"a container sizes to its content", {{Items(Align::FlexStart)}, {{{Row()}, {{{W(40), H(10)}, {}}, {{W(60), H(30)}, {}}}}}},
       300, 300, {{0, 0, 300, 300}, {0, 0, 100, 30}, {0, 0, 40, 10}, {40, 0, 60, 30}}},
      {"max width clamps a content-sized container", {{Items(Align::FlexStart)},
                                                      {{{Row(), MaxW(100)}, {{{W(80), H(20)}, {}}, {{W(80), H(20)}, {}}}}}},
       300, 300, {{0, 0, 300, 300}, {0, 0, 100, 20}, {0, 0, 80, 20}, {80, 0, 80, 20}}},
      {"min height grows a single line", {{Items(Align::FlexStart)}, {{{Row(), MinH(60)}, {{{W(30)}, {}}}}}}, 300, 300,
       {{0, 0, 300, 300}, {0, 0, 30, 60}, {0, 0, 30, 60}}},
      {"thirds round so that edges meet", {{Row()}, {{{Basis(0), Grow(1)}, {}}, {{Basis(0), Grow(1)}, {}}, {{Basis(0), Grow(1)}, {}}}},
       100, 10, {{0, 0, 100, 10}, {0, 0, 33, 10}, {33, 0, 34, 10}, {67, 0, 33, 10}}},
      {"a child of a fractional box rounds on absolute edges",
       {{Row()}, {{{W(10.4f), H(10)}, {}}, {{W(10.4f), H(10)}, {{{W(5.2f), H(5)}, {}}}}}}, 100, 100,
       {{0, 0, 100, 100}, {0, 0, 10, 10}, {10, 0, 11, 10}, {0, 0, 6, 5}}},
      {"flex grows from a basis of 0", {{Row()}, {{{W(100), Flex(1)}, {}}, {{W(100), Flex(2)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 100, 100}, {100, 0, 200, 100}}},
      {"flex gives way to a set grow and basis",
       {{Row()}, {{{Flex(3), Grow(1), Basis(50)}, {}}, {{Grow(1), Basis(50)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 150, 100}, {150, 0, 150, 100}}},
      {"negative flex shrinks", {{Row()}, {{{W(150), Flex(-1)}, {}}, {{W(150), Flex(-3)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 125, 100}, {125, 0, 75, 100}}},
      {"aspect ratio from a stretched width", {{}, {{{Ratio(2)}, {}}}}, 100, 200,
       {{0, 0, 100, 200}, {0, 0, 100, 50}}},
      {"aspect ratio from a height in a row", {{Row(), Items(Align::FlexStart)}, {{{H(40), Ratio(2)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 80, 40}}},
      {"aspect ratio before stretching", {{Row()}, {{{W(60), Ratio(3)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 60, 20}}},
      {"aspect ratio of a grown item", {{Row(), Items(Align::FlexStart)}, {{{Basis(0), Grow(1), Ratio(4)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 0, 200, 50}}},
      {"aspect ratio of an absolute child", {{}, {{{Absolute(), W(50), Ratio(0.5f)}, {}}}}, 200, 200,
       {{0, 0, 200, 200}, {0, 0, 50, 100}}},
      {"baseline lines up the bottoms of leaves", {{Row(), Items(Align::Baseline)}, {{{W(10), H(20)}, {}}, {{W(10), H(40)}, {}}}},
       200, 100, {{0, 0, 200, 100}, {0, 20, 10, 20}, {10, 0, 10, 40}}},
      {"baseline of a container is its first child's",
       {{Row(), Items(Align::Baseline)}, {{{W(10), H(30)}, {{{H(10)}, {}}}}, {{W(10), H(20)}, {}}}}, 200, 100,
       {{0, 0, 200, 100}, {0, 10, 10, 30}, {0, 0, 10, 10}, {10, 0, 10, 20}}},
      {"baseline counts the top margin",
       {{Row(), Items(Align::Baseline)}, {{{W(10), H(20), Margin(flex::EdgeTop, Value::Point(5))}, {}}, {{W(10), H(20)}, {}}}},
       200, 100, {{0, 0, 200, 100}, {0, 5, 10, 20}, {10, 5, 10, 20}}},
      {"baseline grows a line that fits its content",
       {{Items(Align::FlexStart)}, {{{Row(), Items(Align::Baseline)}, {{{W(10), H(20), Margin(flex::EdgeTop, Value::Point(30))}, {}},
                                                                       {{W(10), H(40)}, {}}}}}},
       200, 200, {{0, 0, 200, 200}, {0, 0, 20, 50}, {0, 30, 10, 20}, {10, 10, 10, 40}}},
      {"baseline in a column is flex-start", {{Items(Align::Baseline)}, {{{W(20), H(20)}, {}}}}, 100, 100,
       {{0, 0, 100, 100}, {0, 0, 20, 20}}},
      {"no aspect ratio without a length", {{Row(), Items(Align::FlexStart)}, {{{Ratio(2)}, {}}}}, 300, 100,
       {{0, 0, 300, 100}, {0, 0, 0, 0}}},
  };
}

// The tree holds std::function objects, which have no useful printed form, so the name stands for
// the whole row. Like the printer for Box, it has to be in the namespace of its argument to be
// found.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// Carries the row and nothing else. The state a test needs is local to its body, so rows can run
// in any order, or one at a time through a filter.
class FlexTable : public testing::TestWithParam<LayoutCase> {};

TEST_P(FlexTable, MatchesExpectedBoxes) {
  const LayoutCase& c = GetParam();
  Tree t;
  Build(t, c.tree);
  // LTR is the direction from outside the tree. Rows with Rtl() set RTL in the root's own style,
  // and their boxes show that the style wins: 'right-to-left row' puts its first item at 150, the
  // right end of 200. With a start margin of 10, which is then on the right, the item lands at 200
  // - 50 - 10 = 140.
  flex::CalculateLayout(t.root, c.width, c.height, flex::Direction::LTR);
  // Box compares its floats exactly. That works because the pass rounds to whole pixels: in
  // 'justify space-evenly rounds to whole pixels' the free 100 makes three gaps of 33.33, and the
  // items land at 33 and 117, not at 33.33 and 116.67. Comparing vectors also checks the number of
  // nodes.
  EXPECT_EQ(Boxes(t.root), c.boxes) << c.name;
}

// GoogleTest allows ASCII letters, digits and underscores in these names, while the rows use
// spaces and hyphens. 'row-reverse starts at the right' becomes row_reverse_starts_at_the_right.
// Names that differ just by punctuation, such as 'flex-end' and 'flex end', would become equal and
// be refused.
std::string CaseName(const testing::TestParamInfo<LayoutCase>& info) {
  std::string out;
  // The cast matters where char is signed: std::isalnum has undefined behaviour for negative
  // values other than EOF.
  for (const char* p = info.param.name; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}

// Turns the rows into tests; without it the TEST_P body has no row to run on. The full name joins
// prefix, fixture, test and row, for example
// Layouts/FlexTable.MatchesExpectedBoxes/padding_in_points, and a test filter has to match that.
INSTANTIATE_TEST_SUITE_P(Layouts, FlexTable, testing::ValuesIn(Cases()), CaseName);

}  // namespace
