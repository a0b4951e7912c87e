// Sprites made at run time: frames kept as bitmaps with one texture and one
// owned page entry each, and loading them from decoded or encoded images.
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
