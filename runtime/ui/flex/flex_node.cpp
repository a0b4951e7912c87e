/*
 * Keeps parent and child links matched on both sides and clears remembered layout answers upward
 * from a changed node.
 */
#include "runtime/ui/flex/flex_node.h"

#include <algorithm>

namespace flex {

Node::~Node() {
  if (parent_) parent_->RemoveChild(this);
  for (Node* child : children_) child->parent_ = nullptr;
}

void Node::InsertChild(Node* child, size_t index) {
  if (!child || child == this) return;
  if (child->parent_) child->parent_->RemoveChild(child);
  // Clamped after the removal above: moving the first of three children to index 3 gives 2.
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), child);
  child->parent_ = this;
  MarkDirty();
}

void Node::RemoveChild(Node* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parent_ = nullptr;
  child->MarkDirty();
  MarkDirty();
}

void Node::RemoveAllChildren() {
  if (children_.empty()) return;
  for (Node* child : children_) child->parent_ = nullptr;
  children_.clear();
  MarkDirty();
}

void Node::MarkDirty() {
  // Stops at an ancestor already dirty, relying on those above it being dirty too; the starting
  // node is cleared regardless.
  for (Node* n = this; n && !(n->dirty_ && n != this); n = n->parent_) {
    n->dirty_ = true;
    n->measureCache_.clear();
    n->hasLayoutEntry_ = false;
  }
}

}  // namespace flex
