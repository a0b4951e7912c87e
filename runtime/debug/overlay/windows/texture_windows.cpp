// Sections: draw callbacks; the "Texture" window; the "Texture Groups" window.
#include "runtime/debug/overlay/windows/texture_windows.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"

namespace {

// ---- draw callbacks ----------------------------------------------------------------------
// Run by the renderer between the overlay's draw commands, with the window as
// user data: the page is drawn with point filtering, and its alpha as grey.

KwTextureView* ViewOf(const ImDrawCmd* cmd) { return static_cast<KwTextureView*>(cmd->UserCallbackData); }

// Runs when the overlay is rendered, after Draw has returned, so the window must still exist then.
// There is one slot per sampler state: each save needs its restore before the next save, or the
// original values are lost.
void SaveAndPointFilter(const ImDrawList*, const ImDrawCmd* cmd) {
  KwTextureView* view = ViewOf(cmd);
  for (int32_t s = 0; s < 2; ++s) {
    view->savedFilter[s] = g_States.GetSamplerState(0, s);
    g_States.SetSamplerState(0, s, 0);
  }
}

// SaveBlend and RestoreBlend pair these states with savedBlend by position, so the order is shared
// and the array there must have as many slots.
constexpr int32_t kBlendStates[4] = {kRS_SrcBlend, kRS_SrcBlendAlpha, kRS_DestBlend, kRS_DestBlendAlpha};

// Queued even when the alpha is not shown, because RestoreBlend is queued regardless and would
// otherwise write back old values.
void SaveBlend(const ImDrawList*, const ImDrawCmd* cmd) {
  KwTextureView* view = ViewOf(cmd);
  for (int32_t i = 0; i < 4; ++i) view->savedBlend[i] = g_States.GetRenderState(kBlendStates[i]);
}

// The colour written is the destination times the texture's alpha: over
// white, the alpha as grey.
void AlphaAsGrey(const ImDrawList*, const ImDrawCmd*) {
  // These are exactly the four states that SaveBlend keeps, so RestoreBlend undoes the whole
  // change.
  g_States.SetRenderState(kRS_SrcBlend, 1);
  g_States.SetRenderState(kRS_SrcBlendAlpha, 1);
  g_States.SetRenderState(kRS_DestBlend, 5);
  g_States.SetRenderState(kRS_DestBlendAlpha, 2);
}

void RestoreBlend(const ImDrawList*, const ImDrawCmd* cmd) {
  const KwTextureView* view = ViewOf(cmd);
  for (int32_t i = 0; i < 4; ++i) g_States.SetRenderState(kBlendStates[i], view->savedBlend[i]);
}

void RestoreFilter(const ImDrawList*, const ImDrawCmd* cmd) {
  const KwTextureView* view = ViewOf(cmd);
  for (int32_t s = 0; s < 2; ++s) g_States.SetSamplerState(0, s, view->savedFilter[s]);
}

// The colour pickers edit three components; the alpha is fixed at opaque.
ImU32 Colour3(const float* c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c[0], c[1], c[2], 1.0f)); }

// Squares of `side` pixels over the rectangle, alternating, the first light
// and each row starting with the other colour than the row before.
void Checkerboard(ImDrawList* draw, ImVec2 at, float width, float height, float side, const float* dark,
                  const float* light) {
  // The last square of a row or column is cut at the edge: a width of 80 with side 32 gives
  // squares of 32, 32 and 16. The side must be above zero, or the loops would not advance.
  bool rowLight = true;
  for (float y = 0; y < height; y += side, rowLight = !rowLight) {
    bool isLight = rowLight;
    for (float x = 0; x < width; x += side, isLight = !isLight)
      draw->AddRectFilled(ImVec2(at.x + x, at.y + y),
                          ImVec2(at.x + std::min(x + side, width), at.y + std::min(y + side, height)),
                          Colour3(isLight ? light : dark));
  }
}

}  // namespace

// ---- the "Texture" window -------------------------------------------------------------------

int32_t KwTextureView_DisplayWidth(float contentWidth) {
  // A width of 500 stops at 512 and gives 256; 513 stops at 1024 and gives 512. A width of 1 or
  // less gives 0, so no image shows. The cap at 2^30 keeps the doubling from overflowing.
  int32_t power = 1;
  while (float(power) < contentWidth && power < (1 << 30)) power *= 2;
  return power / 2;
}

KwTextureView::KwTextureView() : KwDebugWindowBase("Texture", kOverlayWindowTexture) {}

void KwTextureView::DrawPage(void* texture, float textureWidth, float textureHeight) {
  const float w = float(KwTextureView_DisplayWidth(ImGui::GetWindowContentRegionMax().x -
                                                   ImGui::GetWindowContentRegionMin().x));
  // Keeps the page's proportions: 1024 by 512 shown 256 wide is 128 high. A page without width
  // gets height 0 instead of a division by zero.
  const float h = textureWidth > 0 ? textureHeight * w / textureWidth : 0;
  const ImVec2 p = ImGui::GetCursorScreenPos();
  shownX = p.x;
  shownY = p.y;
  shownWidth = w;
  shownHeight = h;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // AddCallback only queues: the renderer runs the callbacks in order among the draw commands. The
  // saves must therefore come before everything drawn here, and the restores after it.
  draw->AddCallback(SaveAndPointFilter, this);
  draw->AddCallback(SaveBlend, this);
  if (gridEnable && h > 0) Checkerboard(draw, p, w, h, 32, dark, light);
  if (drawAlpha) {
    // AlphaAsGrey multiplies what is already there, so the area is first made white, covering the
    // checkerboard. The white itself must be queued before the blend changes.
    draw->AddRectFilled(p, ImVec2(p.x + w, p.y + h), 0xffffffffu);
    draw->AddCallback(AlphaAsGrey, this);
  }
  // A white tint leaves the texture's colours unchanged.
  draw->AddImage(texture, p, ImVec2(p.x + w, p.y + h), ImVec2(0, 0), ImVec2(1, 1), 0xffffffffu);
  draw->AddCallback(RestoreBlend, this);
  draw->AddCallback(RestoreFilter, this);
  // Draw list commands take no room in the layout; the dummy item reserves the image's area.
  ImGui::Dummy(ImVec2(w, h));

  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The right and bottom edges count as outside, so an image of zero width or height returns here
  // too, and the divisions by w and h below have a divisor above zero.
  if (!tooltipZoom || mouse.x < p.x || mouse.y < p.y || mouse.x >= p.x + w || mouse.y >= p.y + h) return;
  // Clamped here too, since a value typed into the slider can leave its range. Zoom 1 gives a
  // region of 64 displayed pixels, zoom 3 one of 16.
  const float z = float(1 << std::clamp(zoom, 1, 5));
  const float region = 128.0f / z;
  // The region is centred on the mouse and pushed back inside at the edges: 3 pixels from the left
  // with a region of 16 gives -5, so 0. The inner max keeps the upper bound from falling below the
  // lower when the region is larger than the image.
  const float ox = std::clamp(mouse.x - p.x - region / 2, 0.0f, std::max(0.0f, w - region));
  const float oy = std::clamp(mouse.y - p.y - region / 2, 0.0f, std::max(0.0f, h - region));
  ImGui::BeginTooltip();
  // The magnified square is 128 wide at zoom 1 and 256 from zoom 2 on.
  const float size = std::min(64.0f * z, 256.0f);
  // The tooltip is a window with its own draw list, so the states are saved, changed and restored
  // there once more.
  ImDrawList* tip = ImGui::GetWindowDrawList();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  tip->AddCallback(SaveAndPointFilter, this);
  tip->AddCallback(SaveBlend, this);
  if (gridEnable) Checkerboard(tip, at, size, size, 16, dark, light);
  if (drawAlpha) {
    tip->AddRectFilled(at, ImVec2(at.x + size, at.y + size), 0xffffffffu);
    tip->AddCallback(AlphaAsGrey, this);
  }
  // The region becomes texture coordinates as a share of the displayed size: ox 64 and region 16
  // in a width of 256 give 0.25 to 0.3125. As a normal item, the image also gives the tooltip its
  // size.
  ImGui::Image(texture, ImVec2(size, size), ImVec2(ox / w, oy / h), ImVec2((ox + region) / w, (oy + region) / h),
               ImVec4(1, 1, 1, 1), ImVec4(0, 0, 0, 0));
  tip->AddCallback(RestoreBlend, this);
  tip->AddCallback(RestoreFilter, this);
  ImGui::EndTooltip();
}

void KwTextureView::Draw() {
  // Viewing a page does not load its group.
  TextureLoadManager& manager = TextureLoadManager::Get();
  // The setting is shared with the rest of the engine, so it is kept and put back on the last
  // line. A return added in between would leave implicit loading off.
  const bool autoload = manager.implicitLoading;
  manager.implicitLoading = false;
  // Cleared first, so that a collapsed window or a missing texture leaves an empty rectangle;
  // DrawPage fills it in.
  shownWidth = shownHeight = 0;
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
  if (ImGui::Begin("Textures", &open, 0)) {
    ImGui::Columns(2, nullptr, true);
    // Fetched before the slider is drawn, so a newly chosen index shows its page from the next
    // draw on.
    const TexturePage* page = GR_Texture_Get(textureIndex, false, false, false, true);
    ImGui::TextUnformatted("Texture Index");
    ImGui::NextColumn();
    ImGui::SliderInt("##1", &textureIndex, 0, GR_Texture_Count() - 1, "%d", 0);
    ImGui::NextColumn();
    // Both branches go back to one column, so the layout is the same whichever is taken.
    if (page == nullptr || page->texture == nullptr) {
      ImGui::TextUnformatted("texture is NULL");
      ImGui::Columns(1, nullptr, true);
    } else {
      const TextureGroup* group = TextureGroup_Get(page->group);
      const struct {
        const char* label;
        int32_t value;
      } rows[] = {{"width", page->textureWidth}, {"height", page->textureHeight}};
      for (const auto& row : rows) {
        ImGui::TextUnformatted(row.label);
        ImGui::NextColumn();
        ImGui::Text("%d", row.value);
        ImGui::NextColumn();
      }
      ImGui::TextUnformatted("group");
      ImGui::NextColumn();
      // Covers a missing group as well as a group without a name, as %s needs a string.
      ImGui::Text("%s", group != nullptr && group->name != nullptr ? group->name : "<unknown>");
      ImGui::NextColumn();
      ImGui::TextUnformatted("index in group");
      ImGui::NextColumn();
      ImGui::Text("%d", page->indexInGroup);
      ImGui::NextColumn();
      ImGui::TextUnformatted("num mips");
      ImGui::NextColumn();
      ImGui::Text("%d", page->presetMips);
      ImGui::NextColumn();
      ImGui::Columns(1, nullptr, true);
      ImGui::Checkbox("Grid Enable", &gridEnable);
      ImGui::SameLine();
      ImGui::ColorEdit3("dark", dark, ImGuiColorEditFlags_NoInputs);
      ImGui::SameLine();
      ImGui::ColorEdit3("light", light, ImGuiColorEditFlags_NoInputs);
      ImGui::SameLine();
      ImGui::Checkbox("Draw Alpha Enable", &drawAlpha);
      ImGui::SameLine();
      ImGui::Checkbox("Tooltip Zoom Enable", &tooltipZoom);
      ImGui::TextUnformatted("zoom");
      ImGui::SameLine();
      ImGui::SliderInt("##2", &zoom, 1, 5, "%d", 0);
      // Drawn after the controls, so a changed option already applies in this draw.
      DrawPage(page->texture, float(page->textureWidth), float(page->textureHeight));
    }
  }
  StoreCollapsedFlag();
  ImGui::End();
  manager.implicitLoading = autoload;
}

// ---- the "Texture Groups" window ----------------------------------------------------------------

KwTextureGroupView::KwTextureGroupView() : KwDebugWindowBase("Texture Groups", kOverlayWindowTextureGroups) {}

// The array comes from the memory manager's ReAlloc, so it goes back to the memory manager.
KwTextureGroupView::~KwTextureGroupView() { MemoryManager::Free(prefetch); }

void KwTextureGroupView::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
  const bool visible = ImGui::Begin("TextureGroup", &open, 0);
  TextureLoadManager& manager = TextureLoadManager::Get();
  if (visible) {
    // Both boxes write straight into the shared manager. The "Texture" window restores
    // implicitLoading before its Draw ends, so its temporary change does not show here.
    ImGui::Checkbox("Autoload textures", &manager.implicitLoading);
    ImGui::Checkbox("Async textures", &manager.asynchronous);
    ImGui::Text("Default Sprite : %d", manager.loadingSprite);
    const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable | ImGuiTableFlags_Hideable |
                                  ImGuiTableFlags_BordersOuterH | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_BordersOuterV | ImGuiTableFlags_SizingFixedFit;
    if (ImGui::BeginTable("Texture Groups", 4, flags, ImVec2(0, 0), 0)) {
      ImGui::TableSetupColumn("Name  ");
      ImGui::TableSetupColumn("Status");
      ImGui::TableSetupColumn("");
      ImGui::TableSetupColumn("");
      ImGui::TableHeadersRow();
      const int32_t groups = TextureGroup_Count();
      // The array only grows. Going from 4 groups to 6 keeps the first four flags and sets the two
      // new ones, so new groups start with prefetch ticked. If the allocation fails, the old array
      // and count stay, and the loop below stops at that count.
      if (groups > prefetchCount) {
        void* grown = MemoryManager::ReAlloc(prefetch, size_t(groups), __FILE__, __LINE__, false);
        if (grown != nullptr) {
          prefetch = static_cast<uint8_t*>(grown);
          std::memset(prefetch + prefetchCount, 1, size_t(groups - prefetchCount));
          prefetchCount = groups;
        }
      }
      for (int32_t i = 0; i < groups && i < prefetchCount; ++i) {
        const TextureGroup* group = TextureGroup_Get(i);
        // Groups without a name or with this prefix are left out. The test comes before PushID, so
        // skipping a row leaves the id stack balanced.
        if (group == nullptr || group->name == nullptr || std::strncmp(group->name, "__QK__", 6) == 0) continue;
        // The labels "prefetch", "Load" and "Unload" repeat in the rows; the group index keeps
        // their ids apart.
        ImGui::PushID(i);
        const int32_t status = TextureGroup_GetStatus(i);
        static const char* const kStatus[] = {"Unloaded", "Loading", "Loaded", "Fetched"};
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::Text("%s", group->name);
        ImGui::TableSetColumnIndex(1);
        // The range is tested before the status is used as an index.
        ImGui::Text("%s", status >= 0 && status <= 3 ? kStatus[status] : "Unknown");
        ImGui::TableSetColumnIndex(2);
        bool wanted = prefetch[i] != 0;
        if (ImGui::Checkbox("prefetch", &wanted)) prefetch[i] = wanted ? 1 : 0;
        ImGui::TableSetColumnIndex(3);
        // A group that is loading, or whose status is unknown, gets no button.
        if (status == 2 || status == 3) {
          if (ImGui::Button("Unload")) manager.UnloadGroup(i);
        } else if (status == 0) {
          // Uses the flag as it stands after this row's checkbox, so a tick made just before
          // already counts.
          if (ImGui::Button("Load")) manager.LoadGroup(i, prefetch[i] != 0, manager.asynchronous);
        }
        ImGui::PopID();
      }
      ImGui::EndTable();
    }
  }
  StoreCollapsedFlag();
  ImGui::End();
}
