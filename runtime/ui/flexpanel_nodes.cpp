#include "runtime/ui/flexpanel_nodes.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/script/code_error.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/value/arguments.h"
#include "runtime/value/gc_containers.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"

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
  NodeTable& t = Table();
  // What goes, children before their parents, gathered before anything runs.
  std::vector<flex::Node*> doomed;
  if (recursive) {
    std::vector<std::pair<flex::Node*, size_t>> walk{{node, 0}};
    while (!walk.empty()) {
      flex::Node* at = walk.back().first;
      const size_t next = walk.back().second;
      if (next < at->ChildCount()) {
        walk.back().second = next + 1;
        walk.emplace_back(at->Child(next), 0);
      } else {
        doomed.push_back(at);
        walk.pop_back();
      }
    }
  } else {
    doomed.push_back(node);
  }
  // Out of every script's reach before a panel goes (its elements' objects may
  // run Destroy events): the ids name nothing, and the node leaves its tree
  // (without recursive its children become roots), so such an event can
  // neither delete one of them again nor walk them.
  for (flex::Node* n : doomed) {
    const FlexPanelNodeContext* c = FlexPanel_Context(n);
    if (c && c->id >= 0 && size_t(c->id) < t.slots.size()) t.slots[size_t(c->id)] = nullptr;
  }
  if (flex::Node* parent = node->Parent()) parent->RemoveChild(node);
  if (!recursive) node->RemoveAllChildren();
  // A UI-layer panel lives as long as its node: it goes with it. A UI layer
  // belongs to its registry and only forgets the node.
  for (flex::Node* n : doomed) {
    FlexPanelNodeContext* c = FlexPanel_Context(n);
    auto* owner = c ? static_cast<kw::uilayer::UILayerContainer*>(c->owner) : nullptr;
    if (!owner) continue;
    c->owner = nullptr;
    owner->node = nullptr;
    if (!owner->is_layer()) delete owner;
  }
  for (flex::Node* n : doomed) {
    auto* context = static_cast<FlexPanelNodeContext*>(n->GetContext());
    if (context) {
      if (context->data) GCRootContainer_Remove(context->data);
      FlexPanel_SetMeasureFunctionValue(n, nullptr);
    }
    delete n;  // its children are gone already, or roots
    delete context;
  }
}

namespace {

// The trees held now (the root and why), innermost last.
struct HeldTree {
  const flex::Node* root;
  const char* why;
};
std::vector<HeldTree>& HeldTrees() {
  static std::vector<HeldTree> held;
  return held;
}

const flex::Node* RootOf(const flex::Node* node) {
  while (node->Parent()) node = node->Parent();
  return node;
}

}  // namespace

FlexPanelTreeHold::FlexPanelTreeHold(const flex::Node* node, const char* why) {
  HeldTrees().push_back({node ? RootOf(node) : nullptr, why});
}
FlexPanelTreeHold::~FlexPanelTreeHold() { HeldTrees().pop_back(); }

const char* FlexPanel_HeldBecause(const flex::Node* node) {
  const auto& held = HeldTrees();
  if (!node || held.empty()) return nullptr;
  const flex::Node* root = RootOf(node);
  for (auto it = held.rbegin(); it != held.rend(); ++it)
    if (it->root == root) return it->why;
  return nullptr;
}

bool FlexPanel_CalculateLayout(flex::Node* node, float width, float height, flex::Direction direction) {
  if (!node || FlexPanel_HeldBecause(node)) return false;
  // Let go again also when a measure function raises.
  const FlexPanelTreeHold hold(node, "its layout is being calculated");
  flex::CalculateLayout(node, width, height, direction, g_roundingScale);
  return true;
}

bool FlexPanel_RefuseWhileHeld(const flex::Node* node, const char* builtin) {
  const char* why = FlexPanel_HeldBecause(node);
  if (!why) return false;
  Code_Error("%s() cannot change a flexpanel node while %s", builtin, why);
  return true;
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

QkObjectBase* FlexPanel_GetData(const flex::Node* node) {
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  return c ? c->data : nullptr;
}

void FlexPanel_SetData(flex::Node* node, QkObjectBase* data) {
  FlexPanelNodeContext* c = FlexPanel_Context(node);
  if (!c || c->data == data) return;
  if (c->data) GCRootContainer_Remove(c->data);
  c->data = data;
  if (data) GCRootContainer_Add(data);
}

namespace {
flex::Size ScriptMeasure(flex::Node* node, float w, flex::MeasureMode wm, float h, flex::MeasureMode hm) {
  return FlexPanel_CallMeasureFunction(node, w, wm, h, hm);
}
}  // namespace

void FlexPanel_SetMeasureFunctionValue(flex::Node* node, const RValue* fn) {
  FlexPanelNodeContext* c = FlexPanel_Context(node);
  if (!c) return;
  if (RValue_Kind(&c->measure) == VALUE_OBJECT && c->measure.obj) GCRootContainer_Remove(c->measure.obj);
  RValue_Free(&c->measure);
  RValue_SetUndefined(&c->measure);
  const bool set = fn && RValue_Kind(fn) != VALUE_UNDEFINED;
  if (set) {
    RValue_CopyNew(&c->measure, fn);
    if (RValue_Kind(&c->measure) == VALUE_OBJECT && c->measure.obj) GCRootContainer_Add(c->measure.obj);
  }
  // A UI-layer container sets its own callback before every pass.
  if (!c->owner) node->SetMeasureFunc(set ? ScriptMeasure : nullptr);
}

bool FlexPanel_HasMeasureFunction(const flex::Node* node) {
  const FlexPanelNodeContext* c = FlexPanel_Context(node);
  return c && RValue_Kind(&c->measure) != VALUE_UNDEFINED;
}

flex::Size FlexPanel_CallMeasureFunction(flex::Node* node, float width, flex::MeasureMode widthMode, float height,
                                         flex::MeasureMode heightMode) {
  flex::Size size{width, height};
  FlexPanelNodeContext* c = FlexPanel_Context(node);
  if (!c || !Method_IsMethod(&c->measure)) return size;
  RValue args[4], result;
  const double values[4] = {width, double(int32_t(widthMode)), height, double(int32_t(heightMode))};
  for (int i = 0; i < 4; ++i) RValue_SetReal(&args[i], values[i]);
  RValue_SetUndefined(&result);
  RValue callee;
  RValue_CopyNew(&callee, &c->measure);
  auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
  Method_Call(global, global, &result, &callee, 4, args);
  RValue_Free(&callee);
  if (RValue_Kind(&result) == VALUE_OBJECT && result.obj) {
    // Members of other kinds are converted as numbers (a string that is none raises).
    if (const RValue* w = result.obj->FindMember("width")) size.width = float(RValue_ToReal(w));
    if (const RValue* h = result.obj->FindMember("height")) size.height = float(RValue_ToReal(h));
  }
  RValue_Free(&result);
  return size;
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
  // An unnamed node has hash 0, so a search for hash 0 finds it.
  if (c && (name ? c->named && c->name == name : c->nameHash == hash)) return node;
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
    auto* context = static_cast<FlexPanelNodeContext*>(n->GetContext());
    // Panels go with their nodes; a UI layer belongs to its registry and only
    // forgets the node.
    if (auto* owner = context ? static_cast<kw::uilayer::UILayerContainer*>(context->owner) : nullptr) {
      owner->node = nullptr;
      if (!owner->is_layer()) delete owner;
    }
    if (context && context->data) GCRootContainer_Remove(context->data);
    if (context) FlexPanel_SetMeasureFunctionValue(n, nullptr);
    delete context;
    delete n;
  }
  t.slots.clear();
  t.slots.shrink_to_fit();
  t.capacity = 0;
  g_roundingScale = 1.0f;
}
