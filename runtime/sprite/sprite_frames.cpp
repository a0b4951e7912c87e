// Sprites made at run time: frames kept as bitmaps with one texture and one
// owned page entry each, loading them from decoded or encoded images, and the
// box and masks that follow the frames.
#include <algorithm>
#include <cmath>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/gif_decode.h"
#include "runtime/gfx/jpeg_decode.h"
#include "runtime/gfx/png_decode.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_bitmap.h"

namespace {

// Largest side a mask is laid over; boxes beyond it keep no masks.
constexpr float kMaxMaskSide = 32768.0f;

bool BoxFitsMask(float l, float t, float r, float b) {
  return std::isfinite(l) && std::isfinite(t) && std::isfinite(r) && std::isfinite(b) && r >= l && b >= t &&
         r - l < kMaxMaskSide && b - t < kMaxMaskSide;
}

}  // namespace

bool SpriteBox_Usable(float left, float top, float right, float bottom) {
  // Mask lookups turn box edges into int32 pixel positions.
  constexpr float kFarthest = 1073741824.0f;
  for (float v : {left, top, right, bottom}) {
    if (!std::isfinite(v) || std::fabs(v) >= kFarthest) return false;
  }
  return right - left < kMaxMaskSide && bottom - top < kMaxMaskSide;
}

void CSprite::FreeTextures() {
  for (int32_t& id : frameTextures) {
    if (id != -1) GR_Texture_Free(id);
    id = -1;
  }
}

void CSprite::CreateTextures() {
  FreeTextures();
  if (fromGameData) return;
  frameTextures.assign(frameBitmaps.size(), -1);
  // Without a device there is nothing to upload to; the bitmaps still serve
  // masks, copies and saving.
  if (!GR_D3D_Running()) return;
  for (size_t i = 0; i < frameBitmaps.size(); ++i) {
    const SpriteBitmap& b = frameBitmaps[i];
    if (b.Empty()) continue;
    frameTextures[i] = GR_Texture_CreateFromPixels(b.width, b.height, b.pixels.data(),
                                                   int32_t(b.pixels.size() * 4), kSurfaceRGBA8, 0);
    if (preload && frameTextures[i] >= 0) GR_Texture_GetIfResident(frameTextures[i]);
  }
}

void CSprite::BuildOwnedEntries() {
  if (fromGameData) return;
  ownedEntries.assign(frameBitmaps.size(), TPageEntry{});
  frameEntries.clear();
  for (size_t i = 0; i < frameBitmaps.size(); ++i) {
    const SpriteBitmap& b = frameBitmaps[i];
    const int16_t w = int16_t(b.width), h = int16_t(b.height);
    const int32_t texture = i < frameTextures.size() ? frameTextures[i] : -1;
    ownedEntries[i] = TPageEntry{0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture)};
    frameEntries.push_back(&ownedEntries[i]);
  }
}

void CSprite::BuildMasks() {
  ownedMasks.clear();
  if (collisionKind != SPRITE_COLLISION_PRECISE || !transparent || frameCount < 1 || kind != SPRITE_KIND_BITMAP ||
      frameBitmaps.empty() || fromGameData) {
    return;
  }
  if (!BoxFitsMask(bboxLeft, bboxTop, bboxRight, bboxBottom)) return;
  ownedMasks.resize(size_t(frameCount));
  for (int32_t f = 0; f < frameCount; ++f) {
    const SpriteBitmap* b = size_t(f) < frameBitmaps.size() ? &frameBitmaps[size_t(f)] : nullptr;
    // A bitmap of another width would be read with the sprite's row length.
    const bool usable = b != nullptr && b->width == width;
    BuildShapeMask(nullptr, &ownedMasks[size_t(f)], usable ? b->pixels.data() : nullptr,
                   usable ? b->pixels.size() : 0, MASK_KIND_PRECISE, 0);
  }
}

void CSprite::ComputeBoundingBox() {
  ComputeBoundingRadius();
  if (bboxMode == SPRITE_BBOX_MANUAL || kind != SPRITE_KIND_BITMAP) return;
  if (bboxMode == SPRITE_BBOX_FULL_IMAGE || !transparent) {
    bboxLeft = bboxTop = 0;
    bboxRight = float(width - 1);
    bboxBottom = float(height - 1);
    return;
  }
  if (frameCount <= 0) {
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    return;
  }
  std::vector<SpriteBitmap> read;
  const std::vector<SpriteBitmap>* frames = &frameBitmaps;
  if (frameBitmaps.empty()) {
    for (int32_t f = 0; f < frameCount; ++f) {
      SpriteBitmap b = FrameBitmapOrPage(f);
      if (b.Empty()) break;
      read.push_back(std::move(b));
    }
    frames = &read;
  }
  if (frames->empty()) return;
  float l = float(width - 1), t = float(height - 1), r = 0, b = 0;
  for (const SpriteBitmap& bitmap : *frames) {
    float box[4];
    SpriteBitmap_OpaqueBounds(bitmap, box);
    l = std::min(l, box[0]), t = std::min(t, box[1]), r = std::max(r, box[2]), b = std::max(b, box[3]);
  }
  bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
}

void CSprite::SetBBoxMode(int32_t mode) {
  if (mode < SPRITE_BBOX_AUTOMATIC || mode > SPRITE_BBOX_MANUAL || mode == bboxMode) return;
  const float before[4] = {bboxLeft, bboxTop, bboxRight, bboxBottom};
  bboxMode = mode;
  ComputeBoundingBox();
  const bool same = before[0] == bboxLeft && before[1] == bboxTop && before[2] == bboxRight && before[3] == bboxBottom;
  if (same) return;
  if (HasFrameBitmaps()) {
    BuildMasks();
    return;
  }
  RelayMasks(before);
}

void CSprite::SetManualBBox(float left, float top, float right, float bottom) {
  if (bboxMode != SPRITE_BBOX_MANUAL || !SpriteBox_Usable(left, top, right, bottom)) return;
  if (left == bboxLeft && top == bboxTop && right == bboxRight && bottom == bboxBottom) return;
  const float before[4] = {bboxLeft, bboxTop, bboxRight, bboxBottom};
  bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
  if (HasFrameBitmaps()) {
    BuildMasks();
    return;
  }
  RelayMasks(before);
}

void CSprite::RelayMasks(const float before[4]) {
  if (before[0] == bboxLeft && before[1] == bboxTop && before[2] == bboxRight && before[3] == bboxBottom) return;
  const bool owned = !ownedMasks.empty();
  const int32_t count = owned ? int32_t(ownedMasks.size()) : storedMasks != nullptr ? storedMaskCount : 0;
  if (count <= 0 || HasFrameBitmaps()) return;
  const bool oldValid = BoxFitsMask(before[0], before[1], before[2], before[3]);
  const int32_t ol = int32_t(before[0]), ot = int32_t(before[1]), or_ = int32_t(before[2]), ob = int32_t(before[3]);
  const uint32_t oldRow = oldValid ? (uint32_t(or_ - ol + 1) + 7) >> 3 : 0;
  const size_t oldSize = oldValid ? size_t(oldRow) * size_t(ob - ot + 1) : 0;
  std::vector<std::vector<uint8_t>> relaid(static_cast<size_t>(count));
  if (BoxFitsMask(bboxLeft, bboxTop, bboxRight, bboxBottom)) {
    const int32_t l = int32_t(bboxLeft), t = int32_t(bboxTop), r = int32_t(bboxRight), b = int32_t(bboxBottom);
    const uint32_t row = MaskRowBytes();
    for (int32_t k = 0; k < count; ++k) {
      std::vector<uint8_t>& mask = relaid[size_t(k)];
      mask.assign(size_t(row) * MaskRows(), 0);
      const uint8_t* old = owned ? (ownedMasks[size_t(k)].size() >= oldSize ? ownedMasks[size_t(k)].data() : nullptr)
                                 : storedMasks + size_t(k) * oldSize;
      if (old == nullptr || oldSize == 0) continue;
      // Pixels the old box did not cover were never tested: they stay clear.
      for (int32_t y = std::max(t, ot); y <= std::min(b, ob); ++y) {
        for (int32_t x = std::max(l, ol); x <= std::min(r, or_); ++x) {
          const uint32_t ox = uint32_t(x - ol), nx = uint32_t(x - l);
          if ((old[(ox >> 3) + size_t(y - ot) * oldRow] & (0x80u >> (ox & 7))) == 0) continue;
          mask[(nx >> 3) + size_t(y - t) * row] |= uint8_t(0x80u >> (nx & 7));
        }
      }
    }
  } else {
    // A box no mask can be laid over: every mask is empty (nothing solid).
    for (std::vector<uint8_t>& mask : relaid) mask.assign(1, 0);
  }
  ownedMasks.swap(relaid);
}

void CSprite::LoadFromPixels(const uint8_t* rgba, int32_t w, int32_t h, int32_t count, bool precise,
                             bool removeBack, bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  const char* keepName = name;
  const int32_t keepIndex = index;
  Clear();
  name = keepName;
  index = keepIndex;
  transparent = removeBack;
  this->smooth = smooth;
  if (count < 1) count = 1;
  SpriteBitmap whole = SpriteBitmap_FromRGBA(rgba, w, h);
  if (whole.Empty()) {
    g_Console->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
  } else {
    SpriteBitmap_Convert(&whole, removeBack, smooth, keepAlpha);
    width = std::max(w / count, 1);
    height = h;
    // A strip narrower than its frame count gives frames of one column, as
    // many as fit.
    const int32_t frames = std::min(count, w);
    for (int32_t i = 0; i < frames; ++i) frameBitmaps.push_back(SpriteBitmap_Cut(whole, i * width, 0, width, height));
    frameCount = frames;
  }
  bboxMode = SPRITE_BBOX_AUTOMATIC;
  preload = true;
  collisionKind = precise ? SPRITE_COLLISION_PRECISE : SPRITE_COLLISION_RECT;
  originX = xOrigin;
  originY = yOrigin;
  CreateTextures();
  BuildOwnedEntries();
  ComputeBoundingBox();
  BuildMasks();
}

bool CSprite::LoadFromImageData(const uint8_t* bytes, size_t length, int32_t count, bool precise, bool removeBack,
                                bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  if (bytes == nullptr || length < 4) return false;
  int32_t w = 0, h = 0;
  uint8_t* pixels = nullptr;
  void (*release)(uint8_t*) = nullptr;
  if (PNG_IsPNG(bytes, length)) {
    pixels = PNG_Decode(bytes, length, &w, &h, 0);
    release = PNG_FreePixels;
  } else if (bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8') {
    pixels = ReadGIF(bytes, length, &w, &h, false);
    release = GIF_FreePixels;
  } else if (bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
    pixels = ReadJPEG(bytes, length, &w, &h);
    release = JPEG_FreePixels;
  }
  if (pixels == nullptr) return false;
  const bool usable = w > 0 && h > 0;
  if (usable) LoadFromPixels(pixels, w, h, count, precise, removeBack, smooth, xOrigin, yOrigin, keepAlpha);
  release(pixels);
  return usable;
}

void CSprite::ReplaceFromBitmap(const SpriteBitmap& bitmap, bool precise, bool removeBack, bool smooth,
                                bool preloadFlag, int32_t xOrigin, int32_t yOrigin, bool keepAlpha) {
  const char* keepName = name;
  const int32_t keepIndex = index;
  Clear();
  name = keepName;
  index = keepIndex;
  frameCount = 1;
  width = std::max(bitmap.width, 1);
  height = std::max(bitmap.height, 1);
  bboxMode = SPRITE_BBOX_AUTOMATIC;
  transparent = removeBack;
  this->smooth = smooth;
  preload = preloadFlag;
  collisionKind = precise ? SPRITE_COLLISION_PRECISE : SPRITE_COLLISION_RECT;
  originX = xOrigin;
  originY = yOrigin;
  SpriteBitmap frame = bitmap;
  SpriteBitmap_Convert(&frame, removeBack, smooth, keepAlpha);
  frameBitmaps.push_back(std::move(frame));
  CreateTextures();
  BuildOwnedEntries();
  ComputeBoundingBox();
  BuildMasks();
}

void CSprite::AddFrameFromBitmap(const SpriteBitmap& bitmap, bool removeBack, bool smooth, bool keepAlpha) {
  if (frameCount <= 0) {
    width = std::max(bitmap.width, 1);
    height = std::max(bitmap.height, 1);
  }
  SpriteBitmap frame = bitmap;
  SpriteBitmap_Convert(&frame, removeBack, smooth, keepAlpha);
  SpriteBitmap_Resize(&frame, width, height);
  // Frames and bitmaps stay one to one whatever came before.
  frameBitmaps.resize(size_t(std::max(frameCount, 0)));
  frameBitmaps.push_back(std::move(frame));
  frameCount = int32_t(frameBitmaps.size());
  CreateTextures();
  BuildOwnedEntries();
  if (bboxMode != SPRITE_BBOX_AUTOMATIC) {
    ComputeBoundingBox();
  } else {
    bool all = true;
    for (const SpriteBitmap& b : frameBitmaps) all = all && !b.Empty();
    if (all) {
      float box[4];
      SpriteBitmap_OpaqueBounds(frameBitmaps.back(), box);
      if (frameCount == 1) {
        bboxLeft = box[0], bboxTop = box[1], bboxRight = box[2], bboxBottom = box[3];
      } else {
        bboxLeft = std::min(bboxLeft, box[0]), bboxTop = std::min(bboxTop, box[1]);
        bboxRight = std::max(bboxRight, box[2]), bboxBottom = std::max(bboxBottom, box[3]);
      }
    }
  }
  BuildMasks();
}

bool CSprite::GenerateAllFrameBitmaps() {
  if (kind != SPRITE_KIND_BITMAP) return false;
  std::vector<SpriteBitmap> made;
  for (int32_t f = 0; f < frameCount; ++f) {
    SpriteBitmap b = FrameBitmapOrPage(f);
    if (b.Empty()) return false;
    made.push_back(std::move(b));
  }
  frameBitmaps.swap(made);
  return true;
}
