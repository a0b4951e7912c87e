/*
 * Passes table calls on to ImGui while collecting each cell's text and colour in s_drawing, which
 * EndTable moves to s_last.
 */
#include "runtime/debug/overlay/table/overlay_table.h"

#include <cstdarg>
#include <cstdio>

namespace OverlayTable {
namespace {

TableSummary s_drawing;
TableSummary s_last;

}  // namespace

bool BeginTable(const char* id, int32_t columns, ImGuiTableFlags flags, const ImVec2& outerSize,
                float innerWidth) {
  if (!ImGui::BeginTable(id, columns, flags, outerSize, innerWidth)) return false;
  s_drawing.id = id;
  s_drawing.rows.clear();
  return true;
}

void NextRow() {
  ImGui::TableNextRow();
  s_drawing.rows.emplace_back();
}

void TextCell(const ImVec4& colour, const char* format, ...) {
  ImGui::TableNextColumn();
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Printed through "%s" because the finished text may itself contain percent signs.
  ImGui::TextColored(colour, "%s", text);
  // Cells drawn before the first NextRow are not recorded, and text is cut at 255 characters.
  if (!s_drawing.rows.empty()) s_drawing.rows.back().push_back(Cell{text, ImGui::ColorConvertFloat4ToU32(colour)});
}

void EndTable() {
  ImGui::EndTable();
  s_last = std::move(s_drawing);
  s_drawing = TableSummary{};
}

const TableSummary& LastTable() { return s_last; }

}  // namespace OverlayTable
