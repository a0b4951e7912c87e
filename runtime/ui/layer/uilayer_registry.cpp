/*
 * Keeps the UI layer list and the room-layer flag in function-local statics, built on first use,
 * and resets them together.
 */
#include "runtime/ui/layer/uilayer_registry.h"

namespace kw::uilayer {

std::vector<std::unique_ptr<UILayer>>& UILayer_Registry() {
  static std::vector<std::unique_ptr<UILayer>> layers;
  return layers;
}

bool& UILayer_RoomLayersMade() {
  static bool made = false;
  return made;
}

void UILayer_DestroyAll() {
  auto& layers = UILayer_Registry();
  // Each layer drops its room layer first, while its id is still held.
  for (auto& layer : layers) layer->destroy_layer();
  layers.clear();
  UILayer_CreationOrder() = 10;
  UILayer_RoomLayersMade() = false;
}

}  // namespace kw::uilayer
