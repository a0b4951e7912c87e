/*
 * Reads a surface back into memory, repeats its texels into bands of rows, uploads those into a
 * render-target texture and blits that onto the back buffer. The texture and the memory block stay
 * in file-level state between calls, and are remade or grown when a request does not fit them.
 * Every refusal comes before the read-back, so a caller that gets false can still draw the surface
 * the ordinary way.
 */
#include "runtime/gfx/surface_upscale.h"

#include <cstring>

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

namespace {

Texture* s_target = nullptr;  // the window-sized texture
int32_t s_width = 0, s_height = 0;
uint32_t* s_texels = nullptr;  // the surface as read back, then its upscaled rows
size_t s_capacity = 0;         // texels s_texels holds

bool SoftwareRasteriser() {
  // -1 means not asked yet. The driver is asked once, so the first call needs a current GL
  // context; the answer then holds for the process.
  static int known = -1;
  if (known < 0) {
    const auto* renderer = reinterpret_cast<const char*>(g_GL.GetString(GL_RENDERER));
    known = renderer != nullptr && std::strstr(renderer, "llvmpipe") != nullptr ? 1 : 0;
  }
  return known == 1;
}

// May move the block, so take pointers into s_texels only after it returns. The block never
// shrinks here.
bool EnsureTexels(size_t count) {
  if (count <= s_capacity) return true;
  auto* grown = static_cast<uint32_t*>(MemoryManager::ReAlloc(s_texels, count * 4, __FILE__, __LINE__, false));
  if (grown == nullptr) return false;
  s_texels = grown;
  s_capacity = count;
  return true;
}

void FreeTarget() {
  if (s_target != nullptr) Texture_Free(s_target);
  s_target = nullptr;
  s_width = s_height = 0;
}

bool EnsureTarget(int32_t width, int32_t height) {
  // The size must match exactly, because the blit takes its source rectangle from the whole
  // texture.
  if (s_target != nullptr && s_target->HasFramebuffer() && s_width == width && s_height == height) return true;
  FreeTarget();
  s_target = Texture_CreateRenderTarget(width, height, 0, 0);
  if (s_target == nullptr || !s_target->HasFramebuffer()) {
    FreeTarget();
    return false;
  }
  s_width = width;
  s_height = height;
  return true;
}

}  // namespace

bool GR_Surface_UpscaleToBackBuffer(int32_t id, int32_t x, int32_t y, int32_t scale) {
  Graphics::Flush();
  const Texture* t = GR_Surface_GetDeviceTexture(id);
  if (t == nullptr || !t->HasFramebuffer() || t->format != kSurfaceRGBA8 || !GLApi_Loaded() || g_GLCaps.major < 3) {
    return false;
  }
  if (scale < 2 || scale > 8 || !SoftwareRasteriser() || !Graphics::IsBackBufferTarget()) return false;
  // A blit ignores the colour write mask, so all four channels must be enabled for it to equal a
  // draw.
  if ((g_States.GetRenderState(kRS_ColourWriteEnable) & 0xF) != 0xF) return false;
  const int32_t w = GR_Surface_GetWidth(id), h = GR_Surface_GetHeight(id);
  const int32_t dw = w * scale, dh = h * scale;
  // Room for the source plus one band: 320x180 at scale 4 needs 57600 + 1280 * 4 = 62720 texels.
  if (w <= 0 || h <= 0 || !EnsureTexels(size_t(w) * size_t(h) + size_t(dw) * size_t(scale)) ||
      !EnsureTarget(dw, dh)) {
    return false;
  }
  // Rows as the surface keeps them (top down), in its own texel order, so the
  // read is a plain copy too.
  uint32_t* source = s_texels;
  uint32_t* row = s_texels + size_t(w) * size_t(h);
  g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
  g_GL.ReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, source);
  g_GL.BindTexture(GL_TEXTURE_2D, s_target->glTexture);
  Graphics::MarkActiveStageDirty();
  // Each source row becomes `scale` window rows, uploaded as one band.
  for (int32_t sy = 0; sy < h; ++sy) {
    const uint32_t* in = source + size_t(sy) * size_t(w);
    uint32_t* out = row;
    for (int32_t sx = 0; sx < w; ++sx) {
      const uint32_t texel = in[sx];
      for (int32_t k = 0; k < scale; ++k) *out++ = texel;
    }
    for (int32_t k = 1; k < scale; ++k) std::memcpy(row + size_t(k) * size_t(dw), row, size_t(dw) * 4);
    // At scale 3, source row 2 fills texture rows 6 to 8.
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, sy * scale, dw, scale, GL_BGRA, GL_UNSIGNED_BYTE, row);
  }
  g_GL.BindTexture(GL_TEXTURE_2D, 0);
  Graphics::MarkActiveStageDirty();
  // As GR_Surface_CopyToBackBuffer: the texture's rows top down, the back
  // buffer's bottom up; the scissor applies as to a draw.
  const int32_t windowHeight = Window_GetHeight();
  g_GL.BindFramebuffer(GL_READ_FRAMEBUFFER, s_target->framebuffer);
  g_GL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The larger y comes first, which turns the image over: with window height 720, y 100 and dh
  // 360, it runs from 620 down to 260.
  g_GL.BlitFramebuffer(0, 0, dw, dh, x, windowHeight - y, x + dw, windowHeight - y - dh, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
  g_GL.BindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

// Clearing the pointers and sizes along with the memory lets a later upscale start afresh.
void GR_Surface_ForgetUpscaleTarget() {
  FreeTarget();
  MemoryManager::Free(s_texels);
  s_texels = nullptr;
  s_capacity = 0;
}
