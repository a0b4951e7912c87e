#include "runtime/debug/overlay/overlay_renderer.h"

#include <imgui.h>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/texture.h"

namespace {

Texture* s_font = nullptr;

}  // namespace

bool OverlayRenderer_EnsureFontTexture() {
  if (s_font != nullptr) return true;
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  s_font = Texture::CreateFromPixels(pixels, width * height * 4, width, height, nullptr, kSurfaceRGBA8, 0);
  if (s_font == nullptr) return false;
  io.Fonts->SetTexID(static_cast<ImTextureID>(s_font));
  return true;
}

void OverlayRenderer_DropFontTexture() {
  ImGui::GetIO().Fonts->SetTexID(nullptr);
  Texture::Free(s_font);
  s_font = nullptr;
}

int32_t OverlayRenderer_Draw(const ImDrawData* data) {
  if (data == nullptr || data->CmdListsCount == 0) return 0;
  Graphics::Flush();
  // Window coordinates for the overlay; the game's view comes back afterwards.
  float saved[3][16];
  for (int m = 0; m < 3; ++m) GR_GetMatrix(m, saved[m]);
  int32_t vx, vy, vw, vh, sx, sy, sw, sh;
  Graphics::GetViewport(&vx, &vy, &vw, &vh);
  Graphics::GetScissor(&sx, &sy, &sw, &sh);
  // ImGui lays out in display units; the overlay scale makes each unit that
  // many window pixels (the view stretches the positions, clip rectangles
  // are scaled by hand).
  const float scale = data->FramebufferScale.x > 0 ? data->FramebufferScale.x : 1.0f;
  const int32_t width = int32_t(data->DisplaySize.x * scale + 0.5f);
  const int32_t height = int32_t(data->DisplaySize.y * scale + 0.5f);
  float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GR_SetMatrix(kMatrixWorld, identity);
  GR_D3D_SetViewport(0, 0, width, height);
  GR_D3D_SetView(0, 0, data->DisplaySize.x, data->DisplaySize.y, 0);
  int32_t drawn = 0;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      const int32_t clipX = int32_t(cmd.ClipRect.x * scale), clipY = int32_t(cmd.ClipRect.y * scale);
      const int32_t clipW = int32_t(cmd.ClipRect.z * scale) - clipX, clipH = int32_t(cmd.ClipRect.w * scale) - clipY;
      if (clipW <= 0 || clipH <= 0) continue;
      Graphics::SetScissor(clipX, clipY, clipW, clipH);
      auto* texture = static_cast<Texture*>(cmd.TextureId);
      const int32_t count = int32_t(cmd.ElemCount);
      // In pieces no larger than the batch takes at once (whole triangles).
      const int32_t most = (Graphics::GetMaxVerts() / 3) * 3;
      for (int32_t done = 0; done < count;) {
        const int32_t take = count - done < most ? count - done : most;
        auto* v = static_cast<VertexTCP*>(Graphics::AllocVerts(kPrimTriangleList, texture, kLayoutTextureColourPosition, take));
        if (v == nullptr) break;
        for (int32_t i = 0; i < take; ++i) {
          const ImDrawVert& src = list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset) + done + i])];
          v[i] = VertexTCP{src.uv.x, src.uv.y, src.col, src.pos.x, src.pos.y, 0.0f};
        }
        done += take;
        drawn += take;
      }
      Graphics::Flush();
    }
  }
  for (int m = 0; m < 3; ++m) GR_SetMatrix(m, saved[m]);
  GR_D3D_SetViewport(vx, vy, vw, vh);
  Graphics::SetScissor(sx, sy, sw, sh);
  return drawn;
}
