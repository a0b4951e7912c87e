#include "runtime/gfx/draw_state_stub.h"

#include <algorithm>

namespace {
float s_alpha = 1.0f;
float s_depth = 0.0f;
bool s_cornerId = false;
// Corner codes in the lowest bit of red (bit 0) and of blue (bit 16).
constexpr uint32_t kCornerCodes[4] = {0x000000, 0x000001, 0x010000, 0x010001};
}  // namespace

// Stubs until 2D primitives land: the draw alpha and depth are plain values.
float GR_Draw_GetAlpha() { return s_alpha; }
void GR_Draw_SetAlpha(float alpha) { s_alpha = alpha; }
float GR_Draw_GetDepth() { return s_depth; }
void GR_SetDrawDepth(float depth) { s_depth = std::clamp(depth, -16000.0f, 16000.0f); }
bool GR_Draw_CornerIdMode() { return s_cornerId; }
void GR_Draw_SetCornerIdMode(bool on) { s_cornerId = on; }

// Stub until sprites land: the expansion the texture drawing relies on.
void GR_Draw_QuadColours(uint32_t colour, float alpha, uint32_t out[4]) {
  const float scaled = alpha * 255.0f;
  const uint32_t a = scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
  const uint32_t c = (a << 24) | (colour & 0xFFFFFFu);
  for (int i = 0; i < 4; ++i) out[i] = s_cornerId ? ((c & ~0x010001u) | kCornerCodes[i]) : c;
}

// Stub until cameras land: no camera is active.
bool GR_ActiveCameraIsPerspective() { return false; }
