// A sprite made of one filled circle, as the rollback players' avatars are.
#include <cstddef>
#include <vector>

#include "runtime/gfx/draw_state.h"
#include "runtime/sprite/sprite.h"

namespace {

constexpr int32_t kCircleImageSize = 64;

}  // namespace

int32_t Sprite_SetCircleImage(int32_t index) {
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return -1;
  // The circle takes the draw colour and alpha of the moment; around it the
  // frame stays clear.
  const uint32_t colour = GR_Draw_GetColour();
  const uint8_t rgba[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16),
                           uint8_t(GR_Draw_GetAlphaByte())};
  std::vector<uint8_t> pixels(size_t(kCircleImageSize * kCircleImageSize * 4), 0);
  const float r = kCircleImageSize / 2.0f;
  for (int32_t y = 0; y < kCircleImageSize; y++) {
    for (int32_t x = 0; x < kCircleImageSize; x++) {
      const float dx = float(x) + 0.5f - r, dy = float(y) + 0.5f - r;
      if (dx * dx + dy * dy > r * r) continue;
      uint8_t* p = &pixels[size_t((y * kCircleImageSize + x) * 4)];
      for (int c = 0; c < 4; c++) p[c] = rgba[c];
    }
  }
  sprite->LoadFromPixels(pixels.data(), kCircleImageSize, kCircleImageSize, 1, false, false, false, 0, 0, true);
  return index;
}
