/*
 * Remembers one yes-or-no fact about the latest depth or stencil clear, with the window size at
 * that moment, and compares the size again at each query.
 */
#include "runtime/gfx/back_buffer_depth.h"

#include "runtime/platform/window.h"

namespace Graphics {

namespace {
bool s_cleared = false;
int32_t s_width = 0, s_height = 0;  // the window's size at that clear
}  // namespace

void BackBuffer_NoteClear(uint32_t flags, int32_t stencil, float depth, bool whole) {
  if ((flags & 6u) == 0) return;
  // Bits 2 and 4 must both be set: clearing one alone drops the fact.
  s_cleared = whole && (flags & 6u) == 6u && stencil == 0 && depth == 1.0f;
  s_width = Window_GetWidth();
  s_height = Window_GetHeight();
}

void BackBuffer_ForgetDepthStencil() { s_cleared = false; }

bool BackBuffer_DepthStencilCleared() {
  return s_cleared && s_width == Window_GetWidth() && s_height == Window_GetHeight();
}

}  // namespace Graphics
