#include "runtime/ui/flexpanel_nodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/script/variable_ids.h"
#include "runtime/ui/layer/uilayer_container.h"

namespace {

struct NodeTable {
  std::vector<flex::Node*> slots;
  int32_t capacity = 0;
};

NodeTable& Table() {
  static NodeTable table;
  return table;
}

float g_roundingScale = 1.0f;

}  // namespace

flex::Node* FlexPanel_CreateNode(void* owner) {
  NodeTable& t = Table();
  auto* node = new flex::Node();
  const int32_t id = int32_t(t.slots.size());
  if (id >= t.capacity) {
    t.capacity = std::max(10, t.capacity * 3 / 2);
    t.slots.reserve(size_t(t.capacity));
  }
  t.slots.push_back(node);
  auto* context = new FlexPanelNodeContext();
  context->id = id;
  context->owner = owner;
  node->SetContext(context);
  return node;
}

void FlexPanel_DeleteNode(flex::Node* node, bool recursive) {
  if (!node) return;
  if (recursive) {
    // Freeing a child detaches it, so child 0 is always the next one.
    for (size_t n = node->ChildCount(); n > 0; --n) FlexPanel_DeleteNode(node->Child(0), true);
  }
  auto* context = static_cast<FlexPanelNodeContext*>(node->GetContext());
  // A UI-layer panel lives as long as its node: it goes with it.
  if (context && context->owner) {
    auto* owner = static_cast<kw::uilayer::UILayerContainer*>(context->owner);
    context->owner = nullptr;
    owner->node = nullptr;
    delete owner;
  }
  if (context && context->id >= 0 && size_t(context->id) < Table().slots.size()) Table().slots[size_t(context->id)] = nullptr;
  delete node;
  delete context;
}

FlexPanelNodeContext* FlexPanel_Context(const flex::Node* node) {
  return node ? static_cast<FlexPanelNodeContext*>(node->GetContext()) : nullptr;
}

int32_t FlexPanel_GetNodeId(const flex::Node* node) {
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  return c ? c->id : -1;
}

void* FlexPanel_GetOwner(const flex::Node* node) {
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  return c ? c->owner : nullptr;
}

void FlexPanel_SetNodeName(flex::Node* node, const char* name) {
  FlexPanelNodeContext* c = FlexPanel_Context(node);
  if (!c) return;
  c->named = name != nullptr;
  c->name = name ? name : "";
  c->nameHash = name ? Variable_GetOrAddId(name) : 0;
}

int32_t FlexPanel_NextId() { return int32_t(Table().slots.size()); }
int32_t FlexPanel_Capacity() { return Table().capacity; }
void** FlexPanel_Table() { return reinterpret_cast<void**>(Table().slots.data()); }

flex::Node* FlexPanel_NodeById(int32_t id) {
  const NodeTable& t = Table();
  return id >= 0 && size_t(id) < t.slots.size() ? t.slots[size_t(id)] : nullptr;
}

flex::Node* FlexPanel_FindByName(flex::Node* node, const char* name, int32_t hash) {
  if (!node) return nullptr;
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  if (c && c->named && (name ? c->name == name : c->nameHash == hash)) return node;
  for (size_t i = 0; i < node->ChildCount(); ++i)
    if (flex::Node* found = FlexPanel_FindByName(node->Child(i), name, hash)) return found;
  return nullptr;
}

void FlexPanel_SetRoundingScale(float scale) { g_roundingScale = scale; }
float FlexPanel_GetRoundingScale() { return g_roundingScale; }

void FlexPanel_Shutdown() {
  NodeTable& t = Table();
  // Detach everything first so that no node's destructor reaches a freed one.
  for (flex::Node* n : t.slots)
    if (n) n->RemoveAllChildren();
  for (flex::Node* n : t.slots) {
    if (!n) continue;
    delete static_cast<FlexPanelNodeContext*>(n->GetContext());
    delete n;
  }
  t.slots.clear();
  t.slots.shrink_to_fit();
  t.capacity = 0;
  g_roundingScale = 1.0f;
}
