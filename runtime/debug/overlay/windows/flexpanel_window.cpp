/*
 * Keeps a JSON text and a flex node tree side by side: the text is parsed into the tree on the
 * first draw and again after an edit, and the tree is laid out anew on each draw of the open
 * window. The result is measured first, to find a scale that fits the right column, and then drawn
 * recursively with that scale. Parsing and drawing share only the root node and the error pointer,
 * so a text that does not parse leaves the last tree on show beside its error. The text buffer and
 * the root belong to the window and go with it.
 */
#include "runtime/debug/overlay/windows/flexpanel_window.h"

#include <imgui.h>
#include <json-c/json.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/code_error.h"
#include "runtime/script/exception.h"
#include "runtime/ui/flex/flex_node.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/flexpanel_data.h"

const char* const kFlexPanelDefaultSource =
    "{\r\n"
    "  \"width\": 250,\r\n"
    "  \"height\": 475,\r\n"
    "  \"padding\": 10,\r\n"
    "  \"nodes\": [\r\n"
    "    {\r\n"
    "      \"flex\": 1,\r\n"
    "      \"rowGap\": 10,\r\n"
    "      \"nodes\": [\r\n"
    "        { \"height\": 60 },\r\n"
    "        { \"flex\": 1, \"marginInline\": 10 },\r\n"
    "        { \"flex\": 2, \"marginInline\": 10 },\r\n"
    "        {\r\n"
    "          \"position\": \"absolute\",\r\n"
    "          \"width\": \"100%\",\r\n"
    "          \"bottom\": 0,\r\n"
    "          \"height\": 64,\r\n"
    "          \"flexDirection\": \"row\",\r\n"
    "          \"alignItems\": \"center\",\r\n"
    "          \"justifyContent\": \"space-around\",\r\n"
    "          \"nodes\": [\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 },\r\n"
    "            { \"width\": 40, \"height\": 40 }\r\n"
    "          ]\r\n"
    "        }\r\n"
    "      ]\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}\r\n";

namespace {

// Fill colours in drawing order (0xAABBGGRR), again from the start after 14 nodes.
constexpr ImU32 kFills[14] = {0xff808080u, 0xff000080u, 0xff008000u, 0xff800000u, 0xff008080u,
                              0xff808000u, 0xff800080u, 0xffc0c0c0u, 0xff0000c0u, 0xff00c000u,
                              0xffc00000u, 0xff00c0c0u, 0xffc0c000u, 0xffc000c0u};

// The right and bottom edges of every node below `node` (offset: the sum of
// its ancestors' positions).
void Extent(const flex::Node* node, float offsetX, float offsetY, int32_t* width, int32_t* height) {
  // Only descendants are measured, not the node passed in. A child's position is relative to its
  // parent: with an offset of 10, a left of 20 and a width of 50, the right edge is 80, and the
  // child's own children are measured from 30.
  for (size_t i = 0; i < node->ChildCount(); ++i) {
    const flex::Node* child = node->Child(i);
    const flex::Layout& l = child->GetLayout();
    // A typed description may lay a node out at any finite size (or beyond):
    // the saturating conversion keeps the extent defined.
    *width = std::max(*width, Real_ToInt32(double(offsetX) + l.left + l.width));
    *height = std::max(*height, Real_ToInt32(double(offsetY) + l.top + l.height));
    Extent(child, offsetX + l.left, offsetY + l.top, width, height);
  }
}

// Draws a node before its children, so that children lie on top of their parent. `parent` is the
// parent's corner on screen, already scaled: at 100 with a left of 10 and a scale of 0.5, the node
// starts at 105. The counter is shared by the whole recursion, which gives the colours their order
// and the caller the number of nodes drawn.
void DrawTree(ImDrawList* draw, const flex::Node* node, ImVec2 parent, float scale, int32_t* counter) {
  const flex::Layout& l = node->GetLayout();
  const ImVec2 at(parent.x + l.left * scale, parent.y + l.top * scale);
  const ImVec2 end(at.x + l.width * scale, at.y + l.height * scale);
  draw->AddRectFilled(at, end, kFills[*counter % 14]);
  draw->AddRect(at, end, 0xff000000u, 0, 0, 1.0f);
  ++*counter;
  for (size_t i = 0; i < node->ChildCount(); ++i) DrawTree(draw, node->Child(i), at, scale, counter);
}

}  // namespace

KwFlexPanelView::KwFlexPanelView()
    : KwDebugWindowBase("FlexPanel", kOverlayWindowFlexPanel),
      source(static_cast<char*>(MemoryManager::Alloc(size_t(16384), __FILE__, __LINE__, true))) {
  if (source != nullptr) std::snprintf(source, size_t(sourceSize), "%s", kFlexPanelDefaultSource);
}

KwFlexPanelView::~KwFlexPanelView() {
  if (root != nullptr) FlexPanel_DeleteNode(root, true);
  MemoryManager::Free(source);
}

// The root is made once and then imported into again on later parses, so the pointer stays the
// same for the window's life.
void KwFlexPanelView::Parse() {
  if (root == nullptr) root = FlexPanel_CreateNode(nullptr);
  if (root == nullptr || source == nullptr) return;
  json_tokener_error code = json_tokener_success;
  json_object* json = json_tokener_parse_verbose(source, &code);
  if (json != nullptr && json_object_is_type(json, json_type_object)) {
    RValue value;
    RValue_SetUndefined(&value);
    Json_ToRValue(&value, "", json);
    // The JSON tree is released as soon as it has been converted; from here on the import works on
    // `value` alone.
    json_object_put(json);
    bool imported = false;
    // A description the import refuses is reported on the status line, never raised.
    CodeErrorSwallowScope swallow;
    try {
      // A refusal can come back as false or as an exception. Both leave `imported` false and so
      // end in the same error text; the exception's value has to be freed here because it goes no
      // further.
      imported = FlexPanel_ImportStruct(root, &value);
    } catch (QkKwLException& caught) {
      RValue_Free(&caught.value);
    }
    RValue_Free(&value);
    errorText_ = imported ? "" : FlexPanel_LastImportError();
    // `error` points into errorText_, a member, so the text outlives this call. Assigning to
    // errorText_ again can invalidate the pointer, which is why it is set anew right after.
    error = imported ? nullptr : errorText_.c_str();
    return;
  }
  if (json != nullptr) json_object_put(json);
  // For text that is not valid JSON there is no tree to import, and the root is left as it was.
  // json-c's descriptions are static strings, so this pointer needs no copy.
  error = code != json_tokener_success ? json_tokener_error_desc(code) : nullptr;
}

void KwFlexPanelView::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
  if (ImGui::Begin("FlexPanel", &open, 0)) {
    ImGui::Columns(2, nullptr, true);
    ImGui::BeginGroup();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // The first draw parses the starting text instead of showing the text box, which appears from
    // the second draw on. After that a parse happens only when the box reports an edit.
    if (needsParse) {
      Parse();
      needsParse = false;
    } else if (source != nullptr &&
               ImGui::InputTextMultiline("##flexpanelsource", source, size_t(sourceSize),
                                         ImVec2(-FLT_MIN, available.y - ImGui::GetFontSize()),
                                         ImGuiInputTextFlags_AllowTabInput)) {
      Parse();
    }
    ImGui::Text("%s", error != nullptr ? error : "ok");
    ImGui::EndGroup();
    ImGui::NextColumn();
    drawnNodes = 0;
    if (root != nullptr) {
      const ImVec2 preview = ImGui::GetContentRegionAvail();
      flex::CalculateLayout(root, 1920, 1080, flex::Direction::LTR);
      // Starting at -1, a root without children leaves both at -1, and the scale stays 1.
      int32_t width = -1, height = -1;
      Extent(root, root->GetLayout().left, root->GetLayout().top, &width, &height);
      // The preview shrinks but is never enlarged: an extent of 500 by 300 in a column of 250 by
      // 400 gives 250 / 500 = 0.5, and the height, which fits, leaves it at that.
      float scale = float(width) <= preview.x ? 1.0f : preview.x / float(width);
      if (float(height) > preview.y) scale *= preview.y / float(height);
      drawnScale = scale;
      DrawTree(ImGui::GetWindowDrawList(), root, ImGui::GetCursorScreenPos(), scale, &drawnNodes);
    }
    ImGui::Columns(1, nullptr, true);
  }
  StoreCollapsedFlag();
  ImGui::End();
}
