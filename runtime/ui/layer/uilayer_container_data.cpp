// UI-layer containers and flexpanel data: panels over script nodes with
// elements from "layerElements", and the container's elements written back out.
#include "runtime/builtins/builtin_support.h"
#include "runtime/script/code_error.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/value/array_ref.h"

namespace kw::uilayer {

UILayerContainer::UILayerContainer(flex::Node* existing) : node(existing) {
  if (FlexPanelNodeContext* c = FlexPanel_Context(node)) c->owner = this;
}

UILayerFlexPanel* UILayerFlexPanel::Wrap(flex::Node* node, const RValue* elements, bool clip) {
  auto* panel = new UILayerFlexPanel(node);  // owned by the node from here on
  panel->clipContent = clip;
  if (!elements || RValue_Kind(elements) != VALUE_ARRAY || !elements->arr) return panel;
  const ArrayRef* a = elements->arr;
  for (int32_t i = 0; i < ArrayRef_Length(a); ++i) {
    const RValue& entry = a->items[i];
    // Every entry must be a struct; anything else is refused like an unknown type.
    QkObjectBase* s = RValue_Kind(&entry) == VALUE_OBJECT ? entry.obj : nullptr;
    std::unique_ptr<UILayerElement> element;
    try {
      Element_FromStruct(s, &element);
    } catch (...) {
      if (element) panel->elements.push_back(std::move(element));
      throw;
    }
    if (element) panel->elements.push_back(std::move(element));
  }
  return panel;
}

void UILayerContainer::elements_to_array(RValue* out) const {
  ArrayRef* a = Array_NewValue(out, int32_t(elements.size()));
  if (!a) return;
  for (size_t i = 0; i < elements.size(); ++i) {
    RValue v;
    RValue_SetUndefined(&v);
    if (QkObjectBase* s = elements[i]->to_struct()) Result_SetObject(v, s);
    ArrayRef_StoreCopy(a, int32_t(i), &v);
  }
}

}  // namespace kw::uilayer
