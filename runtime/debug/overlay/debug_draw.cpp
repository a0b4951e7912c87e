// Screen-space debug drawing: the overlay renderer's matrices and saved state
// around drawing in window pixels.
#include "runtime/gfx/debug_draw.h"

#include "runtime/debug/overlay/debug_timing.h"
#include "runtime/debug/overlay/overlay_renderer.h"
#include "runtime/gfx/builtin_image_texture.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/platform/builtin_images.h"

namespace {

Texture* s_texture = nullptr;
bool s_loaded = false;

}  // namespace

void DebugDraw_Init() {
  g_DebugTimingSpan = 66666.664f;
  DebugTiming_Clear();
  // The timing reset above happens on every call, while the image is fetched once. s_loaded is set
  // before the fetch, so a null result is kept and not asked for again.
  if (s_loaded) return;
  s_loaded = true;
  s_texture = Graphics_LoadBuiltinImage(kBuiltinImageDebugDraw);
}

void DebugDraw_Begin() {
  // Saving must come first, because the two calls after it overwrite device state that
  // DebugDraw_End puts back; each Begin therefore needs its End.
  OverlayRenderer_SaveStates();
  ImGui_ImplKwGfx_SetupRenderState();
  GR_D3D_SetProjection(true, 1.0f, 32000.0f);
  Graphics::SetTexture(Shader_BaseTextureStage(), s_texture);
}

void DebugDraw_End() {
  Graphics::SetTexture(Shader_BaseTextureStage(), nullptr);
  OverlayRenderer_RestoreStates();
}
