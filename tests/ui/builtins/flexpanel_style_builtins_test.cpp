// The flexpanel style builtins: a fresh node's values, setters read back by
// their getters, the refusals, and styles set by script reaching the layout.
#include <cmath>
#include <limits>
#include <sstream>

#include "builtins/builtin_test_support.h"
#include "runtime/ui/flexpanel_nodes.h"

using namespace builtin_test;

namespace {

// Drives the style builtins on one root node that SetUp makes anew for each test. Set puts that
// node in front of the given arguments and returns the error text, empty on success; Get does the
// same for a getter and flattens the result to text. With both sides as strings, a table row can
// state a plain number, a length with its unit or an unset value in the same way. The last test
// leaves single values behind and checks the boxes that come out of a layout.
class FlexPanelStyleBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    // The table is emptied before the node is created; the other way round, the node would be gone
    // before the test began.
    FlexPanel_Shutdown();
    node = std::make_unique<Held>(Call("flexpanel_create_node", {}));
  }
  void TearDown() override { FlexPanel_Shutdown(); }
  RValue N() const { return node->Copy(); }
  // A getter's result as text: numbers as they are, length structs as "value unit".
  std::string Get(const char* getter, std::vector<RValue> extra = {}) {
    std::vector<RValue> args{N()};
    for (RValue& v : extra) args.push_back(v);
    Held r = Call(getter, std::move(args));
    // NaN is spelled out because its streamed form differs between platforms. Other numbers use
    // the stream's default format, so 2.5 gives "2.5" and 7 gives "7".
    auto num = [](const RValue* v) {
      const double d = RValue_ToReal(v);
      std::ostringstream out;
      out << d;
      return std::isnan(d) ? std::string("nan") : out.str();
    };
    // Getters for lengths return a struct, so a width of 100 in unit 1 becomes "100 1". Getters
    // such as those for gap, border and flex grow return a bare number.
    if (RValue_Kind(r.get()) == VALUE_OBJECT)
      return num(GetMember(r.v, "value").get()) + " " + num(GetMember(r.v, "unit").get());
    return num(r.get());
  }
  std::string Set(const char* setter, std::vector<RValue> extra) {
    std::vector<RValue> args{N()};
    for (RValue& v : extra) args.push_back(v);
    return ErrorOf(setter, std::move(args));
  }
  // Held through a pointer because the node can be created only once SetUp has the builtins ready.
  std::unique_ptr<Held> node;
};

TEST_F(FlexPanelStyleBuiltins, AFreshNodeReportsTheDefaults) {
  struct Row {
    const char* getter;
    int edge;  // -1: no edge argument
    const char* expected;
  };
  // An unset length has the value NaN, but its unit depends on the property: width, height and
  // flex basis report 3, while min width, margin, padding and position report 0. Gap and border
  // have no unit, so they read as a lone "nan".
  const std::vector<Row> rows = {
      {"flexpanel_node_style_get_align_content", -1, "1"}, {"flexpanel_node_style_get_align_items", -1, "4"},
      {"flexpanel_node_style_get_align_self", -1, "0"},    {"flexpanel_node_style_get_display", -1, "0"},
      {"flexpanel_node_style_get_flex_direction", -1, "0"}, {"flexpanel_node_style_get_flex_wrap", -1, "0"},
      {"flexpanel_node_style_get_justify_content", -1, "0"}, {"flexpanel_node_style_get_direction", -1, "0"},
      {"flexpanel_node_style_get_position_type", -1, "1"}, {"flexpanel_node_style_get_flex_grow", -1, "0"},
      {"flexpanel_node_style_get_flex_shrink", -1, "0"},   {"flexpanel_node_style_get_width", -1, "nan 3"},
      {"flexpanel_node_style_get_height", -1, "nan 3"},    {"flexpanel_node_style_get_min_width", -1, "nan 0"},
      {"flexpanel_node_style_get_flex_basis", -1, "nan 3"}, {"flexpanel_node_style_get_aspect_ratio", -1, "nan"},
      {"flexpanel_node_style_get_flex", -1, "nan"},        {"flexpanel_node_style_get_gap", 0, "nan"},
      {"flexpanel_node_style_get_margin", 0, "nan 0"},     {"flexpanel_node_style_get_padding", 8, "nan 0"},
      {"flexpanel_node_style_get_position", 3, "nan 0"},   {"flexpanel_node_style_get_border", 2, "nan"},
  };
  for (const Row& r : rows) {
    std::vector<RValue> extra;
    // Edge 0 is a real edge, which is why -1 marks the getters that take none.
    if (r.edge >= 0) extra.push_back(Real(r.edge));
    EXPECT_EQ(Get(r.getter, std::move(extra)), r.expected) << r.getter;
  }
}

TEST_F(FlexPanelStyleBuiltins, SettersReadBackThroughTheirGetters) {
  struct Row {
    const char* setter;
    std::vector<double> args;  // after the node; NaN stands for undefined
    const char* getter;
    std::vector<double> getterArgs;
    const char* expected;
  };
  const double undef = std::numeric_limits<double>::quiet_NaN();
  // The rows run in order on the same node, and some rely on what an earlier row left. Min width
  // is set to 20 in unit 1; the next row passes unit 0, which changes nothing, so "20 1" is still
  // there; an undefined unit then clears it. Min height differs: there unit 0 does clear. For
  // width and height, units 0 and 3 both drop the number and give "nan 3". A margin set without a
  // unit gets unit 1, as {8, 5} reads back "5 1".
  const std::vector<Row> rows = {
      {"flexpanel_node_style_set_flex_direction", {2}, "flexpanel_node_style_get_flex_direction", {}, "2"},
      {"flexpanel_node_style_set_align_items", {2}, "flexpanel_node_style_get_align_items", {}, "2"},
      {"flexpanel_node_style_set_display", {1}, "flexpanel_node_style_get_display", {}, "1"},
      {"flexpanel_node_style_set_flex_grow", {2.5}, "flexpanel_node_style_get_flex_grow", {}, "2.5"},
      {"flexpanel_node_style_set_aspect_ratio", {1.5}, "flexpanel_node_style_get_aspect_ratio", {}, "1.5"},
      {"flexpanel_node_style_set_flex_basis", {30, 2}, "flexpanel_node_style_get_flex_basis", {}, "30 2"},
      {"flexpanel_node_style_set_gap", {1, 7}, "flexpanel_node_style_get_gap", {1}, "7"},
      {"flexpanel_node_style_set_gap", {2, 4}, "flexpanel_node_style_get_gap", {2}, "4"},
      {"flexpanel_node_style_set_gap", {2, 4}, "flexpanel_node_style_get_gap", {0}, "nan"},  // a gutter of its own
      {"flexpanel_node_style_set_position", {0, 12, 1}, "flexpanel_node_style_get_position", {0}, "12 1"},
      {"flexpanel_node_style_set_margin", {8, 5}, "flexpanel_node_style_get_margin", {8}, "5 1"},
      {"flexpanel_node_style_set_margin", {1, 0, 3}, "flexpanel_node_style_get_margin", {1}, "nan 3"},
      {"flexpanel_node_style_set_padding", {4, 10, 2}, "flexpanel_node_style_get_padding", {4}, "10 2"},
      {"flexpanel_node_style_set_border", {6, 3}, "flexpanel_node_style_get_border", {6}, "3"},
      {"flexpanel_node_style_set_width", {100, 1}, "flexpanel_node_style_get_width", {}, "100 1"},
      {"flexpanel_node_style_set_width", {100, 0}, "flexpanel_node_style_get_width", {}, "nan 3"},
      {"flexpanel_node_style_set_height", {50, 2}, "flexpanel_node_style_get_height", {}, "50 2"},
      {"flexpanel_node_style_set_height", {50, 3}, "flexpanel_node_style_get_height", {}, "nan 3"},
      {"flexpanel_node_style_set_max_width", {80, 1}, "flexpanel_node_style_get_max_width", {}, "80 1"},
      {"flexpanel_node_style_set_max_width", {80, 0}, "flexpanel_node_style_get_max_width", {}, "nan 0"},
      {"flexpanel_node_style_set_min_width", {20, 1}, "flexpanel_node_style_get_min_width", {}, "20 1"},
      {"flexpanel_node_style_set_min_width", {20, 0}, "flexpanel_node_style_get_min_width", {}, "20 1"},
      {"flexpanel_node_style_set_min_width", {20, undef}, "flexpanel_node_style_get_min_width", {}, "nan 0"},
      {"flexpanel_node_style_set_min_height", {20, 2}, "flexpanel_node_style_get_min_height", {}, "20 2"},
      {"flexpanel_node_style_set_min_height", {20, 0}, "flexpanel_node_style_get_min_height", {}, "nan 0"},
  };
  for (const Row& r : rows) {
    std::vector<RValue> args, gargs;
    // Undefined has no place in a list of doubles, so NaN carries it this far and is swapped here.
    // Getter arguments are passed on as plain numbers.
    for (double a : r.args) args.push_back(std::isnan(a) ? Undef() : Real(a));
    for (double a : r.getterArgs) gargs.push_back(Real(a));
    EXPECT_EQ(Set(r.setter, std::move(args)), "") << r.setter;
    EXPECT_EQ(Get(r.getter, std::move(gargs)), r.expected) << r.setter << " then " << r.getter;
  }
}

TEST_F(FlexPanelStyleBuiltins, Refusals) {
  struct Row {
    const char* setter;
    std::vector<double> args;  // NaN stands for undefined
    const char* error;
  };
  const double undef = std::numeric_limits<double>::quiet_NaN();
  // The rows sit on the edges of the valid ranges: edge 8 and gutter 2 are accepted in the test
  // above, 9 and 3 are refused here. Padding refuses unit 3, which margin takes. The message for
  // width counts the node as argument 1, so the unit is argument 3.
  const std::vector<Row> rows = {
      {"flexpanel_node_style_set_margin", {9, 5}, "flexpanel_node_style_set_margin() - invalid edge parameter value"},
      {"flexpanel_node_style_set_margin", {0, 5, 7}, "flexpanel_node_style_set_margin() - invalid unit parameter value"},
      {"flexpanel_node_style_set_padding", {-1, 5}, "flexpanel_node_style_set_padding() - invalid edge parameter value"},
      {"flexpanel_node_style_set_padding", {0, 5, 3}, "flexpanel_node_style_set_padding() - invalid unit parameter value"},
      {"flexpanel_node_style_set_border", {9, 1}, "flexpanel_node_style_set_border() - invalid edge parameter value"},
      {"flexpanel_node_style_set_position", {12, 1, 1}, "flexpanel_node_style_set_position() - invalid edge parameter value"},
      {"flexpanel_node_style_set_gap", {3, 1}, "flexpanel_node_style_set_gap() - invalid gutter parameter value"},
      // Width and height read their unit as a number: undefined is no unit.
      {"flexpanel_node_style_set_width", {100, undef},
       "flexpanel_node_style_set_width argument 3 incorrect type (undefined) expecting a Number (QkGI32)"},
      {"flexpanel_node_style_set_height", {100, undef},
       "flexpanel_node_style_set_height argument 3 incorrect type (undefined) expecting a Number (QkGI32)"},
  };
  for (const Row& r : rows) {
    std::vector<RValue> args;
    for (double a : r.args) args.push_back(std::isnan(a) ? Undef() : Real(a));
    EXPECT_EQ(Set(r.setter, std::move(args)), r.error);
  }
  // The row {0, 5, 7} has a valid edge and value and fails on its unit alone. Edge 0 must still be
  // unset, so a setter has to check all its arguments before it stores any.
  EXPECT_EQ(Get("flexpanel_node_style_get_margin", {Real(0)}), "nan 0") << "nothing is set after a refusal";
}

TEST_F(FlexPanelStyleBuiltins, ScriptStylesReachTheLayout) {
  Held a = Call("flexpanel_create_node", {}), b = Call("flexpanel_create_node", {});
  Call("flexpanel_node_insert_child", {N(), a.Copy(), Real(0)});
  Call("flexpanel_node_insert_child", {N(), b.Copy(), Real(1)});
  // Direction 2 lays the children out in a row, and edge 8 pads all four sides.
  Set("flexpanel_node_style_set_flex_direction", {Real(2)});
  Set("flexpanel_node_style_set_padding", {Real(8), Real(10)});
  // The children are styled through Call, since Set works on the fixture's own node.
  Call("flexpanel_node_style_set_width", {a.Copy(), Real(50), Real(1)});
  Call("flexpanel_node_style_set_margin", {a.Copy(), Real(4), Real(5)});  // start margin
  Call("flexpanel_node_style_set_flex_grow", {b.Copy(), Real(1)});
  Call("flexpanel_calculate_layout", {N(), Real(200), Real(100), Real(1)});
  auto member = [](const Held& n, const char* m) {
    return GetMember(Call("flexpanel_node_layout_get_position", {n.Copy()}).v, m)->real;
  };
  // a starts after root's padding and its own margin: 10 + 5 = 15. It has no height of its own, so
  // it stretches to 100 - 2 * 10 = 80. b follows at 15 + 50 = 65 and grows over the rest of the
  // row, 200 - 10 - 65 = 125.
  EXPECT_EQ(member(a, "left"), 15);
  EXPECT_EQ(member(a, "height"), 80);
  EXPECT_EQ(member(b, "left"), 65);
  EXPECT_EQ(member(b, "width"), 125);
  Call("flexpanel_node_style_set_display", {a.Copy(), Real(1)});
  // The size is the same as before, so the change of display alone has to make the engine lay the
  // tree out again.
  Call("flexpanel_calculate_layout", {N(), Real(200), Real(100), Real(1)});
  // Both a's width and its margin are gone, which leaves b right after the padding.
  EXPECT_EQ(member(b, "left"), 10) << "a hidden node takes no room";
  EXPECT_EQ(member(a, "width"), 0);
}

}  // namespace
