// Widgets the overlay needs that Dear ImGui 1.86 does not have.
#pragma once

#include <imgui.h>

namespace OverlayWidgets {

// A horizontal separator with a text in it; align 0 puts the text at the left
// end, 0.5 in the middle, 1 at the right end (the rule runs on either side).
void SeparatorText(const char* text, float align);

}  // namespace OverlayWidgets
