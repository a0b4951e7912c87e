/*
 * Shrinks and resamples tightly packed texels on the CPU. One template does the box filtering for
 * 3-byte and 4-byte texels, stepping through the source in 16.16 fixed point.
 * Texture_ApplyGlobalScale repeats the 4-byte form over a single buffer until the shared scale is
 * used up or a side reaches 1.
 */
#include "runtime/gfx/half_texture.h"

#include <atomic>

#include "runtime/platform/console.h"

namespace {
// Written by the builtin on the main thread, read by decode jobs on workers.
std::atomic<int32_t> s_globalScale{1};

template <int N>
void Half(int32_t nw, int32_t nh, uint8_t* dst, int32_t w, int32_t h, const uint8_t* src) {
  if (nw <= 0 || nh <= 0 || w <= 0 || h <= 0) return;
  // Halving 5 texels to 2 gives a step of 2.5, so the samples start at 0 and 2 and the fifth texel
  // is never read.
  const uint32_t stepX = uint32_t((int64_t(w) << 16) / nw);
  const uint32_t stepY = uint32_t((int64_t(h) << 16) / nh);
  const size_t stride = size_t(w) * N;
  for (int32_t i = 0; i < nh; ++i) {
    const int32_t row = int32_t((uint64_t(i) * stepY) >> 16);
    // At the last row the row itself is used twice, so a source one texel high still averages four
    // values.
    const int32_t row2 = row + 1 < h ? row + 1 : row;
    const uint8_t* a = src + size_t(row) * stride;
    const uint8_t* b = src + size_t(row2) * stride;
    // When shrinking in place, the write position never passes the read position, so no texel is
    // overwritten before it is read.
    uint8_t* out = dst + size_t(i) * size_t(nw) * N;
    for (int32_t j = 0; j < nw; ++j) {
      const int32_t c = int32_t((uint64_t(j) * stepX) >> 16);
      const int32_t c2 = c + 1 < w ? c + 1 : c;
      for (int k = 0; k < N; ++k) {
        out[size_t(j) * N + k] = uint8_t((a[size_t(c) * N + k] + a[size_t(c2) * N + k] + b[size_t(c) * N + k] +
                                          b[size_t(c2) * N + k]) / 4);
      }
    }
  }
}
}  // namespace

void HalfTexture32(int32_t nw, int32_t nh, uint8_t* dst, int32_t w, int32_t h, const uint8_t* src) {
  Half<4>(nw, nh, dst, w, h, src);
}

void HalfTextureRGB(int32_t nw, int32_t nh, uint8_t* dst, int32_t w, int32_t h, const uint8_t* src) {
  g_Console->Output("HalfTextureRGB( %d, %d, 0x%X, %d,%d, 0x%X\n", nw, nh,
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), w, h,
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
  Half<3>(nw, nh, dst, w, h, src);
}

void ScaleTexture(int32_t dw, int32_t dh, uint8_t* dst, int32_t sw, int32_t sh, const uint8_t* src) {
  g_Console->Output("ScaleTexture( %d, %d, 0x%X, %d,%d, 0x%X\n", dw, dh,
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(dst)), sw, sh,
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(src)));
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // Going from 2 texels to 4 gives a step of 0.5, which picks source columns 0, 0, 1, 1.
  const uint32_t stepX = uint32_t((int64_t(sw) << 16) / dw);
  const uint32_t stepY = uint32_t((int64_t(sh) << 16) / dh);
  for (int32_t y = 0; y < dh; ++y) {
    int32_t sy = int32_t((uint64_t(y) * stepY) >> 16);
    if (sy >= sh) sy = sh - 1;
    const auto* row = reinterpret_cast<const uint32_t*>(src) + size_t(sy) * size_t(sw);
    auto* out = reinterpret_cast<uint32_t*>(dst) + size_t(y) * size_t(dw);
    for (int32_t x = 0; x < dw; ++x) {
      int32_t sx = int32_t((uint64_t(x) * stepX) >> 16);
      if (sx >= sw) sx = sw - 1;
      out[x] = row[sx];
    }
  }
}

// Relaxed order is enough because the number stands alone and publishes no other data.
int32_t GR_Texture_GetGlobalScale() { return s_globalScale.load(std::memory_order_relaxed); }
void GR_Texture_SetGlobalScale(int32_t scale) { s_globalScale.store(scale > 0 ? scale : 1, std::memory_order_relaxed); }

void Texture_ApplyGlobalScale(uint8_t* pixels, int32_t* width, int32_t* height) {
  int32_t s = GR_Texture_GetGlobalScale();
  if (s <= 1 || pixels == nullptr) return;
  while (*width > 1 && *height >= 2) {
    const int32_t nw = *width / 2;
    const int32_t nh = *height / 2;
    HalfTexture32(nw, nh, pixels, *width, *height, pixels);
    *width = nw;
    *height = nh;
    // Scale 4 halves, drops to 2, halves again and stops here, so 8 x 8 ends as 2 x 2.
    if (s < 4) break;
    s /= 2;
  }
}
