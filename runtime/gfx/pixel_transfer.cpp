/*
 * Moves pixels between GL and main memory with glReadPixels and glTexSubImage2D, and copies
 * between textures by drawing a quad through the batch. Code that is about to touch GL state
 * flushes first, so that draws queued earlier reach the target and the state they were meant for.
 * The texture and surface reads bind a framebuffer holding the wanted texels, go through
 * ReadBound, then rebind the top of the target stack. The two copies save matrices and viewport,
 * draw, flush again and put everything back. CopySurfaceRegion also leans on ReadSurfacePixels
 * when its source is being drawn into.
 */
#include "runtime/gfx/pixel_transfer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/opaque_regions.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/platform/console.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

namespace {

// The contents are not to be relied on: callers overwrite the block in full, and ReadTextureRegion
// asks Alloc for zeroed memory itself where gaps can remain.
uint8_t* Block(size_t bytes) { return static_cast<uint8_t*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, false)); }

// Widened to size_t before multiplying, so large sizes do not overflow 32 bits. There is no
// padding: 100 texels of 4 bytes make 400.
size_t RowBytes(const Texture* t, int32_t w) { return size_t(w) * size_t(Graphics::BytesPerTexel(t->format)); }

// Reads from whichever framebuffer is bound; t supplies just the format, so the caller must bind
// first and rebind afterwards. The caller owns the block, and null means the allocation failed.
uint8_t* ReadBound(const Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  uint8_t* out = Block(RowBytes(t, w) * size_t(h));
  if (out == nullptr) return nullptr;
  uint32_t internalFormat, glFormat, type;
  Graphics::GetSurfaceFormatGL(t->format, &internalFormat, &glFormat, &type);
  // Rows must be packed without padding to fit the block. At GL's default alignment of 4, a 3 by 2
  // read of one-byte texels would write 7 bytes where the block has 6.
  g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
  g_GL.ReadPixels(x, y, w, h, glFormat, type, out);
  g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
  return out;
}

void RebindCurrent() { Graphics::BindFramebufferChecked(Graphics::GetTopFramebuffer(), __FILE__, __LINE__); }

}  // namespace

namespace Graphics {

// GL hands rows over bottom first, so they are read into a scratch block and copied in reverse
// into the result. The format is written on success alone, and the caller frees the result.
uint8_t* ReadScreenPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t* format) {
  if (!IsInitialised() || width <= 0 || height <= 0) return nullptr;
  Flush();
  const int32_t f = GetTargetFormat();
  uint32_t internalFormat, glFormat, type;
  GetSurfaceFormatGL(f, &internalFormat, &glFormat, &type);
  const size_t row = size_t(width) * size_t(BytesPerTexel(f));
  uint8_t* result = Block(row * size_t(height));
  uint8_t* scratch = Block(row * size_t(height));
  // One block may exist when the other failed, so both are given back.
  if (result == nullptr || scratch == nullptr) {
    MemoryManager::Free(result);
    MemoryManager::Free(scratch);
    return nullptr;
  }
  g_GL.PixelStorei(GL_PACK_ALIGNMENT, 1);
  // In 64 bits: a script's rectangle may lie anywhere.
  const auto bottom = int32_t(
      std::clamp<int64_t>(int64_t(Window_GetHeight()) - y - height, INT32_MIN, INT32_MAX));
  // GL counts rows from the lower edge: in a window 720 high, y 10 with height 100 starts at GL
  // row 610.
  g_GL.ReadPixels(x, bottom, width, height, glFormat, type, scratch);
  g_GL.PixelStorei(GL_PACK_ALIGNMENT, 4);
  // With height 3, result row 0 comes from scratch row 2.
  for (int32_t i = 0; i < height; ++i) std::memcpy(result + row * size_t(i), scratch + row * size_t(height - 1 - i), row);
  MemoryManager::Free(scratch);
  if (format != nullptr) *format = f;
  return result;
}

// ReadTexturePixels, or with `whole` the whole image whatever size is asked: a
// page reduced by the texture scale is read from its full-size image, larger
// than the reduced copy GL holds. The size read goes to *outW and *outH.
static uint8_t* ReadTextureRegion(Texture* t, int32_t x, int32_t y, int32_t w, int32_t h, bool whole, int32_t* outW,
                                  int32_t* outH) {
  if (t == nullptr || w <= 0 || h <= 0) return nullptr;
  // Without a framebuffer the content can be had from the encoded image, which is preferred when
  // the GL copy is reduced or not there yet. A texture with a framebuffer skips this, as what was
  // drawn into it exists in GL. If decoding yields nothing, control falls through to the GL read.
  if (!t->HasFramebuffer() && (GR_Texture_GetGlobalScale() != 1 || !t->HasGLTexture())) {
    bool mustFree = false;
    int32_t tw = 0, th = 0;
    const uint8_t* texels = t->DecodeToPixels(&mustFree, &tw, &th);
    if (texels != nullptr && whole) {
      w = tw;
      h = th;
    }
    if (texels != nullptr && w > 0 && h > 0) {
      // Clipped to the full-size image, whose rows are as long as it is wide
      // (the texture's own size is the reduced copy's); parts outside stay zero.
      const size_t bpt = size_t(BytesPerTexel(t->format));
      uint8_t* out = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(w) * size_t(h) * bpt, __FILE__, __LINE__, true));
      for (int32_t r = 0; out != nullptr && r < h; ++r) {
        const int32_t sy = y + r;
        if (sy < 0 || sy >= th) continue;
        for (int32_t c = 0; c < w; ++c) {
          const int32_t sx = x + c;
          // With x -2 and w 4, output columns 0 and 1 stay zero while 2 and 3 take texels 0 and 1.
          if (sx < 0 || sx >= tw) continue;
          std::memcpy(out + (size_t(r) * size_t(w) + size_t(c)) * bpt, texels + (size_t(sy) * size_t(tw) + size_t(sx)) * bpt,
                      bpt);
        }
      }
      // The decoded texels belong to this function just when DecodeToPixels said so through
      // mustFree.
      if (mustFree) MemoryManager::Free(const_cast<uint8_t*>(texels));
      // Testing outW covers outH as well, so callers pass both or neither.
      if (out != nullptr && outW != nullptr) {
        *outW = w;
        *outH = h;
      }
      return out;
    }
  }
  if (!t->HasGLTexture()) return nullptr;
  Flush();
  g_GL.Flush();
  // ReadPixels reads framebuffers, not textures, so the texture is wrapped in a temporary one.
  GLuint fb = 0;
  g_GL.GenFramebuffers(1, &fb);
  BindFramebufferChecked(fb, __FILE__, __LINE__);
  g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->glTexture, 0);
  g_GL.Flush();
  uint8_t* out = ReadBound(t, x, y, w, h);
  // Deleting the bound framebuffer makes GL fall back to framebuffer 0, hence the rebind that
  // follows.
  g_GL.DeleteFramebuffers(1, &fb);
  RebindCurrent();
  if (out != nullptr && outW != nullptr) {
    *outW = w;
    *outH = h;
  }
  return out;
}

uint8_t* ReadTexturePixels(Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  return ReadTextureRegion(t, x, y, w, h, false, nullptr, nullptr);
}

// The size is zeroed first, so a failed read reports 0 by 0. The texture's own size is a starting
// value that a decoded image replaces: a page held at 512 by 512 with a 1024 by 1024 image comes
// back as 1024 by 1024.
uint8_t* ReadWholeTexturePixels(Texture* t, int32_t* width, int32_t* height) {
  *width = *height = 0;
  if (t == nullptr || t->width <= 0 || t->height <= 0) return nullptr;
  return ReadTextureRegion(t, 0, 0, t->width, t->height, true, width, height);
}

// Reads through the texture's own framebuffer, so one without a framebuffer gives null. The
// rectangle goes to GL unclipped; callers wanting defined texels keep it inside the surface, as
// CopySurfaceRegion does.
uint8_t* ReadSurfacePixels(Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (t == nullptr || !t->HasFramebuffer() || w <= 0 || h <= 0) return nullptr;
  Flush();
  g_GL.Flush();
  BindFramebufferChecked(t->framebuffer, __FILE__, __LINE__);
  g_GL.Flush();
  uint8_t* out = ReadBound(t, x, y, w, h);
  RebindCurrent();
  return out;
}

// Borrows the framebuffer that is bound at the call: t takes the place of its depth attachment for
// the read, and the former attachments are put back whether or not the read worked.
float* ReadDepthPixels(Texture* t) {
  if (t == nullptr || !t->HasGLTexture() || !(g_GLCaps.depthTextures || g_GLCaps.packedDepthStencil)) return nullptr;
  Flush();
  g_GL.Flush();
  const GLenum point = g_GLCaps.packedDepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
  // The stencil is noted before anything is attached, because the packed attachment point replaces
  // depth and stencil together.
  GLint stencilType = 0, stencilName = 0;
  g_GL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencilType);
  g_GL.GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                           GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencilName);
  g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, t->glTexture, 0);
  // With a plain depth texture the old stencil buffer is detached, so that the mix of the two
  // cannot make the framebuffer incomplete.
  if (!g_GLCaps.packedDepthStencil) g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  float* out = nullptr;
  const GLenum status = g_GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status == GL_FRAMEBUFFER_COMPLETE) {
    const size_t n = size_t(t->width) * size_t(t->height);
    out = static_cast<float*>(MemoryManager::Alloc(n * sizeof(float), __FILE__, __LINE__, false));
    // Empties GL's queue of earlier errors, so the check after ReadPixels reports this read's own.
    while (g_GL.GetError() != GL_NO_ERROR) {
    }
    if (out != nullptr) g_GL.ReadPixels(0, 0, t->width, t->height, GL_DEPTH_COMPONENT, GL_FLOAT, out);
    const GLenum error = g_GL.GetError();
    if (error != GL_NO_ERROR) {
      g_Console->Output("OpenGL Error Check: glReadPixels: 0x%04X\n", error);
      MemoryManager::Free(out);
      out = nullptr;
    }
    // GL gives depths in 0..1 and callers expect -1..1: 0.75 becomes 0.5. WriteDepthPixels applies
    // the inverse.
    for (size_t i = 0; out != nullptr && i < n; ++i) out[i] = 2.0f * out[i] - 1.0f;
  } else {
    g_Console->Output("OpenGL Framebuffer Error: 0x%x\n", status);
  }
  // Put back the depth the last SetRenderTarget attached and the noted stencil.
  const Texture* depth = GetAttachedDepthTexture();
  g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, depth != nullptr ? depth->glTexture : 0, 0);
  if (stencilType == GL_RENDERBUFFER) {
    g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, GLuint(stencilName));
  }
  return out;
}

// The source is w by h texels, tightly packed in t's format. The part that falls outside t is
// dropped, and its texels in the source are stepped over.
void WriteSurfacePixels(const void* pixels, Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (t == nullptr || pixels == nullptr) return;
  Flush();
  // The sum is taken in 64 bits so it cannot overflow. On a texture 256 wide, x 250 with w 10
  // leaves 6 columns, and x -3 with w 10 leaves 7.
  const int32_t cols = int64_t(x) + w > t->width ? t->width - (x > 0 ? x : 0) : w + (x < 0 ? x : 0);
  const int32_t rows = int64_t(y) + h > t->height ? t->height - (y > 0 ? y : 0) : h + (y < 0 ? y : 0);
  if (cols <= 0 || rows <= 0) return;
  // Comes after the empty test, so a write landing wholly outside t leaves what is noted about it
  // alone.
  OpaqueRegions_Forget(t);
  SetTexture(GetActiveStage(), t);
  // TexSubImage2D writes to the texture bound in GL, so t is bound by a direct call and the stage
  // is marked dirty afterwards.
  g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
  MarkActiveStageDirty();
  uint32_t internalFormat, glFormat, type;
  GetSurfaceFormatGL(t->format, &internalFormat, &glFormat, &type);
  const size_t bpt = size_t(BytesPerTexel(t->format));
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (x >= 0 && y >= 0 && cols == w && rows == h) {
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, glFormat, type, pixels);
  } else {
    // Skips the clipped rows and columns of the source: x -3, y -2 and w 10 start 2 rows of 10
    // plus 3 texels in, at texel 23.
    const auto* p = static_cast<const uint8_t*>(pixels) +
                    bpt * (size_t(w) * size_t((y > 0 ? y : 0) - y) + size_t(x < 0 ? -x : 0));
    // Source rows lie w texels apart while cols are uploaded, so each row needs its own call.
    for (int32_t r = 0; r < rows; ++r, p += size_t(w) * bpt) {
      g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, x > 0 ? x : 0, (y > 0 ? y : 0) + r, cols, 1, glFormat, type, p);
    }
  }
  g_GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Replaces the whole depth texture; depths must hold width times height floats in -1..1, in the
// row order ReadDepthPixels returns.
bool WriteDepthPixels(const float* depths, Texture* t) {
  if (t == nullptr || depths == nullptr || !t->HasGLTexture()) return false;
  Flush();
  GLint previous = 0;
  g_GL.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  g_GL.BindTexture(GL_TEXTURE_2D, t->glTexture);
  MarkActiveStageDirty();
  const size_t n = size_t(t->width) * size_t(t->height);
  auto* copy = static_cast<float*>(MemoryManager::Alloc(n * sizeof(float), __FILE__, __LINE__, false));
  if (copy != nullptr) {
    // Converted in a copy because the caller's array is const: 0.5 is stored as 0.75.
    for (size_t i = 0; i < n; ++i) copy[i] = depths[i] * 0.5f + 0.5f;
    g_GL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t->width, t->height, GL_DEPTH_COMPONENT, GL_FLOAT, copy);
    MemoryManager::Free(copy);
  }
  g_GL.BindTexture(GL_TEXTURE_2D, GLuint(previous));
  return true;
}

// Draws into dst's framebuffer under a view of dst's size, then restores the matrices, viewport,
// flip and framebuffer. The source's size must be positive since the texture coordinates divide by
// it.
void CopyTextureToTarget(Texture* dst, int32_t x, int32_t y, Texture* src, int32_t sx, int32_t sy, int32_t w,
                         int32_t h) {
  if (dst == nullptr || src == nullptr || !dst->HasFramebuffer() || src->width <= 0 || src->height <= 0) return;
  Flush();
  float view[16], projection[16], world[16];
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, projection);
  GR_GetMatrix(kMatrixWorld, world);
  int32_t vx, vy, vw, vh;
  GetViewport(&vx, &vy, &vw, &vh);
  BindFramebufferChecked(dst->framebuffer, __FILE__, __LINE__);
  // SetTargetFlip hands back the former setting, which is kept to be restored after the draw.
  const int32_t flag = SetTargetFlip(-1);
  GR_D3D_SetView(0, 0, float(dst->width), float(dst->height), 0);
  SetViewport(0, 0, dst->width, dst->height);
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const float corners[8] = {float(x), float(y), float(x + w), float(y), float(x + w), float(y + h), float(x), float(y + h)};
  // Texture coordinates are fractions of the source: sx 64 in a source 256 wide gives 0.25.
  GR_Texture_DrawDevice(src, white, corners, float(sx) / float(src->width), float(sy) / float(src->height),
                        float(sx + w) / float(src->width), float(sy + h) / float(src->height));
  // The quad is merely queued until here; it has to be drawn while dst is bound and its view is
  // set, or it would land in the restored target.
  Flush();
  SetTargetFlip(flag);
  GR_SetMatrix(kMatrixWorld, world);
  GR_SetMatrix(kMatrixView, view);
  GR_SetMatrix(kMatrixProjection, projection);
  SetViewport(vx, vy, vw, vh);
  RebindCurrent();
}

void CopySurfaceRegion(Texture* src, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x, int32_t y) {
  if (src == nullptr || src->width <= 0 || src->height <= 0) return;
  Flush();
  // Doubles keep sums such as sx + w from overflowing 32 bits.
  double u0 = double(sx) / src->width, v0 = double(sy) / src->height;
  double u1 = (double(sx) + w) / src->width, v1 = (double(sy) + h) / src->height;
  double left = x, top = y, right = double(x) + w, bottom = double(y) + h;
  Texture* copy = nullptr;
  if (IsTextureBoundAsTarget(src)) {
    // A texture drawn into cannot be read by the same draw: the part of the
    // region inside it goes through a copy first.
    const int64_t x0 = std::max<int64_t>(sx, 0), y0 = std::max<int64_t>(sy, 0);
    // Clipping moves the destination along with the source: with sx -4 and w 10 in a wide source,
    // x0 is 0, x1 is 6, and left becomes x + 4.
    const int64_t x1 = std::min<int64_t>(int64_t(sx) + w, src->width);
    const int64_t y1 = std::min<int64_t>(int64_t(sy) + h, src->height);
    if (x1 <= x0 || y1 <= y0) return;
    const auto cw = int32_t(x1 - x0), ch = int32_t(y1 - y0);
    uint8_t* pixels = ReadSurfacePixels(src, int32_t(x0), int32_t(y0), cw, ch);
    if (pixels == nullptr) return;
    copy = Texture::CreateFromPixels(pixels, int32_t(RowBytes(src, cw) * size_t(ch)), cw, ch, nullptr, src->format, 0);
    MemoryManager::Free(pixels);
    if (copy == nullptr) return;
    left = double(x) + double(x0 - sx), top = double(y) + double(y0 - sy);
    right = left + cw, bottom = top + ch;
    // The copy holds just the clipped part, so it is drawn from edge to edge.
    u0 = v0 = 0;
    u1 = v1 = 1;
  }
  // The view and projection are saved both as parameters and as matrices, since the setters used
  // below change both.
  float viewArea[5], world[16], view[16], projection[16];
  bool orthographic;
  float znear, zfar;
  GR_D3D_GetView(&viewArea[0], &viewArea[1], &viewArea[2], &viewArea[3], &viewArea[4]);
  GR_D3D_GetProjection(&orthographic, &znear, &zfar);
  GR_GetMatrix(kMatrixWorld, world);
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, projection);
  int32_t vx, vy, vw, vh;
  GetViewport(&vx, &vy, &vw, &vh);
  // One texel to one pixel of the current target, whatever view drew into it.
  int32_t tw = 0, th = 0;
  GetTargetSize(&tw, &th);
  float identity[16];
  Matrix_BuildIdentity(identity);
  GR_SetMatrix(kMatrixWorld, identity);
  GR_D3D_SetView(0, 0, float(tw), float(th), 0);
  SetViewport(0, 0, tw, th);
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  const float corners[8] = {float(left), float(top), float(right), float(top), float(right), float(bottom),
                            float(left), float(bottom)};
  GR_Texture_DrawDevice(copy != nullptr ? copy : src, white, corners, float(u0), float(v0), float(u1), float(v1));
  // Must precede the restores and the freeing of copy, because the queued quad still needs that
  // texture and this view.
  Flush();
  GR_D3D_SetView(viewArea[0], viewArea[1], viewArea[2], viewArea[3], viewArea[4]);
  GR_D3D_SetProjection(orthographic, znear, zfar);
  // The matrices go back after the parameter setters, so the exact saved ones have the last word,
  // even if they were set directly.
  GR_SetMatrix(kMatrixWorld, world);
  GR_SetMatrix(kMatrixView, view);
  GR_SetMatrix(kMatrixProjection, projection);
  SetViewport(vx, vy, vw, vh);
  Texture::Free(copy);
}

// Queues vertices without flushing, so the quad appears when the batch is next drawn. A triangle
// list shares no vertices, so the top-left and bottom-right corners are written twice.
void DrawTexturedQuad(Texture* texture, uint32_t colour, float x1, float y1, float x2, float y2, float u1, float v1,
                      float u2, float v2) {
  auto* v = static_cast<VertexTCP*>(AllocVerts(kPrimTriangleList, texture, kLayoutTextureColourPosition, 6));
  if (v == nullptr) return;  // the batch could not grow
  v[0] = {u1, v1, colour, x1, y1, 0};
  v[1] = {u2, v1, colour, x2, y1, 0};
  v[2] = {u2, v2, colour, x2, y2, 0};
  v[3] = {u2, v2, colour, x2, y2, 0};
  v[4] = {u1, v2, colour, x1, y2, 0};
  v[5] = {u1, v1, colour, x1, y1, 0};
}

}  // namespace Graphics
