/*
 * Draws a circle on a temporary surface, reads the pixels back and makes them the picture of a
 * sprite that already exists.
 */
#include <memory>
#include <cstdint>

#include "runtime/gfx/primitives.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/bitmap.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/sprite/sprite_load.h"

namespace {

constexpr int32_t kPlaceholderSide = 64;

}  // namespace

int32_t Sprite_MakePlaceholder(int32_t index) {
  CSprite* sprite = Sprite_Get(index);
  if (sprite == nullptr) return -1;
  const int32_t surface = GR_Surface_Create(kPlaceholderSide, kPlaceholderSide, -1, kSurfaceRGBA8);
  if (surface < 0) return -1;
  if (!GR_Surface_SetTarget(0, surface, -1)) {
    GR_Surface_Free(surface, false);
    return -1;
  }
  const float centre = kPlaceholderSide / 2.0f;
  // Centre and radius are both 32, so the circle reaches the edges of the 64-pixel square.
  GR_Draw_Circle(false, centre, centre, centre);
  uint8_t* pixels = GR_Surface_Screenshot_Part(surface, 0, 0, kPlaceholderSide, kPlaceholderSide);
  if (pixels != nullptr) {
    const std::unique_ptr<IBitmap> bitmap = Sprite_PixelsAsBitmap(pixels, kPlaceholderSide, kPlaceholderSide);
    MemoryManager::Free(pixels);
    sprite->ReplaceFromBitmap(bitmap.get(), true, true, true, false, 0, 0, false);
  }
  // The target is released before the surface is freed, so later drawing is not left aimed at a
  // surface that is gone.
  GR_Surface_ResetTarget();
  GR_Surface_Free(surface, false);
  return index;
}
