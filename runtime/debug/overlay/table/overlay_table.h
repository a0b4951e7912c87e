// The overlay's tables: ImGui's tables, with the text of each cell kept as it
// is drawn, so a test can read back the rows the last ended table showed (as
// OverlayPlot::LastPlot does for plots). Main thread, inside an ImGui frame.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OverlayTable {

// ImGui::BeginTable; true starts a new summary, and EndTable must follow.
bool BeginTable(const char* id, int32_t columns, ImGuiTableFlags flags, const ImVec2& outerSize,
                float innerWidth);
// ImGui::TableNextRow: a new row of the summary.
void NextRow();
// ImGui::TableNextColumn, then ImGui::TextColored in that cell.
void TextCell(const ImVec4& colour, const char* format, ...) IM_FMTARGS(2);
// ImGui::EndTable; the summary becomes the last table's.
void EndTable();

// What the last ended table showed: the cells of its rows after the headers,
// in drawing order.
struct Cell {
  std::string text;
  ImU32 colour;
};
struct TableSummary {
  std::string id;
  std::vector<std::vector<Cell>> rows;
};
const TableSummary& LastTable();

}  // namespace OverlayTable
