#include "runtime/ui/layer/uilayer_container.h"

#include <algorithm>

#include "runtime/platform/console.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilr_source.h"
#include "runtime/value/instance_lists.h"

namespace kw::uilayer {

namespace {

int32_t g_creationOrder = 10;

constexpr uint32_t kNodeHeader = 12;
constexpr uint32_t kLayerDataSize = 76, kPanelDataSize = 200;

ContainerFlexProperties ReadContainerBlock(const UilrSource& s, uint32_t at) {
  ContainerFlexProperties p;
  p.alignItems = s.I32(at);
  p.flexDirection = s.I32(at + 4);
  p.flexWrap = s.I32(at + 8);
  p.alignContent = s.I32(at + 12);
  p.rowGap = s.F32(at + 16);
  p.columnGap = s.F32(at + 20);
  StoredValue* pads[4] = {&p.paddingLeft, &p.paddingRight, &p.paddingTop, &p.paddingBottom};
  for (uint32_t i = 0; i < 4; ++i) *pads[i] = {s.F32(at + 24 + 8 * i), s.I32(at + 28 + 8 * i)};
  p.justifyContent = s.I32(at + 56);
  p.direction = s.I32(at + 60);
  return p;
}

StoredValue Pair(const UilrSource& s, uint32_t at) { return {s.F32(at), s.I32(at + 4)}; }

PanelStyle ReadPanelStyle(const UilrSource& s, uint32_t d) {
  PanelStyle st;
  StoredValue* first[10] = {&st.width, &st.height, &st.minWidth, &st.minHeight, &st.maxWidth,
                            &st.maxHeight, &st.left, &st.right, &st.top, &st.bottom};
  for (uint32_t i = 0; i < 10; ++i) *first[i] = Pair(s, d + 4 + 8 * i);
  st.positionType = s.I32(d + 88);
  st.alignSelf = s.I32(d + 92);
  StoredValue* margins[4] = {&st.marginLeft, &st.marginRight, &st.marginTop, &st.marginBottom};
  for (uint32_t i = 0; i < 4; ++i) *margins[i] = Pair(s, d + 96 + 8 * i);
  st.flexGrow = s.F32(d + 128);
  st.flexShrink = s.F32(d + 132);
  return st;
}

// The node header and its child offsets must lie in the block; the record must
// not have been reached before in this load.
bool CheckNode(UilrSource& s, uint32_t record, uint32_t* childCount) {
  if (!s.Has(record, kNodeHeader)) {
    g_Console->Output("UILR chunk: node record %u runs past the end of the game data\n", record);
    return false;
  }
  *childCount = s.U32(record + 8);
  if (!s.Has(record + kNodeHeader, size_t(*childCount) * 4)) {
    g_Console->Output("UILR chunk: node record %u lists %u children past the end of the game data\n", record,
                      *childCount);
    return false;
  }
  if (!s.Claim(record)) {
    g_Console->Output("UILR chunk: node record %u is reached twice; skipped\n", record);
    return false;
  }
  return true;
}

}  // namespace

int32_t& UILayer_CreationOrder() { return g_creationOrder; }

UILayerContainer* UILayerContainer::OwnerOf(const flex::Node* node) {
  return static_cast<UILayerContainer*>(FlexPanel_GetOwner(node));
}

UILayerContainer::UILayerContainer(UILayerContainer* parent) {
  node = FlexPanel_CreateNode(this);
  if (parent) parent->node->InsertChild(node, parent->node->ChildCount());
}

UILayerContainer::~UILayerContainer() {
  // An element's room object goes with it and may run a Destroy event: the
  // list is taken first, so that nothing meets a half-destroyed one.
  std::vector<std::unique_ptr<UILayerElement>> taken;
  taken.swap(elements);
  for (auto& e : taken) e.reset();
}

void UILayerContainer::BuildChildren(UilrBuild& b, uint32_t record, uint32_t childCount) {
  for (uint32_t i = 0; i < childCount; ++i) {
    const uint32_t child = b.src.U32(record + kNodeHeader + 4 * i);
    if (child == 0) continue;
    if (!b.src.Has(child, 4)) {
      g_Console->Output("UILR chunk: node record %u runs past the end of the game data\n", child);
      continue;
    }
    const uint32_t type = b.src.U32(child);
    switch (type) {
      case 1:
        UILayerFlexPanel::FromRecord(b, this, child);
        break;
      case 3:
      case 4:
      case 5:
      case 6: {
        if (!b.src.Claim(child)) {
          g_Console->Output("UILR chunk: node record %u is reached twice; skipped\n", child);
          break;
        }
        if (auto e = Element_FromRecord(b.src, child, type, g_creationOrder)) {
          elements.push_back(std::move(e));
          g_creationOrder += 10;
        }
        break;
      }
      default:
        g_Console->Output("Unexpected node type %d in UILR chunk\n", int32_t(type));
        break;
    }
  }
}

UILayerFlexPanel* UILayerFlexPanel::FromRecord(UilrBuild& b, UILayerContainer* parent, uint32_t record) {
  uint32_t childCount = 0;
  if (!CheckNode(b.src, record, &childCount)) return nullptr;
  const uint32_t data = b.src.U32(record + 4);
  if (!b.src.Has(data, kPanelDataSize) || data == 0) {
    g_Console->Output("UILR chunk: flex panel %u has no data block inside the game data; skipped\n", record);
    return nullptr;
  }
  const char* name = nullptr;
  if (const uint32_t nameOffset = b.src.U32(data); nameOffset != 0) {
    name = b.src.String(nameOffset);
    if (!name) {
      g_Console->Output("UILR chunk: flex panel %u names a string outside the game data; skipped\n", record);
      return nullptr;
    }
  }
  if (b.depth >= kMaxTreeDepth) {
    g_Console->Output("UILR chunk: flex panel %u nests deeper than %d levels; skipped\n", record, kMaxTreeDepth);
    return nullptr;
  }
  auto* panel = new UILayerFlexPanel(parent);
  ++b.depth;
  panel->BuildChildren(b, record, childCount);
  --b.depth;
  ReadContainerBlock(b.src, data + 136).apply_flex_properties_to_node(panel->node);
  if (name) FlexPanel_SetNodeName(panel->node, name);
  panel->style = ReadPanelStyle(b.src, data);
  panel->clipContent = b.src.I32(data + 84) != 0;
  panel->style.apply_to_node(panel->node);
  return panel;
}

std::unique_ptr<UILayer> UILayer::FromRecord(UilrBuild& b, uint32_t record) {
  uint32_t childCount = 0;
  if (!CheckNode(b.src, record, &childCount)) return nullptr;
  const uint32_t data = b.src.U32(record + 4);
  if (data == 0 || !b.src.Has(data, kLayerDataSize)) {
    g_Console->Output("UILR chunk: UI layer %u has no data block inside the game data; skipped\n", record);
    return nullptr;
  }
  const char* name = b.src.String(b.src.U32(data));
  if (!name) {
    g_Console->Output("UILR chunk: UI layer %u has no name; skipped\n", record);
    return nullptr;
  }
  std::unique_ptr<UILayer> layer(new UILayer());
  layer->BuildChildren(b, record, childCount);
  static_cast<ContainerFlexProperties&>(*layer) = ReadContainerBlock(b.src, data + 12);
  layer->apply_flex_properties_to_node(layer->node);
  layer->name = name;
  layer->uiType = b.src.I32(data + 4);
  layer->visible = b.src.I32(data + 8) != 0;
  FlexPanel_SetNodeName(layer->node, name);
  return layer;
}

UILayer::~UILayer() {
  // The layer takes its layout subtree with it: the panels below go with their
  // nodes, and no node record is left naming a container that no longer exists.
  if (node) {
    if (FlexPanelNodeContext* c = FlexPanel_Context(node)) c->owner = nullptr;
    FlexPanel_DeleteNode(node, true);
    node = nullptr;
  }
}

// ---- recursive operations ----

namespace {

bool LayerStands(CLayer* layer, int32_t layerId) {
  return !layer || (g_RunRoom && g_RunRoom->GetLayerFromID(layerId) == layer);
}

// The containers below the node with this id first, then its own elements.
// An instance element's Pre-Create and Create events may delete, move or add
// nodes and panels, this one included, or delete the room layer: the walk
// finds its place again by id after every element and stops where it is gone.
void CreateElementsAt(int32_t id, CLayer* layer, int32_t layerId, bool runEvents) {
  flex::Node* node = FlexPanel_NodeById(id);
  if (!node) return;
  std::vector<int32_t> children;
  for (size_t i = 0; i < node->ChildCount(); ++i) children.push_back(FlexPanel_GetNodeId(node->Child(i)));
  for (const int32_t child : children) {
    node = FlexPanel_NodeById(id);
    if (!node) return;
    const flex::Node* c = FlexPanel_NodeById(child);
    if (c && c->Parent() == node && UILayerContainer::OwnerOf(c)) CreateElementsAt(child, layer, layerId, runEvents);
  }
  for (size_t i = 0;; ++i) {
    node = FlexPanel_NodeById(id);
    UILayerContainer* owner = node ? UILayerContainer::OwnerOf(node) : nullptr;
    if (!owner || !LayerStands(layer, layerId)) return;
    if (i >= owner->elements.size()) break;
    owner->elements[i]->create_element(layer, runEvents);
  }
  if (node->GetStyle().display == flex::Display::None) UILayerContainer::OwnerOf(node)->set_visibility(false);
}

}  // namespace

void UILayerContainer::create_elements(CLayer* layer, bool runEvents) {
  // Walked by node id: this container may be gone before the walk is done.
  CreateElementsAt(FlexPanel_GetNodeId(node), layer, layer ? layer->id : -1, runEvents);
}

void UILayerContainer::set_visibility(bool visible) {
  if (node->GetStyle().display == flex::Display::None) visible = false;
  for (size_t i = 0; i < node->ChildCount(); ++i)
    if (UILayerContainer* c = OwnerOf(node->Child(i))) c->set_visibility(visible);
  if (!g_RunRoom) return;
  for (auto& e : elements)
    if (CLayerElementBase* le = g_RunRoom->GetElementFromID(e->elementId)) le->visible = visible ? 1 : 0;
}

void UILayerContainer::offset_creation_order(int32_t delta) {
  for (size_t i = 0; i < node->ChildCount(); ++i)
    if (UILayerContainer* c = OwnerOf(node->Child(i))) c->offset_creation_order(delta);
  for (auto& e : elements) e->order += delta;
}

int32_t UILayerContainer::get_max_element_order() const {
  int32_t best = 0;
  for (const auto& e : elements) best = std::max(best, e->order);
  return best;
}

}  // namespace kw::uilayer
