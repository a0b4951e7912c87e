// Clipping a framed text item to its frame with the stencil buffer: the frame is
// marked, the text drawn where the mark is, then the mark is cleared and the
// stencil, colour-write, depth-write and alpha-test states put back as they were.
// Scopes nest (a clipped text drawn while another is clipping).
#pragma once

#include <cstdint>

// Nine render states, each a value or kRenderStateUnchanged.
constexpr uint32_t kRenderStateUnchanged = 0xCAFEBABEu;
struct RenderStateBlock {
  uint32_t stencilRef = kRenderStateUnchanged;
  uint32_t stencilEnable = kRenderStateUnchanged;
  uint32_t stencilFunc = kRenderStateUnchanged;
  uint32_t stencilPass = kRenderStateUnchanged;
  uint32_t colourWriteEnable = kRenderStateUnchanged;
  uint32_t zWriteEnable = kRenderStateUnchanged;
  uint32_t alphaTestEnable = kRenderStateUnchanged;
  uint32_t alphaTestRef = kRenderStateUnchanged;
  uint32_t alphaTestFunc = kRenderStateUnchanged;
};
// Sets every state of the block that holds a value.
void RenderStateBlock_Apply(const RenderStateBlock& block);

// Whether a laid-out size overflows the frame (by more than the 2-pixel slack).
bool TextClip_Needed(float textWidth, float textHeight, float frameWidth, float frameHeight);
// Marks (0, 0) .. (frame width + 1, frame height + 1) in the current transform and
// sets the states that draw only inside it.
void TextClip_Begin(float frameWidth, float frameHeight);
// Clears the mark and restores the states of the scope (all of them after the
// outermost scope).
void TextClip_End(float frameWidth, float frameHeight);
// Open scopes.
int32_t TextClip_Depth();
