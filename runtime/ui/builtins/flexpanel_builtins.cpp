/*
 * Implements the script functions that build and edit a tree of flex nodes, lay it out and read
 * the results back. Node arguments go through FlexPanel_NodeArg, which turns a reference or id
 * into a node pointer, or raises an error and gives null; delete does its own lookup so that it
 * can word the failure itself. The functions that insert, remove or delete nodes finish their
 * checks first, FlexPanel_RefuseWhileHeld among them, and edit the tree last. Nodes go back to
 * script as tagged ids, not as pointers. The kRows table binds the functions to their script
 * names.
 */
#include "runtime/ui/builtins/flexpanel_builtins.h"

#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/ui/layer/flexpanel_data.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/ui/layer/uilayer_room.h"
#include "runtime/value/struct.h"

// The one signature that a row of kRows can point at. Many of these functions ignore self, other
// or argc, hence the maybe_unused marks.
#define BUILTIN(name) void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
                                [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace {

// Has to be the same where a reference is made, in SetNodeResult, and where it is read, in
// FlexPanel_NodeArg and the delete builtin; otherwise node values handed to script would not
// resolve when they come back.
constexpr int32_t kFlexPanelRefTag = 0x08000007;

flex::Node* NodeArg(const RValue* args, int index) { return FlexPanel_NodeArg(args, index); }

// Gives script a reference holding the node's id, or undefined for a null node, so callers can
// pass on the outcome of a search or of Parent() without a test of their own.
void SetNodeResult(RValue& result, const flex::Node* node) {
  if (node) {
    Result_SetRef(result, kFlexPanelRefTag, FlexPanel_GetNodeId(node));
  } else {
    // Kind, flags and payload are written together so that nothing from an earlier value stays
    // beside the new kind.
    result.kind = VALUE_UNDEFINED;
    result.flags = 0;
    result.i64 = 0;
  }
}

// Walks the whole subtree and marks the leaves that have a script measure function, so the next
// layout asks them again instead of reusing a remembered size. The walk recurses, so its stack use
// grows with the depth of the tree.
void MarkMeasuredDirty(flex::Node* node) {
  // A node without a parent is passed over here, even when it has a measure function.
  if (node->ChildCount() == 0 && node->Parent() && FlexPanel_HasMeasureFunction(node)) node->MarkDirty();
  for (size_t i = 0; i < node->ChildCount(); ++i) MarkMeasuredDirty(node->Child(i));
}

// An optional argument counts as given when it lies inside argc and is not undefined, so script
// can pass undefined for the width and still give a height. argc is tested first because args must
// not be read past it.
bool Present(int argc, const RValue* args, int index) {
  return argc > index && RValue_Kind(&args[index]) != VALUE_UNDEFINED;
}

BUILTIN(F_FlexPanelCreateNode) {
  flex::Node* node = FlexPanel_CreateNode(nullptr);
  if (!node) return;
  // The result is filled in before the import starts, so it does not depend on how the import
  // ends.
  SetNodeResult(result, node);
  // The node stays in the table even when the import raises.
  if (Present(argc, args, 0)) FlexPanel_ImportValue(node, &args[0]);
}

BUILTIN(F_FlexPanelNodeGetStruct) {
  if (flex::Node* node = NodeArg(args, 0)) FlexPanel_NodeToStruct(node, &result);
}

BUILTIN(F_FlexPanelNodeGetData) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  QkObjectBase* data = FlexPanel_GetData(node);
  if (!data) {
    // Made on first ask and kept, so every call returns the same struct.
    data = Struct_New();
    // Without a struct the result stays as it came in and nothing is stored on the node.
    if (!data) return;
    FlexPanel_SetData(node, data);
  }
  Result_SetObject(result, data);
}

BUILTIN(F_FlexPanelNodeSetData) {
  flex::Node* node = NodeArg(args, 0);
  // A value that is not a struct is ignored without an error. The test has to come first, since
  // obj is read only for a value known to hold a struct.
  if (node && FlexPanel_IsStruct(&args[1])) FlexPanel_SetData(node, args[1].obj);
}

BUILTIN(F_FlexPanelNodeGetMeasureFunction) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  if (const FlexPanelNodeContext* c = FlexPanel_Context(node)) RValue_CopyNew(&result, &c->measure);
}

BUILTIN(F_FlexPanelNodeSetMeasureFunction) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  // Undefined is accepted as the way to remove a measure function; anything else has to be
  // callable. A node with children is refused in both cases, because the layout sizes it from its
  // children and does not ask a measure function.
  const bool undefined = RValue_Kind(&args[1]) == VALUE_UNDEFINED;
  if (node->ChildCount() > 0 || (!undefined && !Code_IsCallable(&args[1]))) {
    Code_Error("Unable to set measure function on flexpanel node");
    return;
  }
  FlexPanel_SetMeasureFunctionValue(node, &args[1]);
  // Sizes remembered from before the new function no longer hold, so the node is marked for a
  // fresh layout.
  if (!undefined) node->MarkDirty();
}

BUILTIN(F_FlexPanelDeleteNode) {
  int32_t id = -1;
  {
    // Reference errors are silenced inside this scope so that a bad or stale id ends in the one
    // message below. The flag is cleared first: left set by an earlier error, it would make a good
    // id look bad. The message is raised after the scope has closed, or it would be swallowed too.
    CodeErrorSwallowScope quiet;
    g_CodeErrorFlag = false;
    id = argc > 0 ? QkGetRef(args, 0, kFlexPanelRefTag, FlexPanel_NextId(), FlexPanel_Table(), true, true) : -1;
    if (g_CodeErrorFlag) id = -1;
  }
  // Without a second argument the delete is not recursive.
  const bool recursive = argc > 1 && QkGetBool(args, 1);
  flex::Node* node = FlexPanel_NodeById(id);
  if (!node) {
    Code_Error("Flexpanel node has already been deleted");
    return;
  }
  // Only an owner that is a layer blocks the delete; a node owned by something else passes this
  // test.
  if (auto* owner = kw::uilayer::UILayerContainer::OwnerOf(node); owner && owner->is_layer()) {
    Code_Error("The root node of a UI layer cannot be deleted");
    return;
  }
  if (FlexPanel_RefuseWhileHeld(node, "flexpanel_delete_node")) return;
  FlexPanel_DeleteNode(node, recursive);
}

// The tree is changed after the last check has passed, so a refused call leaves both nodes where
// they were.
BUILTIN(F_FlexPanelNodeInsertChild) {
  flex::Node* parent = NodeArg(args, 0);
  if (!parent) return;
  flex::Node* child = NodeArg(args, 1);
  if (!child) return;
  const int32_t index = QkGetInt32(args, 2);
  if (FlexPanel_RefuseWhileHeld(parent, "flexpanel_node_insert_child") ||
      FlexPanel_RefuseWhileHeld(child, "flexpanel_node_insert_child")) {
    return;
  }
  if (child->Parent()) {
    Code_Error("cannot insert child that is already added to another flexpanel node");
    return;
  }
  const int32_t count = int32_t(parent->ChildCount());
  // An index equal to count is allowed and appends: with 3 children, 0 to 3 are accepted and 4 is
  // refused.
  if (index < 0 || index > count) {
    Code_Error("cannot insert child at index %d, only %d children in this node", index, count);
    return;
  }
  // Inserting a node into its own subtree would make a loop.
  for (const flex::Node* n = parent; n; n = n->Parent()) {
    // The walk starts at parent itself, which also catches inserting a node into itself. Since
    // child is known to have no parent by now, a match can come only at the top of parent's tree.
    if (n == child) {
      Code_Error("cannot insert a flexpanel node below itself");
      return;
    }
  }
  // A node with children is sized by them, never by a measure function.
  if (const FlexPanelNodeContext* c = FlexPanel_Context(parent); c && Code_IsCallable(&c->measure))
    g_DebugConsole->Output("flexpanel_node_insert_child :: removing measure function from node %s\n", c->name.c_str());
  parent->SetMeasureFunc(nullptr);
  parent->InsertChild(child, size_t(index));
  // Runs after the insertion, so the layer code finds the child already linked below parent.
  kw::uilayer::UILayer_AdoptChild(parent, child);
}

BUILTIN(F_FlexPanelNodeRemoveChild) {
  flex::Node* parent = NodeArg(args, 0);
  if (!parent) return;
  flex::Node* child = NodeArg(args, 1);
  if (!child) return;
  // Comparing with the direct parent also refuses a grandchild and a node that is already
  // detached.
  if (child->Parent() != parent) {
    Code_Error("flexpanel_node_remove_child() called with child which is not a direct child of root");
    return;
  }
  if (FlexPanel_RefuseWhileHeld(parent, "flexpanel_node_remove_child")) return;
  parent->RemoveChild(child);
}

BUILTIN(F_FlexPanelNodeRemoveAllChildren) {
  flex::Node* node = NodeArg(args, 0);
  if (node && !FlexPanel_RefuseWhileHeld(node, "flexpanel_node_remove_all_children")) node->RemoveAllChildren();
}

BUILTIN(F_FlexPanelNodeGetNumChildren) {
  if (flex::Node* node = NodeArg(args, 0)) Result_SetReal(result, double(node->ChildCount()));
}

// A string argument searches by name starting from this node, while a number picks a direct child
// by position.
BUILTIN(F_FlexPanelNodeGetChild) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  if (RValue_Kind(&args[1]) == VALUE_STRING) {
    SetNodeResult(result, FlexPanel_FindByName(node, QkGetString(args, 1), 0));
    return;
  }
  const int32_t index = QkGetInt32(args, 1);
  // Negative numbers are answered with undefined here, because -1 converted to size_t would become
  // a huge positive index.
  SetNodeResult(result, index >= 0 ? node->Child(size_t(index)) : nullptr);
}

// Differs from get_child in that a number is a name hash and not a position; it is passed with a
// null name, so there is no text to match.
BUILTIN(F_FlexPanelNodeGetChildHash) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  if (RValue_Kind(&args[1]) == VALUE_STRING)
    SetNodeResult(result, FlexPanel_FindByName(node, QkGetString(args, 1), 0));
  else
    SetNodeResult(result, FlexPanel_FindByName(node, nullptr, QkGetInt32(args, 1)));
}

BUILTIN(F_FlexPanelNodeGetParent) {
  if (flex::Node* node = NodeArg(args, 0)) SetNodeResult(result, node->Parent());
}

BUILTIN(F_FlexPanelNodeGetName) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  // The flag decides whether there is a name, not an empty string, so an unnamed node reads back
  // as undefined.
  if (c && c->named) {
    Result_SetText(result, c->name.c_str(), c->name.size());
  } else {
    SetNodeResult(result, nullptr);
  }
}

BUILTIN(F_FlexPanelNodeSetName) {
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  FlexPanel_SetNodeName(node, QkGetString(args, 1));
}

BUILTIN(F_FlexPanelCalculateLayout) {
  if (argc < 1) {
    Code_Error("flexpanel_calculate_layout:: Insufficient arguments, requires at least a node to be passed in \n");
    return;
  }
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  // An absent or undefined size leaves that axis unconstrained, and the root then takes its length
  // from its style or its content.
  const float width = Present(argc, args, 1) ? QkGetFloat(args, 1) : flex::kUndefined;
  const float height = Present(argc, args, 2) ? QkGetFloat(args, 2) : flex::kUndefined;
  const int32_t direction = argc > 3 ? QkGetInt32(args, 3) : 0;
  // Only 1 and 2 are turned into a direction. Other numbers become Inherit, which
  // flex::CalculateLayout treats as left to right at the root.
  const auto dir = direction == 1 || direction == 2 ? flex::Direction(direction) : flex::Direction::Inherit;
  // A measure function of this very tree asking for its layout again.
  if (FlexPanel_RefuseWhileHeld(node, "flexpanel_calculate_layout")) return;
  // Script measure functions answer again in every layout unless told not to.
  if (!(argc > 4 && !QkGetBool(args, 4))) MarkMeasuredDirty(node);
  FlexPanel_CalculateLayout(node, width, height, dir);
}

BUILTIN(F_FlexPanelNodeLayoutGetPosition) {
  if (!Builtin_HasArguments(argc, 1, "flexpanel_node_layout_get_position")) return;
  flex::Node* node = NodeArg(args, 0);
  if (!node) return;
  // A UI layer's tree never laid out yet is laid out as the frame would (not
  // from a measure function while its first layout runs: it reads as it stands).
  if (std::isnan(node->GetLayout().width) && !FlexPanel_HeldBecause(node)) {
    // The search climbs from the node because script may ask about a node deep in the tree while
    // the layer owns one of its ancestors. It stops at the first layer found.
    for (const flex::Node* n = node; n; n = n->Parent()) {
      auto* owner = kw::uilayer::UILayerContainer::OwnerOf(n);
      if (owner && owner->is_layer()) {
        // The cast down to UILayer relies on the is_layer() test just made.
        kw::uilayer::UILayer_LayoutNow(static_cast<kw::uilayer::UILayer*>(owner));
        break;
      }
    }
  }
  // Positions are relative to the parent unless script passes false.
  const bool relative = !Present(argc, args, 1) || QkGetBool(args, 1);
  float dx = 0, dy = 0;
  if (!relative) {
    // Layout offsets count from the parent, so an absolute position adds up the ancestors: a node
    // at left 5 in a parent at 10 under a root at 20 reports 35. The node's own offset is added
    // further down.
    for (const flex::Node* p = node->Parent(); p; p = p->Parent()) {
      dx += p->GetLayout().left;
      dy += p->GetLayout().top;
    }
  }
  const flex::Layout& l = node->GetLayout();
  QkObjectBase* s = Struct_New();
  if (!s) return;
  s->AddRealMember("left", l.left + dx, 0);
  s->AddRealMember("top", l.top + dy, 0);
  s->AddRealMember("width", l.width, 0);
  s->AddRealMember("height", l.height, 0);
  s->AddRealMember("bottom", l.bottom + dy, 0);
  s->AddRealMember("right", l.right + dx, 0);
  s->AddBoolMember("hadOverflow", l.hadOverflow, 0);
  s->AddIntMember("direction", int32_t(l.direction), 0);
  s->AddRealMember("paddingLeft", l.padding[flex::EdgeLeft], 0);
  s->AddRealMember("paddingRight", l.padding[flex::EdgeRight], 0);
  s->AddRealMember("paddingTop", l.padding[flex::EdgeTop], 0);
  s->AddRealMember("paddingBottom", l.padding[flex::EdgeBottom], 0);
  s->AddRealMember("marginLeft", l.margin[flex::EdgeLeft], 0);
  s->AddRealMember("marginRight", l.margin[flex::EdgeRight], 0);
  s->AddRealMember("marginTop", l.margin[flex::EdgeTop], 0);
  s->AddRealMember("marginBottom", l.margin[flex::EdgeBottom], 0);
  Result_SetObject(result, s);
}

BUILTIN(F_FlexPanelSetRoundingScale) {
  const float scale = QkGetFloat(args, 0);
  // Written as a negated comparison so that NaN, which fails the comparison, is refused as well.
  // Zero passes, and RoundToGrid in the layout leaves lengths unrounded for it.
  if (!(scale >= 0) || std::isinf(scale)) {
    Code_Error("rounding scale factor must be a finite non-negative number");
    return;
  }
  FlexPanel_SetRoundingScale(scale);
}

BUILTIN(F_FlexPanelGetRoundingScale) { Result_SetReal(result, FlexPanel_GetRoundingScale()); }

// The rows marked -1 belong to functions that test argc themselves before they read an argument. A
// function that reads args without such a test depends on the count given in its row.
const BuiltinRow kRows[] = {
    {"flexpanel_create_node", F_FlexPanelCreateNode, -1},
    {"flexpanel_delete_node", F_FlexPanelDeleteNode, -1},
    {"flexpanel_node_insert_child", F_FlexPanelNodeInsertChild, 3},
    {"flexpanel_node_remove_child", F_FlexPanelNodeRemoveChild, 2},
    {"flexpanel_node_remove_all_children", F_FlexPanelNodeRemoveAllChildren, 1},
    {"flexpanel_node_get_num_children", F_FlexPanelNodeGetNumChildren, 1},
    {"flexpanel_node_get_child", F_FlexPanelNodeGetChild, 2},
    {"flexpanel_node_get_child_hash", F_FlexPanelNodeGetChildHash, 2},
    {"flexpanel_node_get_struct", F_FlexPanelNodeGetStruct, 1},
    {"flexpanel_node_get_parent", F_FlexPanelNodeGetParent, 1},
    {"flexpanel_node_get_name", F_FlexPanelNodeGetName, 1},
    {"flexpanel_node_set_name", F_FlexPanelNodeSetName, 2},
    {"flexpanel_node_get_data", F_FlexPanelNodeGetData, 1},
    {"flexpanel_node_set_data", F_FlexPanelNodeSetData, 2},
    {"flexpanel_node_get_measure_function", F_FlexPanelNodeGetMeasureFunction, 1},
    {"flexpanel_node_set_measure_function", F_FlexPanelNodeSetMeasureFunction, 2},
    {"flexpanel_calculate_layout", F_FlexPanelCalculateLayout, 4},
    {"flexpanel_node_layout_get_position", F_FlexPanelNodeLayoutGetPosition, -1},
    {"flexpanel_set_rounding_scale", F_FlexPanelSetRoundingScale, 1},
    {"flexpanel_get_rounding_scale", F_FlexPanelGetRoundingScale, 0},
};

}  // namespace

// On null an error has already been raised, so callers just return and add no message of their
// own.
flex::Node* FlexPanel_NodeArg(const RValue* args, int index) {
  const int32_t id = QkGetRef(args, index, kFlexPanelRefTag, FlexPanel_NextId(), FlexPanel_Table(), false, false);
  flex::Node* node = FlexPanel_NodeById(id);
  // Reached only when the reference error was swallowed.
  if (!node) Code_Error("invalid flexpanel node at argument %d", index);
  return node;
}

// kRows is a constant at namespace scope, so it lives as long as the program does, whether the
// group copies the rows or points at them.
BuiltinGroup FlexPanel_NodeBuiltins() { return BuiltinGroup_Of(kRows); }
