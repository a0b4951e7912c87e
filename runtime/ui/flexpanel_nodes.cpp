#include "runtime/ui/flexpanel_nodes.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
  if (context) {
    if (context->data) GCRootContainer_Remove(context->data);
    FlexPanel_SetMeasureFunctionValue(node, nullptr);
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
