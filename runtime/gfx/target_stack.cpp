/*
 * Keeps a stack of render targets and switches GL framebuffers to match it. PushTarget opens a
 * blank entry, SetRenderTarget binds textures into the top entry, and RestoreRenderTarget rebinds
 * the entry below and drops the top one. Entry 0 stands for the window. The current framebuffer
 * and size are also held outside the stack for quick queries, so code that switches targets must
 * update both. Set stage 0 before the higher stages, since binding it detaches their textures.
 */
#include "runtime/gfx/target_stack.h"

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/window.h"

namespace {
// One more than the maximum depth, because entry 0 is the window and s_depth indexes the top entry
// directly.
TargetStackEntry s_entries[kMaxTargetDepth + 1];
int32_t s_depth = 0;
bool s_ready = false;
int32_t s_maxDrawBuffers = 1;
GLint s_backBufferDrawBuffer = GL_BACK;
int32_t s_backBufferFlag = 1;  // 1 back buffer, -1 framebuffer
Texture* s_attachedDepth = nullptr;
uint32_t s_currentFramebuffer = 0;
int32_t s_currentFormat = kSurfaceRGBA8;
int32_t s_currentWidth = -1, s_currentHeight = -1;

void WindowSize(int32_t* w, int32_t* h) {
  *w = Window_GetWidth();
  *h = Window_GetHeight();
  // One bad dimension replaces both: 1280x0 becomes 640x480.
  if (*w <= 0 || *h <= 0) {
    *w = 640;
    *h = 480;
  }
}

void Ready() {
  if (!s_ready) Graphics::InitTargetStack();
}

TargetStackEntry& Top() { return s_entries[s_depth]; }

// Acts on whichever framebuffer GL has bound, so call it while e's own is still bound. Stage 0 is
// left attached. Passing false for clear suits an entry about to be dropped, as PushTarget blanks
// the slot before reuse.
void DetachExtraColour(TargetStackEntry& e, bool clear) {
  if (e.framebuffer == 0) return;
  for (int32_t s = 1; s < s_maxDrawBuffers; ++s) {
    if (e.colourTextures[s] == 0) continue;
    g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(s), GL_TEXTURE_2D, 0, 0);
    if (clear) e.colourTextures[s] = 0;
  }
}

// Only reports: an incomplete framebuffer stays bound and the caller carries on.
void CheckComplete() {
  const GLenum status = g_GL.CheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) g_Console->Output("Framebuffer error: 0x%x\n", status);
}
}  // namespace

namespace Graphics {

void InitTargetStack() {
  s_depth = 0;
  s_entries[0] = TargetStackEntry{};
  WindowSize(&s_entries[0].width, &s_entries[0].height);
  s_currentFramebuffer = 0;
  s_currentFormat = kSurfaceRGBA8;
  s_currentWidth = s_entries[0].width;
  s_currentHeight = s_entries[0].height;
  s_backBufferFlag = 1;
  s_attachedDepth = nullptr;
  GLint n = 1;
  if (GLApi_Loaded()) {
    g_GL.GetIntegerv(GL_MAX_DRAW_BUFFERS, &n);
    // SetDrawBuffers goes back to this value for framebuffer 0, so it has to be read while the
    // window's framebuffer is bound.
    g_GL.GetIntegerv(GL_DRAW_BUFFER, &s_backBufferDrawBuffer);
  }
  // Clamped to 1..4 to fit the four-element draw list: a driver offering 8 gives 4.
  s_maxDrawBuffers = n < 1 ? 1 : n > 4 ? 4 : n;
  s_ready = true;
}

// Makes no GL calls; the next function that goes through Ready sets the stack up again.
void ResetTargetStack() {
  s_ready = false;
  s_depth = 0;
  s_backBufferFlag = 1;
  s_currentFramebuffer = 0;
  s_attachedDepth = nullptr;
}

// Binds nothing itself: GL keeps drawing to the old target until SetRenderTarget fills the new
// entry. Null means the stack is full and unchanged.
TargetStackEntry* PushTarget() {
  Ready();
  if (s_depth >= kMaxTargetDepth) return nullptr;
  ++s_depth;
  Top() = TargetStackEntry{};
  return &Top();
}

void PopTarget() {
  if (s_depth > 0) --s_depth;
}

void BindFramebuffer(uint32_t framebuffer, int32_t width, int32_t height, int32_t format) {
  Ready();
  TargetStackEntry& e = Top();
  // Must come before the bind, or the detaching would act on the new framebuffer instead of the
  // old one.
  DetachExtraColour(e, true);
  BindFramebufferChecked(framebuffer, __FILE__, __LINE__);
  e.framebuffer = framebuffer;
  e.width = width;
  e.height = height;
  e.formats[0] = format;
  s_currentFramebuffer = framebuffer;
  s_currentFormat = format;
  s_currentWidth = width;
  s_currentHeight = height;
  SetDrawBuffers();
}

void SetDrawBuffers() {
  if (!GLApi_Loaded()) return;
  const TargetStackEntry& e = Top();
  if (e.framebuffer == 0) {
    g_GL.DrawBuffer(GLenum(s_backBufferDrawBuffer));
    return;
  }
  GLenum list[4] = {GL_COLOR_ATTACHMENT0, 0, 0, 0};
  GLsizei n = 1;
  for (int32_t s = 1; s < s_maxDrawBuffers; ++s) {
    if (e.colourTextures[s] != 0) list[n++] = GL_COLOR_ATTACHMENT0 + GLenum(s);
  }
  g_GL.DrawBuffers(n, list);
}

int32_t GetTargetDepth() { return s_ready ? s_depth : 0; }

int32_t GetTargetFormat() { return s_ready && s_depth > 0 ? s_entries[s_depth - 1].formats[0] : kSurfaceRGBA8; }

TargetStackEntry PeekPreviousTarget() {
  if (!s_ready || s_depth == 0) return TargetStackEntry{};
  return s_entries[s_depth - 1];
}

int32_t GetMaxDrawBuffers() {
  Ready();
  return s_maxDrawBuffers;
}

bool IsBackBufferTarget() { return s_backBufferFlag > 0; }

uint32_t GetTopFramebuffer() { return s_ready ? s_currentFramebuffer : 0; }

// Stage 0 is matched by framebuffer and the higher stages by GL texture name, since those are
// attached to stage 0's framebuffer rather than their own.
bool IsTextureBoundAsTarget(const Texture* t) {
  if (t == nullptr || !t->HasFramebuffer() || !s_ready || s_depth == 0) return false;
  const TargetStackEntry& e = Top();
  if (t->framebuffer == e.framebuffer) return true;
  for (int s = 1; s < 4; ++s) {
    if (e.colourTextures[s] != 0 && e.colourTextures[s] == t->glTexture) return true;
  }
  return false;
}

Texture* FindStageTextureOfFramebuffer(uint32_t framebuffer) {
  for (int s = 0; s < kTextureStages; ++s) {
    Texture* t = GetStageTexture(s);
    if (t != nullptr && t->HasFramebuffer() && t->framebuffer == framebuffer) return t;
  }
  return nullptr;
}

void BindFramebufferChecked(uint32_t framebuffer, const char* file, int line) {
  if (framebuffer == kGLNone) g_Console->Output("File: %s\n, Line: %d\n\n", file, line);
  g_GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GetTargetSize(int32_t* width, int32_t* height) {
  if (!s_ready || s_depth == 0 || s_backBufferFlag > 0) {
    // Asks the window afresh, so a resize shows at once without touching entry 0.
    WindowSize(width, height);
    return;
  }
  *width = s_currentWidth;
  *height = s_currentHeight;
}

int32_t TargetFlip() { return s_backBufferFlag > 0 ? 1 : -1; }

// Also changes what IsBackBufferTarget and GetTargetSize answer. The old flag is returned so that
// the caller can put it back.
int32_t SetTargetFlip(int32_t flag) {
  const int32_t old = s_backBufferFlag;
  s_backBufferFlag = flag;
  return old;
}

Texture* GetAttachedDepthTexture() { return s_attachedDepth; }

void DetachStageColour(int32_t stage) {
  Ready();
  TargetStackEntry& e = Top();
  if (e.framebuffer == 0 || stage < 1 || stage >= s_maxDrawBuffers || e.colourTextures[stage] == 0) return;
  g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(stage), GL_TEXTURE_2D, 0, 0);
  // Zeroed before SetDrawBuffers, which builds its list from these records.
  e.colourTextures[stage] = 0;
  SetDrawBuffers();
}

bool ClearStageColour(int32_t stage) {
  Ready();
  const TargetStackEntry& e = Top();
  if (e.framebuffer == 0 || stage < 1 || stage >= s_maxDrawBuffers || e.colourTextures[stage] == 0) return false;
  const GLenum only = GL_COLOR_ATTACHMENT0 + GLenum(stage);
  // Narrowing the draw list to one attachment keeps the clear off the other stages; SetDrawBuffers
  // below rebuilds the full list from the entry.
  g_GL.DrawBuffers(1, &only);
  g_GL.Disable(GL_SCISSOR_TEST);  // the whole attachment, whatever the viewport
  Clear(0, 0, 1, 1.0f);
  g_GL.Enable(GL_SCISSOR_TEST);
  SetDrawBuffers();
  return true;
}

}  // namespace Graphics

bool SetRenderTarget(int32_t stage, Texture* t, Texture* depth) {
  Graphics::Flush();
  if (stage < 0 || stage >= Graphics::GetMaxDrawBuffers() || t == nullptr) return false;
  // The attachments below need a GL texture name, so a texture without one is uploaded now.
  if (!t->HasGLTexture()) {
    t->ReleaseDevice();
    t->Upload(true, -1, nullptr, 0, 0);
  }
  if (stage > 0) {
    TargetStackEntry& e = Top();
    // An extra stage joins the framebuffer stage 0 has bound. Recording its name lets the detach
    // functions and IsTextureBoundAsTarget find it later.
    if (e.framebuffer != 0) {
      g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(stage), GL_TEXTURE_2D, t->glTexture, 0);
      e.colourTextures[stage] = t->glTexture;
      e.formats[stage] = t->format;
      Graphics::SetDrawBuffers();
    }
  } else if (t->HasFramebuffer()) {
    Graphics::BindFramebuffer(t->framebuffer, t->width, t->height, t->format);
    s_backBufferFlag = -1;
    // A separate depth texture takes precedence over the target's own depth.
    Texture* source = depth != nullptr ? depth : t;
    if ((source->flags & kTexDepthTarget) != 0 && source->HasGLTexture()) {
      const GLenum point = g_GLCaps.packedDepthStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
      g_GL.FramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, source->glTexture, 0);
      s_attachedDepth = source;
      if (source->stencilBuffer != kGLNone && source->stencilBuffer != 0) {
        g_GL.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, source->stencilBuffer);
      }
    }
  }
  if (GLApi_Loaded()) CheckComplete();
  return true;
}

bool RestoreRenderTarget() {
  Graphics::Flush();
  Ready();
  if (s_depth == 0) return false;
  // Done while the top framebuffer is still bound, so its extra textures do not stay attached
  // after the switch.
  DetachExtraColour(Top(), false);
  const TargetStackEntry& below = s_entries[s_depth - 1];
  Graphics::BindFramebufferChecked(below.framebuffer, __FILE__, __LINE__);
  s_currentFramebuffer = below.framebuffer;
  s_currentFormat = below.formats[0];
  s_currentWidth = below.width;
  s_currentHeight = below.height;
  --s_depth;
  // Only reaching entry 0 means the window again: going from depth 2 to 1 leaves the flag at -1.
  if (s_depth == 0) {
    s_backBufferFlag = 1;
    s_attachedDepth = nullptr;
  }
  return true;
}
