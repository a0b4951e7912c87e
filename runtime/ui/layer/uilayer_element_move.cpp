// UI layers: the layer builtins' moves and scales of a room element that a UI
// element made. The UI element holds the object's settings (the layout writes
// them over the object at every pass), so the change goes to the UI element.
#include "runtime/run/layer.h"
#include "runtime/ui/layer/uilayer_room.h"
#include "runtime/value/instance.h"

namespace kw::uilayer {

namespace {

bool Holds(const UILayerContainer* c, const UILayerElement* wanted, int32_t id) {
  if (!c) return false;
  for (const auto& e : c->elements)
    if (e.get() == wanted && e->elementId == id) return true;
  if (!c->node) return false;  // the node table was shut down under it
  for (size_t i = 0; i < c->node->ChildCount(); ++i)
    if (Holds(UILayerContainer::OwnerOf(c->node->Child(i)), wanted, id)) return true;
  return false;
}

// The element's (x, y) slot in its UI element's settings.
float* OffsetSlot(UILayerElement* owner, int axis) {
  switch (owner->kind()) {
    case ElementKind::Instance: {
      auto& d = static_cast<UILayerInstance*>(owner)->data;
      return axis == 0 ? &d.offsetX : &d.offsetY;
    }
    case ElementKind::Text: {
      auto& d = static_cast<UILayerTextItem*>(owner)->data;
      return axis == 0 ? &d.offsetX : &d.offsetY;
    }
    default: {
      auto& d = static_cast<UILayerGraphic*>(owner)->data;
      return axis == 0 ? &d.offsetX : &d.offsetY;
    }
  }
}

float* ScaleSlot(UILayerElement* owner, int axis) {
  switch (owner->kind()) {
    case ElementKind::Instance: {
      auto& d = static_cast<UILayerInstance*>(owner)->data;
      return axis == 0 ? &d.scaleX : &d.scaleY;
    }
    case ElementKind::Text: {
      auto& d = static_cast<UILayerTextItem*>(owner)->data;
      return axis == 0 ? &d.scaleX : &d.scaleY;
    }
    default: {
      auto& d = static_cast<UILayerGraphic*>(owner)->data;
      return axis == 0 ? &d.scaleX : &d.scaleY;
    }
  }
}

// Where the layout last put the element.
float Placed(const CLayerElementBase* e, int axis) {
  switch (LayerElement_Kind(e->kind)) {
    case LAYER_ELEMENT_SPRITE: {
      auto* s = static_cast<const CLayerSpriteElement*>(e);
      return axis == 0 ? s->x : s->y;
    }
    case LAYER_ELEMENT_TEXT: {
      auto* t = static_cast<const CLayerTextElement*>(e);
      return axis == 0 ? t->x : t->y;
    }
    case LAYER_ELEMENT_SEQUENCE: {
      auto* q = static_cast<const CLayerSequenceElement*>(e);
      return axis == 0 ? q->x : q->y;
    }
    case LAYER_ELEMENT_INSTANCE: {
      const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
      return inst ? (axis == 0 ? inst->i_x : inst->i_y) : 0.0f;
    }
    default: return 0.0f;
  }
}

}  // namespace

UILayerElement* UILayer_ElementOwner(const CLayerElementBase* element, UILayer** layerOut) {
  if (!element || !element->owner || !element->layer || element->layer->type == LAYER_TYPE_ROOM) return nullptr;
  UILayer* layer = UILayer_FindForLayer(element->layer);
  // The pointer is trusted only while a UI element of that layer still names
  // this object: a stale one (its UI element gone) is never followed.
  auto* owner = static_cast<UILayerElement*>(element->owner);
  if (!layer || !Holds(layer, owner, element->id)) return nullptr;
  if (layerOut) *layerOut = layer;
  return owner;
}

bool UILayer_MoveElement(CLayerElementBase* element, int axis, float coordinate) {
  UILayer* layer = nullptr;
  UILayerElement* owner = UILayer_ElementOwner(element, &layer);
  if (!owner) return false;
  UILayer_Relayout(layer);
  *OffsetSlot(owner, axis) += coordinate - Placed(element, axis);
  return true;
}

bool UILayer_ScaleElement(CLayerElementBase* element, int axis, float scale) {
  UILayerElement* owner = UILayer_ElementOwner(element, nullptr);
  if (!owner) return false;
  *ScaleSlot(owner, axis) = scale;
  return true;
}

}  // namespace kw::uilayer
