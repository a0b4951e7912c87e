// Building a collision mask over a sprite's bounding box, from frame pixels or
// from the box's shape, and remaking a sprite's masks at run time. The leftmost
// pixel of a byte is its top bit.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "runtime/gfx/pixel_transfer.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/collision_room_access.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"

void CSprite::BuildShapeMask(const uint8_t* previous, std::vector<uint8_t>* mask, const uint32_t* pixels,
                             size_t pixelCount, int32_t maskKind, uint32_t tolerance) const {
  const uint32_t row = MaskRowBytes(), rows = MaskRows();
  const int32_t left = Real_ToInt32(bboxLeft), top = Real_ToInt32(bboxTop);
  const int32_t right = Real_ToInt32(bboxRight), bottom = Real_ToInt32(bboxBottom);
  mask->assign(size_t(row) * rows, 0);
  auto set = [&](int32_t x, int32_t y) {
    const uint32_t dx = uint32_t(x - left);
    (*mask)[(dx >> 3) + size_t(y - top) * row] |= uint8_t(0x80u >> (dx & 7));
  };
  if (maskKind == MASK_KIND_PRECISE) {
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right; ++x) {
        // A box may reach past the frame (manual boxes are not clamped); pixels
        // there are not the frame's, whatever index they would wrap to.
        if (x < 0 || y < 0 || x >= width) continue;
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

namespace {

// A frame's pixels read back from its page into a frame-sized RGBA bitmap
// (alpha in the top byte of each word), the cropped image at its offset.
// Empty when the frame, its page or the page's texture is missing; a page in
// another pixel format is refused with an error.
std::vector<uint32_t> FramePixels(const CSprite* s, int32_t frame) {
  std::vector<uint32_t> out;
  if (frame < 0 || frame >= s->frameCount || s->kind != SPRITE_KIND_BITMAP) return out;
  const TPageEntry* e = s->GetFrameTPE(frame);
  if (e == nullptr || s->width <= 0 || s->height <= 0) return out;
  TexturePage* page = GR_Texture_Get(e->texture, false, false, false, true);
  if (page == nullptr || page->texture == nullptr) return out;
  if (page->texture->format != kSurfaceRGBA8) {
    Code_Error("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
               GR_Surface_FormatName(page->texture->format), GR_Surface_FormatName(kSurfaceRGBA8));
    return out;
  }
  if (e->w <= 0 || e->h <= 0) return out;
  uint8_t* read = Graphics::ReadTexturePixels(page->texture, e->x, e->y, e->w, e->h);
  if (read == nullptr) return out;
  out.assign(size_t(s->width) * size_t(s->height), 0);
  // Nearest sampling from the page's rectangle to the crop (they differ when
  // the page was scaled), clipped to the frame.
  const int32_t cw = std::max<int32_t>(e->cropWidth, 1), ch = std::max<int32_t>(e->cropHeight, 1);
  for (int32_t y = 0; y < ch; ++y) {
    const int32_t fy = e->yOffset + y;
    if (fy < 0 || fy >= s->height) continue;
    const int32_t sy = std::min<int32_t>(int32_t(int64_t(y) * e->h / ch), e->h - 1);
    for (int32_t x = 0; x < cw; ++x) {
      const int32_t fx = e->xOffset + x;
      if (fx < 0 || fx >= s->width) continue;
      const int32_t sx = std::min<int32_t>(int32_t(int64_t(x) * e->w / cw), e->w - 1);
      uint32_t p;
      std::memcpy(&p, read + (size_t(sy) * size_t(e->w) + size_t(sx)) * 4, 4);
      out[size_t(fy) * size_t(s->width) + size_t(fx)] = p;
    }
  }
  MemoryManager::Free(read);
  return out;
}

}  // namespace

CBitmap32 CSprite::FrameBitmapOrPage(int32_t frame) const {
  if (frame < 0 || frame >= frameCount || kind != SPRITE_KIND_BITMAP) return CBitmap32();
  if (size_t(frame) < frameBitmaps.size() && frameBitmaps[size_t(frame)].HasPixels()) {
    return frameBitmaps[size_t(frame)];
  }
  const std::vector<uint32_t> pixels = FramePixels(this, frame);
  if (pixels.empty()) return CBitmap32();
  return CBitmap32(pixels.data(), width, height, false, false, true);
}

void CSprite::CropOwnedEntries(const std::vector<std::vector<uint32_t>>& pixels) {
  // Only frames the sprite keeps as whole-frame bitmaps, drawn through entries of its own.
  if (onDataPages || frameCount < 1 || ownedEntries.size() != size_t(frameCount) ||
      frameBitmaps.size() != size_t(frameCount) || pixels.size() != size_t(frameCount)) {
    return;
  }
  for (int32_t f = 0; f < frameCount; ++f) {
    const std::vector<uint32_t>& px = pixels[size_t(f)];
    if (px.size() != size_t(width) * size_t(height)) continue;
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (size_t i = 0; i < px.size(); ++i) {
      if ((px[i] & 0xFF000000u) == 0) continue;
      const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
      l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
    }
    TPageEntry& e = ownedEntries[size_t(f)];
    // The entry's texture is the whole frame, so the source moves with the target.
    if (l > r) {
      e.x = e.y = e.xOffset = e.yOffset = 0;
      e.w = e.h = e.cropWidth = e.cropHeight = 1;
      continue;
    }
    e.x = e.xOffset = int16_t(l);
    e.y = e.yOffset = int16_t(t);
    e.w = e.cropWidth = int16_t(r - l + 1);
    e.h = e.cropHeight = int16_t(b - t + 1);
  }
}

void CSprite::SetCollisionMask(bool separate, int32_t mode, float left, float top, float right, float bottom,
                               int32_t maskKind, uint32_t tolerance) {
  if (kind != SPRITE_KIND_BITMAP) return;
  ownedMasks.clear();
  // Frames on the data file's pages keep the masks stored with them.
  if (onDataPages) return;
  // Only a rectangle over a box it is given looks at no pixel.
  const bool needPixels = maskKind != MASK_KIND_RECTANGLE || mode == SPRITE_BBOX_AUTOMATIC;
  std::vector<std::vector<uint32_t>> pixels(needPixels ? size_t(std::max(frameCount, 0)) : 0);
  // Frames kept as bitmaps of the sprite's size are read as they are.
  for (int32_t f = 0; f < int32_t(pixels.size()); ++f) {
    const CBitmap32* b = size_t(f) < frameBitmaps.size() ? &frameBitmaps[size_t(f)] : nullptr;
    if (b != nullptr && b->HasPixels() && b->GetWidth() == width && b->GetHeight() == height) {
      pixels[size_t(f)].assign(b->Pixels(), b->Pixels() + size_t(width) * size_t(height));
    } else {
      pixels[size_t(f)] = FramePixels(this, f);
    }
  }
  bboxMode = mode;
  const float maxX = float(width - 1), maxY = float(height - 1);
  if (mode == SPRITE_BBOX_MANUAL) {
    if (maskKind == MASK_KIND_PRECISE || maskKind == MASK_KIND_RECTANGLE) {
      left = std::clamp(left, 0.0f, std::max(maxX, 0.0f));
      right = std::clamp(right, 0.0f, std::max(maxX, 0.0f));
      top = std::clamp(top, 0.0f, std::max(maxY, 0.0f));
      bottom = std::clamp(bottom, 0.0f, std::max(maxY, 0.0f));
    }
  } else if (mode == SPRITE_BBOX_FULL_IMAGE) {
    left = top = 0;
    right = maxX;
    bottom = maxY;
  } else {
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (const std::vector<uint32_t>& px : pixels) {
      for (size_t i = 0; i < px.size(); ++i) {
        if ((px[i] & 0xFF000000u) <= tolerance) continue;
        const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
        l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
      }
    }
    if (l > r) l = t = r = b = 0;
    left = float(l), top = float(t), right = float(r), bottom = float(b);
    CropOwnedEntries(pixels);
  }
  bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
  ComputeBoundingRadius();
  if (maskKind == MASK_KIND_RECTANGLE || frameCount < 1) return;
  ownedMasks.resize(size_t(frameCount));
  auto frame = [&](int32_t f) -> std::pair<const uint32_t*, size_t> {
    if (size_t(f) >= pixels.size()) return {nullptr, 0};
    return {pixels[size_t(f)].data(), pixels[size_t(f)].size()};
  };
  for (int32_t f = 0; f < frameCount; ++f) {
    const auto [px, count] = frame(f);
    // Without separate masks every mask also holds frame 0's pixels.
    const uint8_t* joined = !separate && f > 0 ? ownedMasks[0].data() : nullptr;
    BuildShapeMask(joined, &ownedMasks[size_t(f)], px, count, maskKind, tolerance);
  }
}

void Sprite_RefreshInstanceBoxes(int32_t sprite) {
  if (g_RunRoom == nullptr) return;
  auto refresh = [sprite](CInstance* in) {
    if ((in->i_maskindex >= 0 ? in->i_maskindex : in->i_spriteindex) != sprite) return;
    in->i_flags |= INSTANCE_FLAG_BBOX_DIRTY;
    in->QueueSpatialUpdate();
  };
  CollisionRoom_ForEachActive([&](CInstance* in) {
    refresh(in);
    return true;
  });
  CollisionRoom_ForEachDeactivated(refresh);
}
