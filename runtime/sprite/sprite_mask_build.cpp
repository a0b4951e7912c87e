// Building a collision mask over a sprite's bounding box, from frame pixels or
// from the box's shape. The leftmost pixel of a byte is its top bit.
#include <cmath>

#include "runtime/sprite/sprite.h"

void CSprite::BuildShapeMask(const uint8_t* previous, std::vector<uint8_t>* mask, const uint32_t* pixels,
                             size_t pixelCount, int32_t maskKind, uint32_t tolerance) const {
  const uint32_t row = MaskRowBytes(), rows = MaskRows();
  const int32_t left = int32_t(bboxLeft), top = int32_t(bboxTop);
  const int32_t right = int32_t(bboxRight), bottom = int32_t(bboxBottom);
  mask->assign(size_t(row) * rows, 0);
  auto set = [&](int32_t x, int32_t y) {
    const uint32_t dx = uint32_t(x - left);
    (*mask)[(dx >> 3) + size_t(y - top) * row] |= uint8_t(0x80u >> (dx & 7));
  };
  if (maskKind == MASK_KIND_PRECISE) {
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) {
        const size_t at = size_t(x) + size_t(width) * size_t(y);
        if (pixels != nullptr && at < pixelCount && (pixels[at] & 0xFF000000u) > tolerance) set(x, y);
      }
    }
  } else if (maskKind == MASK_KIND_ELLIPSE || maskKind == MASK_KIND_DIAMOND) {
    const float cx = float(left + right) / 2, cy = float(top + bottom) / 2;
    const float rx = cx - float(left) + 0.5f, ry = cy - float(top) + 0.5f;
    if (rx > 0 && ry > 0) {
      for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
          const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
          const bool inside =
              maskKind == MASK_KIND_ELLIPSE ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
          if (inside) set(x, y);
        }
      }
    }
  }
  if (previous != nullptr) {
    for (size_t i = 0; i < mask->size(); ++i) (*mask)[i] |= previous[i];
  }
}
