// Clearing the current target: the direct clear, and the full-target quad that
// "-intel" asks for instead.
#include <cstring>

#include "runtime/gfx/back_buffer_depth.h"
#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/script_shader.h"
#include "runtime/gfx/shader_manager.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/debug_frame_figures.h"
#include "runtime/platform/matrix.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/window.h"

namespace {
uint32_t s_lastClearColour = 0;


// Colour, depth and stencil are bits 1, 2 and 4 of flags, so 6 clears depth and stencil and leaves
// colour alone. GL's clear obeys the colour, depth and stencil write masks, so each plane being
// cleared has its writes switched on first. The saved states come back at the end.
void DirectClear(uint32_t c, int32_t stencil, uint32_t flags, float d) {
  g_States.SaveStates();
  GLbitfield mask = 0;
  if ((flags & 1) != 0) {
    s_lastClearColour = c;
    // Red sits in the lowest byte and alpha in the highest: 0x80FF0000 clears to blue 1.0 with
    // alpha 128/255, about 0.5.
    g_GL.ClearColor(static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
    g_States.SetRenderState(kRS_ColourWriteEnable, 15);
    g_States.SetRenderState(kRS_BlendEnable, 0);
    mask |= GL_COLOR_BUFFER_BIT;
  } else {
    g_States.SetRenderState(kRS_ColourWriteEnable, 0);
  }
  if ((flags & 2) != 0) {
    g_GL.ClearDepth(d);
    g_States.SetRenderState(kRS_ZWriteEnable, 1);
    mask |= GL_DEPTH_BUFFER_BIT;
  } else {
    g_States.SetRenderState(kRS_ZWriteEnable, 0);
  }
  if ((flags & 4) != 0) {
    g_GL.ClearStencil(stencil);
    g_States.SetRenderState(kRS_StencilWriteMask, 0xFFFFFFFFu);
    g_States.SetRenderState(kRS_StencilEnable, 1);
    mask |= GL_STENCIL_BUFFER_BIT;
  } else {
    g_States.SetRenderState(kRS_StencilEnable, 0);
  }
  // The masks set above must reach the device before the clear, or it would run under the previous
  // ones.
  g_States.ApplyDirtyStates();
  DebugTiming_Begin(0xff808080u, "Clear");
  int32_t vx, vy, vw, vh, tw, th;
  Graphics::GetViewport(&vx, &vy, &vw, &vh);
  Graphics::GetTargetSize(&tw, &th);
  // A viewport with the target's sides swapped also counts as whole, such as 1080x1920 on a
  // 1920x1080 target.
  const bool whole = vx == 0 && vy == 0 && ((vw == tw && vh == th) || (vw == th && vh == tw));
  // The scissor box limits a GL clear, so it is lifted only when the viewport covers the target;
  // otherwise the clear stays inside the box.
  if (whole) g_GL.Disable(GL_SCISSOR_TEST);
  g_GL.Clear(mask);
  if (whole) g_GL.Enable(GL_SCISSOR_TEST);
  if (Graphics::IsBackBufferTarget()) Graphics::BackBuffer_NoteClear(flags, stencil, d, whole);
  DebugTiming_End();
  g_States.RestoreStates(false);
}

// Draws one quad over the viewport with the states chosen so that only the requested planes are
// written. Matrices and shader are fetched and put back by hand, next to the saved render states.
void QuadClear(uint32_t c, int32_t stencil, uint32_t flags, float z) {
  float world[16], view[16], projection[16], identity[16];
  GR_GetMatrix(kMatrixWorld, world);
  GR_GetMatrix(kMatrixView, view);
  GR_GetMatrix(kMatrixProjection, projection);
  g_States.SaveStates();
  Shader* shader = Shader_GetApplied();
  Shader_Select(nullptr);
  g_States.SetRenderState(kRS_BlendEnable, 0);
  g_States.SetRenderState(kRS_AlphaTestEnable, 0);
  g_States.SetRenderState(kRS_Lighting, 0);
  g_States.SetRenderState(kRS_CullMode, 0);
  g_States.SetRenderState(kRS_ColourWriteEnable, (flags & 1) != 0 ? 15 : 0);
  if ((flags & 2) != 0) {
    g_States.SetRenderState(kRS_ZWriteEnable, 1);
    // GL writes no depth while the depth test is off, so a depth clear needs the test as well as
    // the write mask.
    g_States.SetRenderState(kRS_ZTestEnable, 1);
    g_States.SetRenderState(kRS_ZFunc, 8);
  } else {
    g_States.SetRenderState(kRS_ZTestEnable, 0);
    g_States.SetRenderState(kRS_ZWriteEnable, 0);
  }
  if ((flags & 4) != 0) {
    g_States.SetRenderState(kRS_StencilEnable, 1);
    g_States.SetRenderState(kRS_StencilFunc, 8);
    g_States.SetRenderState(kRS_StencilReadMask, 0xFFFFFFFFu);
    g_States.SetRenderState(kRS_StencilWriteMask, 0xFFFFFFFFu);
    g_States.SetRenderState(kRS_StencilPass, 3);
    g_States.SetRenderState(kRS_StencilRef, static_cast<uint32_t>(stencil));
  } else {
    g_States.SetRenderState(kRS_StencilEnable, 0);
  }
  Matrix_BuildIdentity(identity);
  // With identity matrices the corners at -1 and 1 are already clip coordinates, and z passes
  // through unchanged.
  GR_SetMatrices(identity, identity, identity);
  auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleStrip, nullptr, kLayoutPositionColour, 4));
  const VertexPC quad[4] = {{-1, -1, z, c}, {-1, 1, z, c}, {1, -1, z, c}, {1, 1, z, c}};
  if (v != nullptr) std::memcpy(v, quad, sizeof quad);
  // The quad is only batched until here; it has to be drawn before the states, matrices and shader
  // are restored.
  Graphics::Flush();
  g_States.RestoreStates(false);
  GR_SetMatrices(world, view, projection);
  Shader_Select(shader);
}
}  // namespace

namespace Graphics {

void Clear(uint32_t colour, int32_t stencil, uint32_t flags, float depth) {
  if (flags == 0 || !IsInitialised()) return;
  // Maps depth from -1..1 to the 0..1 that ClearDepth takes: 0 becomes 0.5 and 1 stays 1. The quad
  // gets the unmapped depth, as its vertices are in clip space.
  const float d = depth * 0.5f + 0.5f;
  // Geometry batched before the clear must be drawn first, or it would land on top of the cleared
  // target.
  Flush();
  if (g_GR_IntelClearWorkaround) {
    // Drawn as a quad: the back buffer's depth and stencil are not followed.
    if (IsBackBufferTarget()) BackBuffer_ForgetDepthStencil();
    QuadClear(colour, stencil, flags, depth);
  } else {
    DirectClear(colour, stencil, flags, d);
  }
  ++g_BatchStats.clears;
}

}  // namespace Graphics
