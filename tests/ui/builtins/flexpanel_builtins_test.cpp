// The flexpanel node and layout builtins: ids and references, deletion, the
// tree edits and their refusals, finding by name, layout positions and the
// rounding scale.
#include <cmath>
#include <limits>

#include "builtins/builtin_test_support.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "tests/ui/layer/uilr_fixture.h"

using namespace builtin_test;

namespace {

// Runs the flexpanel builtins by name, as a script would, and checks their results against the
// engine nodes behind them. Call hands back a Held result and ErrorOf the error text, which is
// empty when the call went through. The node table outlives a single test, so it is cleared both
// before and after; tests that expect exact ids or capacities depend on that. The helpers turn a
// Held reference into a new argument, an id or the engine node, so a test can set styles directly
// and leave the style builtins out of it.
class FlexPanelBuiltins : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    FlexPanel_Shutdown();  // every test starts from an empty table
  }
  void TearDown() override { FlexPanel_Shutdown(); }
  static RValue NodeRef(const Held& h) { return h.Copy(); }
  // The id is the low half of the 64-bit reference, so 0x0800000700000000 gives id 0. The step
  // through uint32_t drops the upper half before the value becomes signed.
  static int32_t IdOf(const Held& h) { return int32_t(uint32_t(h.v.i64)); }
  static flex::Node* NodeOf(const Held& h) { return FlexPanel_NodeById(IdOf(h)); }
  static Held Create() { return Call("flexpanel_create_node", {}); }
};

TEST_F(FlexPanelBuiltins, NodesAreReferencesWithIncreasingIdsAndTheTableGrowsByHalf) {
  Held first = Create();
  ASSERT_EQ(RValue_Kind(first.get()), uint32_t(VALUE_REF));
  // Pins the whole value: IdOf looks at the low half alone and would not notice a change in the
  // upper one.
  EXPECT_EQ(uint64_t(first->i64), 0x0800000700000000ull);
  EXPECT_EQ(FlexPanel_Capacity(), 10);
  std::vector<Held> more;
  // Together with the first node this makes eleven, with ids 0 to 10. Ten fit the starting
  // capacity; the eleventh makes it grow to 10 + 10 / 2 = 15.
  for (int i = 0; i < 10; ++i) more.push_back(Create());
  EXPECT_EQ(IdOf(more.back()), 10);
  EXPECT_EQ(FlexPanel_Capacity(), 15);
}

TEST_F(FlexPanelBuiltins, DeletedNodesAreRejectedAndTheirIdsNotReused) {
  Held a = Create();
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {NodeRef(a)}), "");
  // The same stale reference gets a different message from each kind of builtin: readers call it
  // invalid, a second delete says the node is already gone.
  EXPECT_NE(ErrorOf("flexpanel_node_get_num_children", {NodeRef(a)}).find("invalid reference"), std::string::npos);
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {NodeRef(a)}), "Flexpanel node has already been deleted");
  // Undefined gets the same answer as a deleted node, not a type error.
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {Undef()}), "Flexpanel node has already been deleted");
  Held b = Create();
  // Id 0 stays retired although no live node is left, so an old reference to it can't come to mean
  // the new node.
  EXPECT_EQ(IdOf(b), 1);
  // A plain number passes as a node argument, and 7 fails only because no node has that id. A
  // string fails earlier, on its type.
  EXPECT_NE(ErrorOf("flexpanel_node_get_parent", {Real(7)}).find("invalid reference"), std::string::npos);
  EXPECT_NE(ErrorOf("flexpanel_node_get_parent", {Str("x")}).find("incorrect type"), std::string::npos);
}

TEST_F(FlexPanelBuiltins, TheRootOfAUILayerCannotBeDeletedButItsPanelsCan) {
  UilrReset reset;
  const UilrImage image = BuildUilr({Layer("hud", {Panel({Leaf(5)}, "row")})});
  ASSERT_TRUE(image.Load());
  // The layer owns these nodes, so the test has no Held for them and passes their ids as numbers.
  const kw::uilayer::UILayer* layer = kw::uilayer::UILayer_Registry()[0].get();
  const int32_t rootId = FlexPanel_GetNodeId(layer->node);
  const int32_t panelId = FlexPanel_GetNodeId(layer->node->Child(0));
  // The refusal also holds for a recursive delete, and must come before anything is freed: the
  // root is looked up again right after.
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {Real(rootId), Bool(true)}), "The root node of a UI layer cannot be deleted");
  EXPECT_NE(FlexPanel_NodeById(rootId), nullptr);
  EXPECT_EQ(ErrorOf("flexpanel_delete_node", {Real(panelId)}), "");
  // Deleting the panel must also unlink it from its parent, or the layer would keep a pointer to a
  // freed node.
  EXPECT_EQ(layer->node->ChildCount(), 0u);
}

TEST_F(FlexPanelBuiltins, DeletingAParentKeepsOrFreesItsChildren) {
  // Each pass builds its own chain of three nodes, so the first pass leaves nothing that the
  // second depends on.
  for (bool recursive : {false, true}) {
    Held parent = Create(), child = Create(), grandchild = Create();
    Call("flexpanel_node_insert_child", {NodeRef(parent), NodeRef(child), Real(0)});
    Call("flexpanel_node_insert_child", {NodeRef(child), NodeRef(grandchild), Real(0)});
    EXPECT_EQ(ErrorOf("flexpanel_delete_node", {NodeRef(parent), Bool(recursive)}), "");
    const std::string childError = ErrorOf("flexpanel_node_get_parent", {NodeRef(child)});
    const std::string grandError = ErrorOf("flexpanel_node_get_num_children", {NodeRef(grandchild)});
    if (recursive) {
      EXPECT_NE(childError, "");
      EXPECT_NE(grandError, "");
    } else {
      EXPECT_EQ(childError, "");
      EXPECT_EQ(grandError, "");
      // Without recursion only the link to the deleted parent is cut. The child becomes a root,
      // with an undefined parent, and keeps the grandchild.
      EXPECT_EQ(RValue_Kind(Call("flexpanel_node_get_parent", {NodeRef(child)}).get()), uint32_t(VALUE_UNDEFINED));
      EXPECT_EQ(Call("flexpanel_node_get_num_children", {NodeRef(child)})->real, 1.0);
    }
  }
}

TEST_F(FlexPanelBuiltins, InsertRefusals) {
  // The two inserts below make the chain a > b > c. The refusals are then tried mostly on c, the
  // deepest node, whose ancestors are a and b.
  Held a = Create(), b = Create(), c = Create();
  ASSERT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeRef(a), NodeRef(b), Real(0)}), "");
  ASSERT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeRef(b), NodeRef(c), Real(0)}), "");
  struct Row {
    const char* name;
    RValue parent, child;
    double index;
    const char* error;
  };
  Held d = Create();
  // Where two refusals could apply, the order of the checks shows: b is both a child of a and an
  // ancestor of c, and the message about the existing parent wins. The root a has no parent, so it
  // gets as far as the subtree check. The index rows use the loose node d, which leaves the index
  // as the sole fault; c has no children, so 0 is its one valid index.
  const std::vector<Row> rows = {
      {"already a child", NodeRef(c), NodeRef(b), 0, "cannot insert child that is already added to another flexpanel node"},
      {"index past the end", NodeRef(c), NodeRef(d), 1, "cannot insert child at index 1, only 0 children in this node"},
      {"negative index", NodeRef(c), NodeRef(d), -1, "cannot insert child at index -1, only 0 children in this node"},
      {"into its own subtree", NodeRef(c), NodeRef(a), 0, "cannot insert a flexpanel node below itself"},
      {"into itself", NodeRef(d), NodeRef(d), 0, "cannot insert a flexpanel node below itself"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {r.parent, r.child, Real(r.index)}), r.error) << r.name;
  // c is below a, but through b; removal accepts direct children only.
  EXPECT_EQ(ErrorOf("flexpanel_node_remove_child", {NodeRef(a), NodeRef(c)}),
            "flexpanel_node_remove_child() called with child which is not a direct child of root");
  // a has one child, so index 1 equals the count and is still valid. That d can be inserted at all
  // shows that the refused calls left it without a parent.
  EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {NodeRef(a), NodeRef(d), Real(1)}), "") << "the count appends";
  EXPECT_EQ(IdOf(Call("flexpanel_node_get_child", {NodeRef(a), Real(1)})), IdOf(d));
}

TEST_F(FlexPanelBuiltins, ChildrenFoundByIndexNameAndHash) {
  Held root = Create(), left = Create(), right = Create(), deep = Create();
  Call("flexpanel_node_insert_child", {NodeRef(root), NodeRef(left), Real(0)});
  Call("flexpanel_node_insert_child", {NodeRef(root), NodeRef(right), Real(1)});
  Call("flexpanel_node_insert_child", {NodeRef(left), NodeRef(deep), Real(0)});
  Call("flexpanel_node_set_name", {NodeRef(right), Str("panel")});
  Call("flexpanel_node_set_name", {NodeRef(deep), Str("panel")});  // pre-order: found before right
  // The search goes root, left, deep, right. It enters left's subtree before it reaches right, so
  // the deeper node wins over the direct child.
  EXPECT_EQ(IdOf(Call("flexpanel_node_get_child", {NodeRef(root), Str("panel")})), IdOf(deep));
  EXPECT_EQ(IdOf(Call("flexpanel_node_get_child", {NodeRef(root), Real(1)})), IdOf(right));
  // An index out of range reads as undefined, at the count as well as below zero, where an insert
  // would raise an error.
  EXPECT_EQ(RValue_Kind(Call("flexpanel_node_get_child", {NodeRef(root), Real(2)}).get()), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(RValue_Kind(Call("flexpanel_node_get_child", {NodeRef(root), Real(-1)}).get()), uint32_t(VALUE_UNDEFINED));
  // The hash is taken from right, yet the search below returns deep: equal names hash alike and
  // pre-order decides again. It must not be 0, the value that unnamed nodes carry.
  const int32_t hash = FlexPanel_Context(NodeOf(right))->nameHash;
  EXPECT_NE(hash, 0);
  EXPECT_EQ(IdOf(Call("flexpanel_node_get_child_hash", {NodeRef(root), Real(hash)})), IdOf(deep));
  // Unnamed nodes have hash 0: the search for it finds the first, the node itself.
  Held unnamed = Call("flexpanel_node_get_child_hash", {NodeRef(left), Real(0)});
  ASSERT_EQ(RValue_Kind(unnamed.get()), uint32_t(VALUE_REF));
  EXPECT_EQ(IdOf(unnamed), IdOf(left));
  // right has a name and no children, so nothing in its subtree has hash 0.
  EXPECT_EQ(RValue_Kind(Call("flexpanel_node_get_child_hash", {NodeRef(right), Real(0)}).get()),
            uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(RValue_Kind(Call("flexpanel_node_get_name", {NodeRef(left)}).get()), uint32_t(VALUE_UNDEFINED));
  EXPECT_EQ(Text(Call("flexpanel_node_get_name", {NodeRef(right)})), "panel");
  EXPECT_EQ(IdOf(Call("flexpanel_node_get_parent", {NodeRef(deep)})), IdOf(left));
}

TEST_F(FlexPanelBuiltins, LayoutPositionsRelativeAndAbsolute) {
  Held root = Create(), box = Create(), inner = Create();
  Call("flexpanel_node_insert_child", {NodeRef(root), NodeRef(box), Real(0)});
  Call("flexpanel_node_insert_child", {NodeRef(box), NodeRef(inner), Real(0)});
  flex::Style& rs = NodeOf(root)->Mutable();
  rs.flexDirection = flex::FlexDirection::Row;
  rs.padding[flex::EdgeTop] = flex::Value::Point(3);
  flex::Style& bs = NodeOf(box)->Mutable();
  bs.dimension[0] = flex::Value::Point(50);
  bs.dimension[1] = flex::Value::Point(40);
  bs.margin[flex::EdgeLeft] = flex::Value::Point(10);
  bs.padding[flex::EdgeLeft] = flex::Value::Point(4);
  NodeOf(inner)->Mutable().dimension[1] = flex::Value::Point(5);
  // Before the first calculation the width is NaN, so a script can tell "not computed" from a real
  // zero.
  EXPECT_TRUE(std::isnan(GetMember(Call("flexpanel_node_layout_get_position", {NodeRef(inner)}).v, "width")->real))
      << "never laid out";
  ASSERT_EQ(ErrorOf("flexpanel_calculate_layout", {NodeRef(root), Real(200), Real(100), Real(1)}), "");
  struct Row {
    const char* member;
    bool relative;
    double value;
  };
  // box sits at left 10 (its margin) and top 3 (root's padding). Inside it, inner starts at 4 and
  // stretches to 50 - 4 = 46, which leaves 0 on the right and 40 - 5 = 35 below. The absolute
  // values add box's offset to all four sides: left 4 + 10 = 14, top 0 + 3 = 3, right 0 + 10 = 10,
  // bottom 35 + 3 = 38. So absolute right and bottom are not distances to root's far edges.
  const std::vector<Row> rows = {
      {"left", true, 4},      {"top", true, 0},         {"width", true, 46},      {"height", true, 5},
      {"right", true, 0},     {"bottom", true, 35},     {"left", false, 14},      {"top", false, 3},
      {"right", false, 10},   {"bottom", false, 38},    {"direction", true, 1},
  };
  for (const Row& r : rows) {
    Held pos = Call("flexpanel_node_layout_get_position", {NodeRef(inner), Bool(r.relative)});
    EXPECT_EQ(GetMember(pos.v, r.member)->real, r.value) << r.member << (r.relative ? " relative" : " absolute");
  }
  Held boxPos = Call("flexpanel_node_layout_get_position", {NodeRef(box)});
  EXPECT_EQ(GetMember(boxPos.v, "marginLeft")->real, 10);
  EXPECT_EQ(GetMember(boxPos.v, "paddingLeft")->real, 4);
  // The message is compared whole, with its trailing space and line break.
  EXPECT_EQ(ErrorOf("flexpanel_calculate_layout", {}),
            "flexpanel_calculate_layout:: Insufficient arguments, requires at least a node to be passed in \n");
}

TEST_F(FlexPanelBuiltins, RoundingScale) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double bad : {-1.0, nan, inf})
    EXPECT_EQ(ErrorOf("flexpanel_set_rounding_scale", {Real(bad)}), "rounding scale factor must be a finite non-negative number")
        << bad;
  // The refused values must not have been stored.
  EXPECT_EQ(Call("flexpanel_get_rounding_scale")->real, 1.0);
  Held root = Create(), a = Create();
  Call("flexpanel_node_insert_child", {NodeRef(root), NodeRef(a), Real(0)});
  NodeOf(a)->Mutable().dimension[1] = flex::Value::Point(10.3f);
  // The scale is the number of steps per unit. At 1, 10.3 rounds to 10; at 2, 20.6 rounds to 21,
  // which is 10.5; 0 turns rounding off.
  const std::vector<std::pair<double, double>> rows = {{1, 10}, {2, 10.5}, {0, double(10.3f)}};
  for (const auto& [scale, height] : rows) {
    ASSERT_EQ(ErrorOf("flexpanel_set_rounding_scale", {Real(scale)}), "");
    EXPECT_EQ(Call("flexpanel_get_rounding_scale")->real, scale);
    // Neither the styles nor the size change between passes, so a result kept from the previous
    // scale would show up here as a wrong height.
    Call("flexpanel_calculate_layout", {NodeRef(root), Real(100), Real(100)});
    EXPECT_FLOAT_EQ(float(GetMember(Call("flexpanel_node_layout_get_position", {NodeRef(a)}).v, "height")->real),
                    float(height)) << "scale " << scale;
  }
}

}  // namespace
