/*
 * Looks up an image's bytes by index and hands them to the texture loader, or returns null without
 * data.
 */
#include "runtime/gfx/builtin_image_texture.h"

#include "runtime/gfx/texture.h"
#include "runtime/platform/builtin_images.h"

Texture* Graphics_LoadBuiltinImage(int32_t index) {
  const uint8_t* data = BuiltinImages_Data(index);
  if (data == nullptr) return nullptr;
  return Texture::CreateFromFile(data, BuiltinImages_Size(index), nullptr, kSurfaceRGBA8, true);
}
