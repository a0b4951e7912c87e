#include "runtime/gfx/target_stack_stub.h"

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/window.h"

// Stubs until the framebuffer binding stack lands: nothing is ever pushed, so the
// back buffer stays the target.
namespace Graphics {
bool IsBackBufferTarget() { return true; }
int32_t GetTargetDepth() { return 0; }
uint32_t GetTopFramebuffer() { return 0; }
bool IsTextureBoundAsTarget(const Texture*) { return false; }

void BindFramebufferChecked(uint32_t framebuffer, const char* file, int line) {
  if (framebuffer == kGLNone) g_Console->Output("File: %s\n, Line: %d\n\n", file, line);
  g_GL.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GetTargetSize(int32_t* width, int32_t* height) {
  int32_t w = Window_GetWidth();
  int32_t h = Window_GetHeight();
  if (w <= 0 || h <= 0) {
    w = 640;
    h = 480;
  }
  *width = w;
  *height = h;
}

int32_t TargetFlip() { return 1; }
}  // namespace Graphics
