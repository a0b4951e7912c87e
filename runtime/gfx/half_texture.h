// Halving filters (2 x 2 box, truncated) for the texture scale and software mip
// levels, the nearest-neighbour rescale, and the global texture scale itself.
#pragma once

#include <cstdint>

// Halves 32-bit texels from (width, height) to (newWidth, newHeight); may work in
// place (destination = source).
void HalfTexture32(int32_t newWidth, int32_t newHeight, uint8_t* destination, int32_t width, int32_t height,
                   const uint8_t* source);
// The same for 3-byte RGB texels.
void HalfTextureRGB(int32_t newWidth, int32_t newHeight, uint8_t* destination, int32_t width, int32_t height,
                    const uint8_t* source);
// Nearest-neighbour resampling of 32-bit texels with 16.16 steps.
void ScaleTexture(int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination, int32_t sourceWidth,
                  int32_t sourceHeight, const uint8_t* source);

// The texture scale: a positive power of two (texture_global_scale), default 1.
int32_t GR_Texture_GetGlobalScale();
void GR_Texture_SetGlobalScale(int32_t scale);
// Halves decoded pixels in place as the texture scale asks (1: nothing; 2: once;
// 4: twice; 8: three times), stopping at a side of 1; updates width and height.
void Texture_ApplyGlobalScale(uint8_t* pixels, int32_t* width, int32_t* height);
