#include "runtime/ui/layer/uilayer_registry.h"

namespace kw::uilayer {

std::vector<std::unique_ptr<UILayer>>& UILayer_Registry() {
  static std::vector<std::unique_ptr<UILayer>> layers;
  return layers;
}

void UILayer_DestroyAll() {
  UILayer_Registry().clear();
  UILayer_CreationOrder() = 10;
}

}  // namespace kw::uilayer
