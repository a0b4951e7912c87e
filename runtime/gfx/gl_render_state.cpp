// How each render state becomes OpenGL calls, or values kept for the built-in
// shaders; and the viewport and scissor, flipped in y on the back buffer.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/gfx/gl_api.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/target_stack.h"
#include "runtime/platform/window.h"

namespace {
// The start values repeat OpenGL's own defaults for the stencil operations, stencil function and
// blend equations, while the blend factors start as ordinary alpha blending. The initialiser is
// positional, so reordering the struct's fields without reordering these values assigns them to
// the wrong states.
Graphics::FixedFunctionState s_ff = {
    false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0, false, {0, 0, 0, 1},
    0.0f, 1.0f, false, GL_KEEP, GL_KEEP, GL_KEEP, GL_ALWAYS, 0, 0xFFFFFFFFu, GL_FUNC_ADD, GL_FUNC_ADD};
// Both rectangles are kept as the caller gave them, before any y flip, so they can be flipped
// afresh for whichever target is current when they are sent again.
int32_t s_viewport[4] = {0, 0, 0, 0};
int32_t s_scissor[4] = {0, 0, 0, 0};

// Render states travel as 32-bit integers, so a float state arrives as its bit pattern: 0x3F800000
// becomes 1.0. Copying the bytes avoids the undefined behaviour of reading through a cast pointer.
float BitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// GL takes all four factors in one call, so a change to one resends the other three from s_ff. The
// new factor must be stored before this runs.
void SendBlendFunc() { g_GL.BlendFuncSeparate(s_ff.srcBlend, s_ff.dstBlend, s_ff.srcBlendAlpha, s_ff.dstBlendAlpha); }
void SendStencilOp() {
  g_GL.StencilOp(s_ff.stencilFail, s_ff.stencilZFail, s_ff.stencilPass);
}
void SendStencilFunc() {
  g_GL.StencilFunc(s_ff.stencilFunc, s_ff.stencilRef, s_ff.stencilReadMask);
}

// In 64 bits: a script's rectangle (or a room of any size) may lie anywhere.
int32_t FlippedY(int32_t y, int32_t height) {
  // GL measures y from the bottom edge. On a back buffer 720 high, a rectangle at y 100 with
  // height 200 starts at 720 - (100 + 200) = 420; on other targets y passes through unchanged.
  if (!Graphics::IsBackBufferTarget()) return y;
  return int32_t(std::clamp<int64_t>(int64_t(Window_GetHeight()) - (int64_t(y) + height), INT32_MIN, INT32_MAX));
}
}  // namespace

namespace Graphics {

const FixedFunctionState& GetFixedFunctionState() { return s_ff; }

uint32_t MapBlendFactor(uint32_t v) {
  switch (v) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ZERO;
  }
}

// The alpha channel has its own factors: a colour factor is replaced by its alpha counterpart, so
// 9 gives GL_DST_ALPHA here but GL_DST_COLOR in MapBlendFactor. The remaining values share that
// table, including its GL_ZERO for unknown ones.
uint32_t MapAlphaBlendFactor(uint32_t v) {
  switch (v) {
    case 3: return GL_SRC_ALPHA;
    case 4: return GL_ONE_MINUS_SRC_ALPHA;
    case 9: return GL_DST_ALPHA;
    case 10: return GL_ONE_MINUS_DST_ALPHA;
    default: return MapBlendFactor(v);
  }
}

// Value 1 computes destination minus source and value 2 source minus destination. Zero and unknown
// values add.
uint32_t MapBlendEquation(uint32_t v) {
  switch (v) {
    case 1: return GL_FUNC_REVERSE_SUBTRACT;
    case 2: return GL_FUNC_SUBTRACT;
    case 3: return GL_MIN;
    case 4: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

uint32_t MapCompareFunc(uint32_t v) {
  switch (v) {
    case 1: return GL_NEVER;
    case 2: return GL_LESS;
    case 3: return GL_EQUAL;
    case 4: return GL_LEQUAL;
    case 5: return GL_GREATER;
    case 6: return GL_NOTEQUAL;
    case 7: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

uint32_t MapStencilOp(uint32_t v) {
  switch (v) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4:
    case 7: return GL_INCR;
    case 5:
    case 8: return GL_DECR;
    case 6: return GL_INVERT;
    default: return GL_KEEP;
  }
}

// Framebuffer targets are drawn flipped relative to the back buffer, so the
// winding counted as front swaps with the target.
int32_t MapFrontFace(uint32_t cullMode) {
  // The answer holds only for the target current at this call. After a switch between the back
  // buffer and a framebuffer, the cull state has to be applied again for the winding to match.
  const bool back = IsBackBufferTarget();
  if (cullMode == 1) return back ? GL_CCW : GL_CW;
  if (cullMode == 2) return back ? GL_CW : GL_CCW;
  return -1;
}

float MapFilter(bool linear) { return linear ? static_cast<float>(GL_LINEAR) : 0.0f; }

// Turns one state into a GL call, a stored value, or both. Alpha test, fog and lighting are only
// stored in s_ff, for readers of GetFixedFunctionState. Nothing here checks GLApi_Loaded, so the
// GL entry points must be loaded first. Unknown states are ignored.
void ApplyRenderState(int32_t state, uint32_t v) {
  switch (state) {
    case kRS_ZTestEnable: v == 0 ? g_GL.Disable(GL_DEPTH_TEST) : g_GL.Enable(GL_DEPTH_TEST); break;
    case kRS_ZWriteEnable: g_GL.DepthMask(v != 0 ? GL_TRUE : GL_FALSE); break;
    case kRS_AlphaTestEnable: s_ff.alphaTest = v != 0; break;
    case kRS_SrcBlend: s_ff.srcBlend = MapBlendFactor(v); SendBlendFunc(); break;
    case kRS_DestBlend: s_ff.dstBlend = MapBlendFactor(v); SendBlendFunc(); break;
    case kRS_CullMode:
      s_ff.cullMode = v;
      if (v == 1 || v == 2) {
        g_GL.Enable(GL_CULL_FACE);
        g_GL.FrontFace(static_cast<GLenum>(MapFrontFace(v)));
      } else {
        g_GL.Disable(GL_CULL_FACE);
      }
      break;
    case kRS_ZFunc: g_GL.DepthFunc(MapCompareFunc(v)); break;
    case kRS_AlphaRef: s_ff.alphaRef = v; break;
    case kRS_BlendEnable: v == 0 ? g_GL.Disable(GL_BLEND) : g_GL.Enable(GL_BLEND); break;
    case kRS_FogEnable: s_ff.fog = v != 0; break;
    case kRS_FogColour:
      // Red sits in the low byte: 0x00FF8000 gives red 0, green 128/255 (about 0.502) and blue 1.
      // The top byte is ignored and alpha stays 1.
      s_ff.fogColour[0] = static_cast<float>(v & 0xFF) / 255.0f;
      s_ff.fogColour[1] = static_cast<float>((v >> 8) & 0xFF) / 255.0f;
      s_ff.fogColour[2] = static_cast<float>((v >> 16) & 0xFF) / 255.0f;
      s_ff.fogColour[3] = 1.0f;
      break;
    case kRS_FogStart: s_ff.fogStart = BitsToFloat(v); break;
    case kRS_FogEnd: s_ff.fogEnd = BitsToFloat(v); break;
    case kRS_Lighting: s_ff.lighting = v != 0; break;
    case kRS_ColourWriteEnable:
      // Bits 0 to 3 enable red, green, blue and alpha, so 7 writes colour and leaves the target's
      // alpha untouched.
      g_GL.ColorMask((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0);
      break;
    case kRS_StencilEnable: v == 0 ? g_GL.Disable(GL_STENCIL_TEST) : g_GL.Enable(GL_STENCIL_TEST); break;
    case kRS_StencilFail: s_ff.stencilFail = MapStencilOp(v); SendStencilOp(); break;
    case kRS_StencilZFail: s_ff.stencilZFail = MapStencilOp(v); SendStencilOp(); break;
    case kRS_StencilPass: s_ff.stencilPass = MapStencilOp(v); SendStencilOp(); break;
    case kRS_StencilFunc: s_ff.stencilFunc = MapCompareFunc(v); SendStencilFunc(); break;
    case kRS_StencilRef: s_ff.stencilRef = static_cast<int32_t>(v); SendStencilFunc(); break;
    case kRS_StencilReadMask: s_ff.stencilReadMask = v; SendStencilFunc(); break;
    case kRS_StencilWriteMask: g_GL.StencilMask(v); break;
    case kRS_SrcBlendAlpha: s_ff.srcBlendAlpha = MapAlphaBlendFactor(v); SendBlendFunc(); break;
    case kRS_DestBlendAlpha: s_ff.dstBlendAlpha = MapAlphaBlendFactor(v); SendBlendFunc(); break;
    case kRS_BlendEquation:
      s_ff.blendEquation = MapBlendEquation(v);
      // One call sets both equations, so the alpha one is resent as last stored.
      g_GL.BlendEquationSeparate(s_ff.blendEquation, s_ff.blendEquationAlpha);
      break;
    case kRS_BlendEquationAlpha:
      s_ff.blendEquationAlpha = MapBlendEquation(v);
      g_GL.BlendEquationSeparate(s_ff.blendEquation, s_ff.blendEquationAlpha);
      break;
    default: break;
  }
}

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Setting the viewport also resets the scissor to the same rectangle, so a narrower scissor must
  // be set after it. The values are recorded even before GL is loaded, which lets
  // RestoreViewportGL send them later.
  s_viewport[0] = s_scissor[0] = x;
  s_viewport[1] = s_scissor[1] = y;
  s_viewport[2] = s_scissor[2] = width;
  s_viewport[3] = s_scissor[3] = height;
  if (!GLApi_Loaded()) return;
  const int32_t gy = FlippedY(y, height);
  g_GL.Enable(GL_SCISSOR_TEST);
  g_GL.Viewport(x, gy, width, height);
  g_GL.Scissor(x, gy, width, height);
}

void SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  s_scissor[0] = x;
  s_scissor[1] = y;
  s_scissor[2] = width;
  s_scissor[3] = height;
  if (!GLApi_Loaded()) return;
  g_GL.Enable(GL_SCISSOR_TEST);
  g_GL.Scissor(x, FlippedY(y, height), width, height);
}

// Gives the rectangle as it was set, not the flipped one GL received. All four pointers are
// written without a check.
void GetViewport(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = s_viewport[0];
  *y = s_viewport[1];
  *width = s_viewport[2];
  *height = s_viewport[3];
}

void GetScissor(int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = s_scissor[0];
  *y = s_scissor[1];
  *width = s_scissor[2];
  *height = s_scissor[3];
}

void RestoreViewportGL() {
  // A viewport with no area, as at start-up, is not sent.
  if (!GLApi_Loaded() || s_viewport[2] <= 0 || s_viewport[3] <= 0) return;
  // Both flips are computed again, since the target or the window height may have changed since
  // the rectangles were set.
  g_GL.Viewport(s_viewport[0], FlippedY(s_viewport[1], s_viewport[3]), s_viewport[2], s_viewport[3]);
  g_GL.Scissor(s_scissor[0], FlippedY(s_scissor[1], s_scissor[3]), s_scissor[2], s_scissor[3]);
}

}  // namespace Graphics
