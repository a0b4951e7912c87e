/*
 * Limits text to its frame with stencil marks, one scope on a stack for each open clip. Begin
 * draws a strip that writes the scope's mark without touching colour, then sets the tests the text
 * is drawn under; End draws the strip again to zero the marks. Both flush before changing states,
 * so geometry already batched is drawn under the states it was queued for. Every Begin needs an
 * End with the same frame size and transform, or marks stay behind.
 */
#include "runtime/text/text_clip.h"

#include <vector>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/render_values.h"
#include "runtime/gfx/texture_table.h"

namespace {

std::vector<RenderStateBlock> s_scopes;
// The caller's states, meaningful only while s_scopes is not empty.
RenderStateBlock s_saved;

void Set(int32_t state, uint32_t value) {
  // Zero is a real setting, a state switched off, so it is written; only the marker value is
  // skipped.
  if (value != kRenderStateUnchanged) g_States.SetRenderState(state, value);
}

RenderStateBlock Current() {
  RenderStateBlock b;
  b.stencilRef = g_States.GetRenderState(kRS_StencilRef);
  b.stencilEnable = g_States.GetRenderState(kRS_StencilEnable);
  b.stencilFunc = g_States.GetRenderState(kRS_StencilFunc);
  b.stencilPass = g_States.GetRenderState(kRS_StencilPass);
  b.colourWriteEnable = g_States.GetRenderState(kRS_ColourWriteEnable);
  b.zWriteEnable = g_States.GetRenderState(kRS_ZWriteEnable);
  b.alphaTestEnable = g_States.GetRenderState(kRS_AlphaTestEnable);
  b.alphaTestRef = g_States.GetRenderState(kRS_AlphaRef);
  b.alphaTestFunc = g_States.GetRenderState(kRS_AlphaFunc);
  return b;
}

// One white strip over the frame at the current depth, sent at once.
void DrawFrame(float frameWidth, float frameHeight) {
  const TexturePage* white = GR_Texture_Lookup(GR_D3D_GetWhiteTexture());
  auto* v = static_cast<VertexPC*>(Graphics::AllocVerts(kPrimTriangleStrip, white != nullptr ? white->texture : nullptr,
                                                       kLayoutPositionColour, 4));
  if (v != nullptr) {
    const float z = GR_Draw_GetDepth();
    const float r = frameWidth + 1.0f;
    const float b = frameHeight + 1.0f;
    v[0] = {0.0f, 0.0f, z, 0xFFFFFFFFu};
    v[1] = {r, 0.0f, z, 0xFFFFFFFFu};
    v[2] = {0.0f, b, z, 0xFFFFFFFFu};
    v[3] = {r, b, z, 0xFFFFFFFFu};
  }
  // The flush draws the strip under the states just set; left in the batch, it would be drawn
  // under the ones set next.
  Graphics::Flush();
}

// The frame is drawn only where its strip has coverage.
void FrameAlphaTest() {
  g_States.SetRenderState(kRS_AlphaTestEnable, 1);
  g_States.SetRenderState(kRS_AlphaRef, 0);
  g_States.SetRenderState(kRS_AlphaFunc, kCmpGreater);
}

}  // namespace

void RenderStateBlock_Apply(const RenderStateBlock& b) {
  Set(kRS_StencilRef, b.stencilRef);
  Set(kRS_StencilEnable, b.stencilEnable);
  Set(kRS_StencilFunc, b.stencilFunc);
  Set(kRS_StencilPass, b.stencilPass);
  Set(kRS_ColourWriteEnable, b.colourWriteEnable);
  Set(kRS_ZWriteEnable, b.zWriteEnable);
  Set(kRS_AlphaTestEnable, b.alphaTestEnable);
  Set(kRS_AlphaRef, b.alphaTestRef);
  Set(kRS_AlphaFunc, b.alphaTestFunc);
}

bool TextClip_Needed(float textWidth, float textHeight, float frameWidth, float frameHeight) {
  // Either axis is enough and the test is strict: in a frame 100 wide, a text of 102 is left alone
  // and one of 103 is clipped.
  return textWidth > frameWidth + 2.0f || textHeight > frameHeight + 2.0f;
}

void TextClip_Begin(float frameWidth, float frameHeight) {
  Graphics::Flush();
  // Saving again in a nested scope would record the clip's own states and lose the caller's.
  if (s_scopes.empty()) {
    s_saved = Current();
    g_States.SetRenderState(kRS_StencilEnable, 1);
  }
  RenderStateBlock scope;
  // Counted before the push, so the outermost mark is 1 and a stencil of 0 means unmarked.
  scope.stencilRef = static_cast<uint32_t>(s_scopes.size() + 1);
  scope.stencilFunc = kCmpGreater;
  scope.stencilPass = kOpReplace;
  scope.colourWriteEnable = 0;
  s_scopes.push_back(scope);
  RenderStateBlock_Apply(scope);
  FrameAlphaTest();
  DrawFrame(frameWidth, frameHeight);

  const size_t open = s_scopes.size();
  // In the outermost scope a pixel the text covers steps from 1 to 2; 1 <= 2 still passes, so
  // overlapping glyphs draw there too.
  g_States.SetRenderState(kRS_StencilPass, kOpIncrement);
  g_States.SetRenderState(kRS_StencilFunc, open < 2 ? kCmpLessEqual : kCmpEqual);
  g_States.SetRenderState(kRS_ColourWriteEnable, open <= 1 ? s_saved.colourWriteEnable : 0);
  g_States.SetRenderState(kRS_ZWriteEnable, open <= 1 ? s_saved.zWriteEnable : 0);
  // The strip needed the alpha test; for a caller that had it off, the text is drawn without it.
  if (s_saved.alphaTestEnable == 0) {
    g_States.SetRenderState(kRS_AlphaTestEnable, 0);
    g_States.SetRenderState(kRS_AlphaRef, s_saved.alphaTestRef);
    g_States.SetRenderState(kRS_AlphaFunc, s_saved.alphaTestFunc);
  }
}

void TextClip_End(float frameWidth, float frameHeight) {
  if (s_scopes.empty()) return;
  Graphics::Flush();
  FrameAlphaTest();
  g_States.SetRenderState(kRS_StencilPass, kOpZero);
  // Every pixel at or above this scope's mark is cleared, the ones the text
  // stepped up included, so no mark is left for a later clip to meet.
  g_States.SetRenderState(kRS_StencilFunc, kCmpLessEqual);
  g_States.SetRenderState(kRS_ColourWriteEnable, 0);
  g_States.SetRenderState(kRS_ZWriteEnable, 0);
  DrawFrame(frameWidth, frameHeight);
  // Copied because pop_back destroys the element.
  const RenderStateBlock scope = s_scopes.back();
  s_scopes.pop_back();
  RenderStateBlock_Apply(scope);
  // Applied last, so the caller's nine values win over those of the scope.
  if (s_scopes.empty()) RenderStateBlock_Apply(s_saved);
}

int32_t TextClip_Depth() { return static_cast<int32_t>(s_scopes.size()); }
