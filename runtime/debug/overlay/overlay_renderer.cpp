/*
 * Turns ImGui's draw lists into triangle lists for the device's batch. Init hangs a small data
 * block on the current ImGui context, and the font texture made later is kept there and handed to
 * ImGui as its texture id. RenderDrawData saves the game's state, sets up window-pixel matrices,
 * expands each command's indices into vertices and then restores. The saved state is a single
 * static copy, so a second save before the restore overwrites the first.
 */
#include "runtime/debug/overlay/overlay_renderer.h"

#include <imgui.h>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/window.h"

namespace {

struct RendererData {
  Texture* fontTexture = nullptr;
};

// Null without an ImGui context, or before Init has set the user data; the font functions rely on
// this to do nothing.
RendererData* Data() {
  return ImGui::GetCurrentContext() != nullptr ? static_cast<RendererData*>(ImGui::GetIO().BackendRendererUserData)
                                               : nullptr;
}

// One level of saved state, shared with the screen-space drawing.
struct SavedState {
  uint32_t depthTest, cullMode, lighting, fog;
  float view[16], projection[16];
  int32_t viewport[4];
};
SavedState s_saved;
int32_t s_lastVertices = 0;

void SaveMatrices() {
  GR_GetMatrix(kMatrixProjection, s_saved.projection);
  GR_GetMatrix(kMatrixView, s_saved.view);
}

}  // namespace

void ImGui_ImplKwGfx_Init() {
  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "imgui_impl_kw_gfx";
  io.BackendRendererUserData = IM_NEW(RendererData)();
  // Tells ImGui that each command's VtxOffset is honoured, so a list may hold more vertices than a
  // 16-bit index can reach. RenderDrawData must therefore keep adding that offset.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

bool ImGui_ImplKwGfx_CreateFontsTexture() {
  RendererData* data = Data();
  if (data == nullptr) return false;
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  // Four bytes per pixel: a 512 by 64 atlas passes 131072 bytes.
  data->fontTexture = Texture::CreateFromPixels(pixels, width * height * 4, width, height, nullptr, kSurfaceRGBA8, 0);
  io.Fonts->SetTexID(static_cast<ImTextureID>(data->fontTexture));
  return data->fontTexture != nullptr;
}

void ImGui_ImplKwGfx_DestroyFontsTexture() {
  RendererData* data = Data();
  if (data == nullptr) return;
  ImGui::GetIO().Fonts->SetTexID(nullptr);
  // The old atlas image is no longer drawn with: freed, not only forgotten.
  Texture::Free(data->fontTexture);
  data->fontTexture = nullptr;
}

Texture* ImGui_ImplKwGfx_FontTexture() {
  RendererData* data = Data();
  return data != nullptr ? data->fontTexture : nullptr;
}

void OverlayRenderer_WindowMatrices(int32_t width, int32_t height, float* view, float* projection) {
  Matrix_BuildIdentity(view);
  // Only the divisions below use these clamped sizes; they keep a zero-sized window from dividing
  // by zero.
  const float w = float(width > 0 ? width : 1), h = float(height > 0 ? height : 1);
  // Moves the origin from the window's centre to its top left corner. For 1280 by 720 the shifts
  // are about -640 and -360; an odd size rounds down, 721 giving 360.
  view[12] = -float(width / 2) - 1.0f / w;
  view[13] = -float(height / 2) + 1.0f / h;
  // Vertices are drawn at z 0, so this places them about midway between the near and far
  // distances, 1 and 32000.
  view[14] = 16000.0f;
  Matrix_BuildOrtho(projection, float(width), -float(height), 1.0f, 32000.0f);
}

// Saves nothing itself, so it can run again in the middle of a frame when a draw list asks for a
// state reset.
void ImGui_ImplKwGfx_SetupRenderState() {
  float identity[16], view[16], projection[16];
  Matrix_BuildIdentity(identity);
  const int32_t width = Window_GetWidth(), height = Window_GetHeight();
  OverlayRenderer_WindowMatrices(width, height, view, projection);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_SetMatrix(kMatrixView, view);
  GR_SetMatrix(kMatrixProjection, projection);
  // The matrices map window pixels onto the whole window, whatever viewport
  // the game left (restored afterwards).
  GR_D3D_SetViewport(0, 0, width, height);
  g_States.SetRenderState(kRS_CullMode, 0);
  g_States.SetRenderState(kRS_ZTestEnable, 0);
  g_States.SetRenderState(kRS_Lighting, 0);
  g_States.SetRenderState(kRS_FogEnable, 0);
  g_States.SetRenderState(kRS_BlendEnable, 1);
}

void OverlayRenderer_SaveStates() {
  g_States.SaveStates();
  s_saved.depthTest = g_States.GetRenderState(kRS_ZTestEnable);
  s_saved.cullMode = g_States.GetRenderState(kRS_CullMode);
  s_saved.lighting = g_States.GetRenderState(kRS_Lighting);
  s_saved.fog = g_States.GetRenderState(kRS_FogEnable);
  // Saved here, not by each set-up: a reset of the render state in the middle
  // of the overlay's lists must not take the overlay's matrices for the game's.
  SaveMatrices();
  Graphics::GetViewport(&s_saved.viewport[0], &s_saved.viewport[1], &s_saved.viewport[2], &s_saved.viewport[3]);
}

void OverlayRenderer_RestoreStates() {
  // What is batched was drawn under the overlay's state.
  Graphics::Flush();
  // These go back before the pop below, from the copies taken in OverlayRenderer_SaveStates.
  g_States.SetRenderState(kRS_CullMode, s_saved.cullMode);
  g_States.SetRenderState(kRS_ZTestEnable, s_saved.depthTest);
  g_States.SetRenderState(kRS_Lighting, s_saved.lighting);
  g_States.SetRenderState(kRS_FogEnable, s_saved.fog);
  GR_SetMatrix(kMatrixView, s_saved.view);
  GR_SetMatrix(kMatrixProjection, s_saved.projection);
  GR_D3D_SetViewport(s_saved.viewport[0], s_saved.viewport[1], s_saved.viewport[2], s_saved.viewport[3]);
  g_States.RestoreStates(false);
  // Blending is left on, whatever the state popped said.
  g_States.SetRenderState(kRS_BlendEnable, 1);
}

void ImGui_ImplKwGfx_RenderDrawData(ImDrawData* data) {
  // Cleared before the early returns, so a skipped frame reports 0 and not the previous frame's
  // count.
  s_lastVertices = 0;
  if (data == nullptr) return;
  const ImVec2 scale = data->FramebufferScale;
  const int fbWidth = int(data->DisplaySize.x * scale.x), fbHeight = int(data->DisplaySize.y * scale.y);
  if (fbWidth == 0 || fbHeight == 0) return;
  OverlayRenderer_SaveStates();
  ImGui_ImplKwGfx_SetupRenderState();
  // Whole triangles, no more than the batch takes at once.
  const int32_t most = (Graphics::GetMaxVerts() / 3) * 3;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        // ImGui's reset marker is a special value and not a function, so it must be recognised
        // before the call below.
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
          ImGui_ImplKwGfx_SetupRenderState();
        } else {
          cmd.UserCallback(list, &cmd);
        }
        continue;
      }
      // Clip rectangles hold two corners in display coordinates. With DisplayPos 0 and a scale of
      // 2, (100, 50, 300, 250) becomes a scissor at 200, 100 of 400 by 400 pixels.
      const ImVec2 min((cmd.ClipRect.x - data->DisplayPos.x) * scale.x, (cmd.ClipRect.y - data->DisplayPos.y) * scale.y);
      const ImVec2 max((cmd.ClipRect.z - data->DisplayPos.x) * scale.x, (cmd.ClipRect.w - data->DisplayPos.y) * scale.y);
      if (max.x <= min.x || max.y <= min.y) continue;
      // Vertices still batched belong to the previous command's scissor, so they are drawn before
      // it changes.
      Graphics::Flush();
      Graphics::SetScissor(int32_t(min.x), int32_t(min.y), int32_t(max.x - min.x), int32_t(max.y - min.y));
      auto* texture = static_cast<Texture*>(cmd.TextureId);
      const int32_t count = int32_t(cmd.ElemCount);
      for (int32_t done = 0; done < count;) {
        // If the batch takes 1000 vertices, most is 999, and a command of 2400 indices goes out as
        // 999, 999 and 402, never splitting a triangle.
        const int32_t take = count - done < most ? count - done : most;
        auto* v = static_cast<VertexTCP*>(
            Graphics::AllocVerts(kPrimTriangleList, texture, kLayoutTextureColourPosition, take));
        // Gives up the rest of this command only; later commands are still tried.
        if (v == nullptr) break;
        for (int32_t k = 0; k < take; ++k) {
          const ImDrawVert& src = list->VtxBuffer[int(list->IdxBuffer[int(cmd.IdxOffset) + done + k] + cmd.VtxOffset)];
          v[k] = VertexTCP{src.uv.x, src.uv.y, src.col, src.pos.x * scale.x, src.pos.y * scale.y, 0.0f};
        }
        done += take;
        // Counts expanded vertices: a quad of two triangles adds 6, though it has 4 distinct
        // corners.
        s_lastVertices += take;
      }
    }
  }
  OverlayRenderer_RestoreStates();
  Graphics::Flush();
  // The scissor is not put back to an earlier value but opened to the whole window, after the last
  // flush.
  Graphics::SetScissor(0, 0, Window_GetWidth(), Window_GetHeight());
}

int32_t OverlayRenderer_LastVertexCount() { return s_lastVertices; }
