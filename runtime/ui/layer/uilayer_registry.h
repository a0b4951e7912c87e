// UI layers: the registry of the layers read from the game data, in chunk order.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "runtime/ui/layer/uilayer_container.h"

namespace kw::uilayer {

std::vector<std::unique_ptr<UILayer>>& UILayer_Registry();
// Whether the UI layers have their room layers (set at the first room start).
bool& UILayer_RoomLayersMade();
// Deletes their room layers, then destroys every UI layer (their trees and elements) and sets the creation-order
// counter back to 10.
void UILayer_DestroyAll();

}  // namespace kw::uilayer
