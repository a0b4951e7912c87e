// Small trees for the flex layout tests: a node is a list of style changes and
// its children; boxes are compared in pre-order.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "runtime/ui/flex/flex_node.h"

namespace flextest {

using Mod = std::function<void(flex::Style&)>;

// Describes one node by value, so a Spec can be copied and used in several places of a tree. The
// changes in mods run in order, and a later one wins where two write the same field.
struct Spec {
  std::vector<Mod> mods;
  std::vector<Spec> children;
};

struct Box {
  float left, top, width, height;
  bool operator==(const Box&) const = default;
};

// The helpers from here on return a function that holds its argument by value, because it runs
// later, when the tree is built. Index 0 of a dimension pair is the width, 1 the height.
inline Mod W(float v) { return [v](flex::Style& s) { s.dimension[0] = flex::Value::Point(v); }; }
inline Mod H(float v) { return [v](flex::Style& s) { s.dimension[1] = flex::Value::Point(v); }; }
inline Mod WPct(float v) { return [v](flex::Style& s) { s.dimension[0] = flex::Value::Percent(v); }; }
inline Mod HPct(float v) { return [v](flex::Style& s) { s.dimension[1] = flex::Value::Percent(v); }; }
inline Mod MinW(float v) { return [v](flex::Style& s) { s.minDimension[0] = flex::Value::Point(v); }; }
inline Mod MinH(float v) { return [v](flex::Style& s) { s.minDimension[1] = flex::Value::Point(v); }; }
inline Mod MaxW(float v) { return [v](flex::Style& s) { s.maxDimension[0] = flex::Value::Point(v); }; }
inline Mod MaxH(float v) { return [v](flex::Style& s) { s.maxDimension[1] = flex::Value::Point(v); }; }
inline Mod Dir(flex::FlexDirection d) { return [d](flex::Style& s) { s.flexDirection = d; }; }
inline Mod Row() { return Dir(flex::FlexDirection::Row); }
inline Mod Rtl() { return [](flex::Style& s) { s.direction = flex::Direction::RTL; }; }
inline Mod WrapMode(flex::Wrap w) { return [w](flex::Style& s) { s.flexWrap = w; }; }
inline Mod Grow(float v) { return [v](flex::Style& s) { s.flexGrow = v; }; }
inline Mod Shrink(float v) { return [v](flex::Style& s) { s.flexShrink = v; }; }
inline Mod Flex(float v) { return [v](flex::Style& s) { s.flex = v; }; }
inline Mod Ratio(float v) { return [v](flex::Style& s) { s.aspectRatio = v; }; }
inline Mod Basis(float v) { return [v](flex::Style& s) { s.flexBasis = flex::Value::Point(v); }; }
inline Mod BasisPct(float v) { return [v](flex::Style& s) { s.flexBasis = flex::Value::Percent(v); }; }
inline Mod JustifyAs(flex::Justify j) { return [j](flex::Style& s) { s.justifyContent = j; }; }
inline Mod Items(flex::Align a) { return [a](flex::Style& s) { s.alignItems = a; }; }
inline Mod Self(flex::Align a) { return [a](flex::Style& s) { s.alignSelf = a; }; }
inline Mod Content(flex::Align a) { return [a](flex::Style& s) { s.alignContent = a; }; }
// Column comes first: in a row container Gap(10, 5) puts 10 between neighbours and 5 between
// wrapped lines.
inline Mod Gap(float column, float row) {
  return [column, row](flex::Style& s) {
    s.gap[int(flex::Gutter::Column)] = column;
    s.gap[int(flex::Gutter::Row)] = row;
  };
}
// Fills every edge slot, so a PadEdge listed after it still has an effect and one listed before it
// is lost.
inline Mod Pad(flex::Value v) { return [v](flex::Style& s) { for (auto& p : s.padding) p = v; }; }
inline Mod Margin(flex::Edge e, flex::Value v) { return [e, v](flex::Style& s) { s.margin[e] = v; }; }
inline Mod Inset(flex::Edge e, flex::Value v) { return [e, v](flex::Style& s) { s.position[e] = v; }; }
inline Mod PadEdge(flex::Edge e, flex::Value v) { return [e, v](flex::Style& s) { s.padding[e] = v; }; }
inline Mod Border(flex::Edge e, float v) { return [e, v](flex::Style& s) { s.border[e] = v; }; }
inline Mod Hidden() { return [](flex::Style& s) { s.display = flex::Display::None; }; }
inline Mod Absolute() { return [](flex::Style& s) { s.positionType = flex::PositionType::Absolute; }; }

// Owns the nodes of one built tree.
struct Tree {
  // Holding the nodes by pointer keeps their addresses fixed when the vector grows; root and the
  // links between nodes depend on that.
  std::vector<std::unique_ptr<flex::Node>> nodes;
  flex::Node* root = nullptr;
};

inline flex::Node* BuildInto(Tree& t, const Spec& spec) {
  t.nodes.push_back(std::make_unique<flex::Node>());
  // Taken before the recursion, because building the children appends to t.nodes and back() is
  // then another node.
  flex::Node* n = t.nodes.back().get();
  for (const Mod& m : spec.mods) m(n->Mutable());
  // Using the child count as the index appends, so children keep the order of the Spec.
  for (const Spec& c : spec.children) n->InsertChild(BuildInto(t, c), n->ChildCount());
  return n;
}

// The root points into t.nodes, so it is good for as long as t lives.
inline void Build(Tree& t, const Spec& spec) { t.root = BuildInto(t, spec); }

// Copies positions as stored, relative to the parent, and visits a node before its children, so
// the list lines up with a Spec read from top to bottom.
inline void Collect(const flex::Node* n, std::vector<Box>& out) {
  const flex::Layout& l = n->GetLayout();
  out.push_back({l.left, l.top, l.width, l.height});
  for (size_t i = 0; i < n->ChildCount(); ++i) Collect(n->Child(i), out);
}

inline std::vector<Box> Boxes(const flex::Node* root) {
  std::vector<Box> out;
  Collect(root, out);
  return out;
}

}  // namespace flextest
