// The texture table: texture id -> TexturePage (the device texture, the image
// size on it and the pixel-to-texture-coordinate factors). Pages of the game
// data, run-time textures, font sheets and surface colour textures all get ids
// here. Records are reused, never returned while the table lives.
#pragma once

#include <cstddef>
#include <cstdint>

class CBitmap32;
class Texture;

struct TexturePage {
  Texture* texture;
  int16_t pageWidth, pageHeight;
  float texelWidth, texelHeight;
  uint16_t textureWidth, textureHeight;
  int32_t presetMips;
  int32_t txtrIndex;    // -1 run time, -2 run-time group page
  int32_t indexInGroup;
  int32_t group;        // -1 none
  int32_t loadFailed;
  uint8_t inUse;
  uint8_t borrowed;
  uint8_t defaultGroup;
};

// A cropped image on a page (22 bytes of the game data, read in place).
#pragma pack(push, 1)
struct TPageEntry {
  int16_t x, y, w, h;              // source rectangle on the page
  int16_t xOffset, yOffset;        // target offset inside the frame
  int16_t cropWidth, cropHeight;   // target size in frame pixels
  int16_t frameWidth, frameHeight;
  int16_t texture;                 // texture id (after loading)
};
#pragma pack(pop)
static_assert(sizeof(TPageEntry) == 22);

int32_t GR_Texture_AllocRecord();
int32_t GR_Texture_CreateFromFile(const void* bytes, int32_t length);
// The same from a copy the texture owns (the caller keeps its bytes).
int32_t GR_Texture_CreateFromEncodedCopy(const void* bytes, int32_t length);
// A page of the game data: bytes (or null for an external page), length, an
// unused word and whether the image may be shrunk.
int32_t GR_Texture_CreateFromTXTR(const uint8_t* bytes, uint32_t length, int32_t unused, bool allowShrink);
int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* bytes, int32_t byteCount,
                                    int32_t format, int32_t flags);
// A texture of the bitmap's pixels as raw texels (format 6), its page the
// bitmap's size; -1 for a null bitmap or one without pixels.
int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap);
int32_t GR_Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha);
int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool mipmapped, int32_t mipLevels,
                                      int32_t format);
bool GR_Texture_IsFormatSupported(int32_t format);
TexturePage* GR_Texture_Lookup(int32_t id);
TexturePage* GR_Texture_Get(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware);
TexturePage* GR_Texture_GetIfResident(int32_t id);
Texture* GR_Texture_GetDevice(int32_t id);
void GR_Texture_SetPriority(int32_t id, int32_t priority);
void GR_Texture_BindBase(int32_t id);
// Binds texture `id` on a stage as texture_set_stage does (after a flush): the
// page is loaded when it is not resident; a page that still is not (or only
// borrows a substitute) binds no texture for an id, and nothing at all when
// the texture was given as a page entry (`entry`).
void GR_Texture_SetStage(int32_t stage, int32_t id, bool entry);
// `value` is a texture handle (texture_handle.h): the extent of its image on the texture.
float GR_Texture_GetUExtent(intptr_t value);
float GR_Texture_GetVExtent(intptr_t value);
void GR_Texture_Free(int32_t id);
void GR_Texture_NotifyUploaded(int32_t id);
void GR_Texture_ReleaseAll(bool all);
void GR_Texture_ResetTable();
void GR_Texture_FreeAll();
int32_t GR_Texture_Count();
