/*
 * Ties the UI layers of the registry to layers of the running room: it makes their room layers,
 * lays the trees out in the GUI or view area, and finds a UI layer by name or by room layer. The
 * run loop enters through the function table that UILayer_InstallHooks fills. Room layers are made
 * once, until UILayer_DestroyAll clears the flag. Each is remembered by pointer and id, and
 * live_room_layer checks both against the current room. A subtree inserted later goes through
 * UILayer_AdoptChild, which catches it up with the steps its tree has already been through.
 */
#include "runtime/ui/layer/uilayer_room.h"

#include <algorithm>
#include <cstring>

#include "runtime/gfx/camera.h"
#include "runtime/gfx/surface.h"
#include "runtime/platform/console.h"
#include "runtime/run/gui_space.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/ui_layer_hooks.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/value/instance_lists.h"

namespace kw::uilayer {

namespace {

Rect GuiArea() {
  float a[4];
  GUI_GetDisplayArea(nullptr, nullptr, a);
  return {a[0], a[1], a[2], a[3]};
}

void LayoutHook(const float area[4], int32_t kind) { UILayer_LayoutAll({area[0], area[1], area[2], area[3]}, kind); }
void DestroyHook() { UILayer_DestroyAll(); }

// Hands out a pointer into the UI layer itself, so it is good only while that layer stays
// registered. A value written through it shows at the next layout pass, which adds the offsets to
// the area. Any axis but 0 means y.
float* OffsetHook(const CLayer* roomLayer, int axis) {
  UILayer* layer = UILayer_FindForLayer(roomLayer);
  if (!layer) return nullptr;
  return axis == 0 ? &layer->offsetX : &layer->offsetY;
}

// apply_layout skips a hidden layer once it has been laid out, so the layout may be stale when the
// layer is shown again; this brings it up to date.
void ShownHook(CLayer* roomLayer) {
  UILayer* layer = UILayer_FindByName(roomLayer->name);
  if (!layer) return;
  if (roomLayer->type == LAYER_TYPE_GUI)
    layer->apply_layout(GuiArea(), LAYER_TYPE_GUI);
  else
    layer->apply_layout(UILayer_GetViewArea(), LAYER_TYPE_VIEW);
}

int32_t RootNodeHook(const char* name) {
  UILayer* layer = UILayer_FindByName(name);
  return layer ? FlexPanel_GetNodeId(layer->node) : -1;
}

}  // namespace

int32_t RoomLayerClass(int32_t uiType) {
  switch (uiType) {
    case 0: return -1;
    case 1: return LAYER_TYPE_GUI;
    case 2: return LAYER_TYPE_VIEW;
    default: return LAYER_TYPE_ROOM;
  }
}

void UILayer::create_layer(int32_t depth) {
  const int32_t cls = RoomLayerClass(uiType);
  if (cls < 0) {
    g_Console->Output("UI layer '%s' has no UI type; it gets no room layer\n", name.c_str());
    return;
  }
  if (!g_RunRoom) return;
  roomLayer = g_RunRoom->CreateLayer(depth, name.c_str(), cls);
  if (!roomLayer) return;
  roomLayerId = roomLayer->id;
  roomLayer->visible = visible ? 1 : 0;
  create_elements(roomLayer, false);
}

void UILayer::destroy_layer() {
  // A live layer implies that g_RunRoom is set. One that is already gone is not deleted again; its
  // pointer and id are just cleared.
  if (live_room_layer()) g_RunRoom->DeleteLayer(roomLayerId);
  roomLayer = nullptr;
  roomLayerId = -1;
}

CLayer* UILayer::live_room_layer() const {
  if (!roomLayer || !g_RunRoom) return nullptr;
  // Compared by id first: the record of a layer gone with its room may serve
  // another layer by now.
  return g_RunRoom->GetLayerFromID(roomLayerId) == roomLayer ? roomLayer : nullptr;
}

void UILayer_CreateRoomLayers() {
  if (UILayer_RoomLayersMade()) return;
  const Rect gui = GuiArea();
  const Rect view = UILayer_GetViewArea();
  int32_t depth = 1;
  for (auto& layer : UILayer_Registry()) {
    // Depth goes up even for a layer that gets no room layer: UI types 1, 0, 2 leave room layers
    // at depths 1 and 3.
    layer->create_layer(depth++);
    if (layer->uiType == 2) layer->apply_layout(view, LAYER_TYPE_VIEW);
    if (layer->uiType == 1) layer->apply_layout(gui, LAYER_TYPE_GUI);
  }
  UILayer_RoomLayersMade() = true;
}

void UILayer_LayoutAll(const Rect& area, int32_t displayKind) {
  for (auto& layer : UILayer_Registry()) layer->apply_layout(area, displayKind);
}

UILayer* UILayer_FindByName(const char* name) {
  if (!name) return nullptr;
  for (auto& layer : UILayer_Registry())
    if (layer->name == name) return layer.get();
  return nullptr;
}

UILayer* UILayer_FindForLayer(const CLayer* roomLayer) {
  if (!roomLayer) return nullptr;
  for (auto& layer : UILayer_Registry())
    if (layer->live_room_layer() == roomLayer) return layer.get();
  return nullptr;
}

// Repeats the last pass that got beyond apply_layout's early returns, since only such a pass
// stores its area and kind.
void UILayer_Relayout(UILayer* layer) {
  if (layer) layer->apply_layout(layer->lastArea, layer->lastDisplayKind);
}

Rect UILayer_GetViewArea() {
  const CRoom* room = g_RunRoom;
  if (!room) return {};
  if (room->viewsEnabled) {
    for (const CView* v : room->views) {
      // Later views are not looked at once a visible one is found.
      if (!v || !v->visible) continue;
      float w = float(v->wport), h = float(v->hport);
      if (v->surfaceId != -1 && GR_Surface_Exists(v->surfaceId)) {
        w = float(GR_Surface_GetWidth(v->surfaceId));
        h = float(GR_Surface_GetHeight(v->surfaceId));
      }
      // The camera has the last word: a 640x360 port with a 320x180 surface and a 200x100 camera
      // view gives {0, 0, 200, 100}.
      if (const CCamera* camera = g_CameraManager ? g_CameraManager->GetCamera(v->cameraId) : nullptr) {
        w = camera->GetViewWidth();
        h = camera->GetViewHeight();
      }
      return {0, 0, w, h};
    }
  }
  return {0, 0, float(room->width), float(room->height)};
}

namespace {

// Highest creation order in the subtree, node included; 0 when nothing in it has a higher one.
int32_t MaxOrderBelow(const flex::Node* node) {
  int32_t best = 0;
  if (const UILayerContainer* c = UILayerContainer::OwnerOf(node)) best = c->get_max_element_order();
  for (size_t i = 0; i < node->ChildCount(); ++i) best = std::max(best, MaxOrderBelow(node->Child(i)));
  return best;
}

void EnsureOwners(flex::Node* node) {
  if (!UILayerContainer::OwnerOf(node)) UILayerFlexPanel::Wrap(node, nullptr, false);
  for (size_t i = 0; i < node->ChildCount(); ++i) EnsureOwners(node->Child(i));
}

}  // namespace

void UILayer_AdoptChild(flex::Node* parent, flex::Node* child) {
  if (UILayerContainer* owner = UILayerContainer::OwnerOf(child)) {
    for (const flex::Node* n = parent; n; n = n->Parent()) {
      const UILayerContainer* c = UILayerContainer::OwnerOf(n);
      const int32_t b = c ? c->get_max_element_order() : 0;
      // An order of 0 gives nothing to sit below, so the search goes on further up.
      if (b == 0) continue;
      // Shifts the whole subtree so that its highest order lands one below the ancestor's: with 50
      // above and 20 as the child's highest, the shift is 29 and 20 becomes 49.
      owner->offset_creation_order(b - 1 - MaxOrderBelow(child));
      break;
    }
  }
  UILayer* layer = nullptr;
  // No early exit here: the last match is the outermost layer, whose root the layout has to start
  // from.
  for (const flex::Node* n = parent; n; n = n->Parent()) {
    UILayerContainer* c = UILayerContainer::OwnerOf(n);
    if (c && c->is_layer()) layer = static_cast<UILayer*>(c);
  }
  if (!layer) return;
  // Must come before create_elements below, which is called on the child's owner without a null
  // check.
  EnsureOwners(child);
  // The parent has a child now, so this drops the measure function it had while childless, even if
  // the layout at the end returns early.
  if (UILayerContainer* p = UILayerContainer::OwnerOf(parent)) p->layout_prepare();
  UILayer* nearest = nullptr;
  // Starts at the child, which may itself be a layer. With nested layers the elements go to the
  // nearest one's room layer, while layout runs from the outermost.
  for (const flex::Node* n = child; n && !nearest; n = n->Parent()) {
    UILayerContainer* c = UILayerContainer::OwnerOf(n);
    if (c && c->is_layer()) nearest = static_cast<UILayer*>(c);
  }
  if (CLayer* target = nearest ? nearest->live_room_layer() : nullptr)
    UILayerContainer::OwnerOf(child)->create_elements(target, true);
  UILayer_LayoutNow(layer);
}

// Does nothing for UI types other than 1 and 2.
void UILayer_LayoutNow(UILayer* layer) {
  if (layer->uiType == 2) layer->apply_layout(UILayer_GetViewArea(), LAYER_TYPE_VIEW);
  if (layer->uiType == 1) layer->apply_layout(GuiArea(), LAYER_TYPE_GUI);
}

void UILayer_InstallHooks() {
  g_UILayerHooks.createRoomLayers = UILayer_CreateRoomLayers;
  g_UILayerHooks.destroyAll = DestroyHook;
  g_UILayerHooks.layoutAll = LayoutHook;
  g_UILayerHooks.reload = UILR_Reload;
  g_UILayerHooks.offset = OffsetHook;
  g_UILayerHooks.shown = ShownHook;
  g_UILayerHooks.rootNodeId = RootNodeHook;
  g_UILayerHooks.moveElement = UILayer_MoveElement;
  g_UILayerHooks.scaleElement = UILayer_ScaleElement;
}

void UILayer_RemoveHooks() { g_UILayerHooks = {}; }

}  // namespace kw::uilayer
