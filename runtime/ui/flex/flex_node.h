// Flex layout: one node of a layout tree. A node owns no children: the caller
// creates and frees nodes; a freed node leaves its parent and orphans its children.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/ui/flex/flex_types.h"

namespace flex {

class Node;
using MeasureFunc = Size (*)(Node* node, float width, MeasureMode widthMode, float height, MeasureMode heightMode);

// The box a pass computed: position relative to the parent's border box, size
// of the border box, both on the pixel grid after rounding.
// Width and height stay undefined until the node's first pass.
struct Layout {
  float left = 0.0f, top = 0.0f, width = kUndefined, height = kUndefined;
  // How far the right and bottom edges stand from the parent's (the root's:
  // from those of the room it was laid out in).
  float right = 0.0f, bottom = 0.0f;
  Direction direction = Direction::LTR;
  float margin[4] = {0, 0, 0, 0};   // indexed by Edge
  float padding[4] = {0, 0, 0, 0};  // indexed by Edge
  bool hadOverflow = false;         // the children needed more room than the box had
};

// One remembered answer of a node for a given set of constraints.
struct CacheEntry {
  float availWidth, availHeight, ownerWidth, ownerHeight;
  MeasureMode widthMode, heightMode;
  Size result;
};

class Node {
 public:
  Node() = default;
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Tree. Insert clamps the index to the child count; a node that already has a
  // parent is taken out of it first.
  void InsertChild(Node* child, size_t index);
  void RemoveChild(Node* child);
  void RemoveAllChildren();
  size_t ChildCount() const { return children_.size(); }
  Node* Child(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  Node* Parent() const { return parent_; }

  // Style: change it through Mutable(), which marks the node dirty.
  const Style& GetStyle() const { return style_; }
  Style& Mutable() { MarkDirty(); return style_; }

  void SetMeasureFunc(MeasureFunc f) { measure_ = f; MarkDirty(); }
  MeasureFunc GetMeasureFunc() const { return measure_; }
  void SetContext(void* context) { context_ = context; }
  void* GetContext() const { return context_; }

  // Dirt travels up: every ancestor's remembered answers depend on this node.
  void MarkDirty();
  bool IsDirty() const { return dirty_; }

  const Layout& GetLayout() const { return layout_; }

 private:
  friend class LayoutPass;

  Style style_;
  std::vector<Node*> children_;
  Node* parent_ = nullptr;
  MeasureFunc measure_ = nullptr;
  void* context_ = nullptr;
  bool dirty_ = true;

  // Working state of the layout pass (unrounded, relative to the parent).
  float left_ = 0.0f, top_ = 0.0f, width_ = 0.0f, height_ = 0.0f;
  Direction resolvedDirection_ = Direction::LTR;
  float margin_[4] = {0, 0, 0, 0};
  float padding_[4] = {0, 0, 0, 0};
  bool overflow_ = false;
  Layout layout_;
  std::vector<CacheEntry> measureCache_;
  bool hasLayoutEntry_ = false;
  CacheEntry layoutEntry_{};
};

// Lays out the tree under root for the given available size (undefined: as
// large as its content) and rounds the boxes to the grid of 1/pointScale (0: no
// rounding).
void CalculateLayout(Node* root, float width, float height, Direction direction, float pointScale = 1.0f);

}  // namespace flex
