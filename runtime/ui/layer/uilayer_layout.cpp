// UI layers: one layout pass (measure the childless containers by their
// elements, lay the tree out, then place every element in its container's box).
#include <algorithm>
#include <cfloat>

#include "runtime/io/gui_display.h"
#include "runtime/run/layer.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/uilayer_container.h"

namespace kw::uilayer {

void UILayerContainer::layout_prepare() {
  for (size_t i = 0; i < node->ChildCount(); ++i)
    if (UILayerContainer* c = OwnerOf(node->Child(i))) c->layout_prepare();
  // Childless containers are sized by their elements, measured again every pass.
  if (node->ChildCount() > 0) {
    node->SetMeasureFunc(nullptr);
  } else {
    node->SetMeasureFunc(&UILayerContainer::measure_elements);
    node->MarkDirty();
  }
}

flex::Size UILayerContainer::measure_elements(flex::Node* node, float width, flex::MeasureMode widthMode, float height,
                                              flex::MeasureMode heightMode) {
  if (FlexPanel_HasMeasureFunction(node)) {
    const flex::Size s = FlexPanel_CallMeasureFunction(node, width, widthMode, height, heightMode);
    width = s.width;
    height = s.height;
  }
  // Found after the script, which may have changed the panel's elements.
  UILayerContainer* owner = OwnerOf(node);
  const float availW = widthMode == flex::MeasureMode::Undefined ? FLT_MAX : width;
  const float availH = heightMode == flex::MeasureMode::Undefined ? FLT_MAX : height;
  float maxW = 0, maxH = 0;
  if (owner) {
    for (auto& e : owner->elements) {
      const flex::Size s = e->measure(node, availW, availH);
      if (s.width > maxW) maxW = s.width;
      if (s.height > maxH) maxH = s.height;
    }
  }
  auto fit = [](flex::MeasureMode mode, float given, float largest) {
    switch (mode) {
      case flex::MeasureMode::Exactly: return given;
      case flex::MeasureMode::AtMost: return std::min(given, largest);
      default: return largest;
    }
  };
  return {fit(widthMode, width, maxW), fit(heightMode, height, maxH)};
}

void UILayerContainer::position(const Rect& origin, const Rect& clip, bool clipOn) {
  const flex::Layout& l = node->GetLayout();
  const float w = flex::IsDefined(l.width) ? l.width : 0.0f;
  const float h = flex::IsDefined(l.height) ? l.height : 0.0f;
  const Rect box{origin.left + l.left, origin.top + l.top, origin.left + l.left + w - 1,
                 origin.top + l.top + h - 1};
  Rect inner = clip;
  if (clipContent) {
    inner = {std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
             std::min(box.bottom, clip.bottom)};
    clipOn = true;
  }
  for (size_t i = 0; i < node->ChildCount(); ++i)
    if (UILayerContainer* c = OwnerOf(node->Child(i))) c->position(box, inner, clipOn);
  for (auto& e : elements) e->position(box, inner, clipOn);
}

void UILayer::apply_layout(const Rect& area, int32_t displayKind) {
  if (!node) return;  // the node table was shut down under it
  // Asked again from a measure function of this pass: the pass goes on as it is.
  if (FlexPanel_HeldBecause(node)) return;
  const CLayer* room = live_room_layer();
  if (room && ((!room->visible && laidOut) || room->type != displayKind)) return;
  lastArea = area;
  lastDisplayKind = displayKind;
  layout_prepare();
  const int32_t dir = direction == 1 || direction == 2 ? direction : 0;
  FlexPanel_CalculateLayout(node, area.right - area.left, area.bottom - area.top, flex::Direction(dir));
  Rect placed = area;
  if (g_GuiSettings.xOffset != kGuiOffsetNotGiven) {
    placed.left += g_GuiSettings.xOffset;
    placed.right += g_GuiSettings.xOffset;
  }
  if (g_GuiSettings.yOffset != kGuiOffsetNotGiven) {
    placed.top += g_GuiSettings.yOffset;
    placed.bottom += g_GuiSettings.yOffset;
  }
  placed.left += offsetX;
  placed.right += offsetX;
  placed.top += offsetY;
  placed.bottom += offsetY;
  position(placed, placed, false);
  laidOut = true;
}

}  // namespace kw::uilayer
