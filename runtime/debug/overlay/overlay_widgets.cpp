/*
 * Draws a text with a rule on either side straight into the window's draw list, then reserves the
 * space.
 */
#include "runtime/debug/overlay/overlay_widgets.h"

namespace OverlayWidgets {

void SeparatorText(const char* text, float align) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 size = ImGui::CalcTextSize(text);
  const float width = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float padding = style.ItemSpacing.x;
  const float height = size.y + style.FramePadding.y * 2;
  // With 400 pixels available, a 100-pixel text and align 0.5, the text starts 150 pixels in. Text
  // wider than the space would start too far left, hence the clamp below.
  float textX = at.x + (width - size.x) * (align < 0 ? 0 : align > 1 ? 1 : align);
  if (textX < at.x) textX = at.x;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 rule = ImGui::GetColorU32(ImGuiCol_Separator);
  const float y = at.y + height / 2;
  if (textX - padding > at.x) draw->AddLine(ImVec2(at.x, y), ImVec2(textX - padding, y), rule, 3.0f);
  if (textX + size.x + padding < at.x + width)
    draw->AddLine(ImVec2(textX + size.x + padding, y), ImVec2(at.x + width, y), rule, 3.0f);
  draw->AddText(ImVec2(textX, at.y + style.FramePadding.y), ImGui::GetColorU32(ImGuiCol_Text), text);
  // Draw list calls do not move ImGui's cursor; this does.
  ImGui::Dummy(ImVec2(width, height));
}

}  // namespace OverlayWidgets
