// Graphics back-end services that the window uses: the screen render target and
// PNG decoding for the window icon (stubs until the graphics back end lands).
#pragma once

#include <cstddef>
#include <cstdint>

class Texture;

// Stands for Texture::CreateRenderTarget (width, height, mip flags, format):
// the render target the application draws into; null when it cannot be made.
Texture* Texture_CreateRenderTarget(int32_t width, int32_t height, int32_t mipFlags, int32_t format);
// Stands for Texture::Free: destroys a texture and its framebuffer (null is ignored).
void Texture_Free(Texture* texture);

// Decodes a PNG in memory to 32-bit RGBA pixels (bytes R, G, B, A); null when it
// cannot. The pixels are freed with PNG_FreePixels.
uint8_t* PNG_Decode(const void* bytes, size_t length, int32_t* width, int32_t* height, int32_t mipLimit);
void PNG_FreePixels(uint8_t* pixels);
