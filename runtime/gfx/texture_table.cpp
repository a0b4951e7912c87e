/*
 * Keeps the table behind texture ids: an id indexes an array of record pointers, so a record stays
 * put when the array grows. Most create functions build a Texture and pass it to NewWithTexture,
 * which gives it a record; a page without bytes gets an empty record for the page loader to fill.
 * Drawing code goes through GR_Texture_Get, which asks the loader for the page and may lend the
 * record a substitute texture, marked as borrowed. Freeing a record leaves a borrowed texture to
 * its owner, and the textures must go before the table is reset.
 */
#include "runtime/gfx/texture_table.h"

#include <cstring>

#include "runtime/gfx/bitmap32.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/surface.h"
#include "runtime/gfx/texture.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"

namespace {
const char kTag[] = "Files/Graphics/Graphics_Texture";

TexturePage** s_table = nullptr;
int32_t s_count = 0;
int32_t s_capacity = 0;
// No record below this index is free: a new record is looked for from here, so
// filling the table (a data file's pages) costs no scan per record.
int32_t s_firstFree = 0;

// Zero would be a valid group and a valid TXTR index, so both are set to -1 for none;
// FreeRecordTexture tests for these values.
void Fresh(TexturePage* p) {
  std::memset(p, 0, sizeof *p);
  p->group = -1;
  p->txtrIndex = -1;
}

// Page and texture sizes of a record from its device texture.
void TakeSizes(TexturePage* p, int32_t pageWidth, int32_t pageHeight) {
  p->pageWidth = static_cast<int16_t>(pageWidth);
  p->pageHeight = static_cast<int16_t>(pageHeight);
  const Texture* t = p->texture;
  // The texture may be larger than the page on it, so both sizes are kept. With no usable texture
  // the size is 1, which avoids a division by zero.
  if (t != nullptr && t->width > 0 && t->height > 0) {
    p->textureWidth = static_cast<uint16_t>(t->width);
    p->textureHeight = static_cast<uint16_t>(t->height);
    p->texelWidth = 1.0f / static_cast<float>(t->width);
    p->texelHeight = 1.0f / static_cast<float>(t->height);
  } else {
    p->textureWidth = p->textureHeight = 1;
    p->texelWidth = p->texelHeight = 1.0f;
  }
}

// Takes over the texture: when no record can be had it is freed here, so a caller must not use it
// after -1. A null texture still gets a record, with a texture size of 1 by 1.
int32_t NewWithTexture(Texture* t, int32_t pageWidth, int32_t pageHeight) {
  const int32_t id = GR_Texture_AllocRecord();
  if (id < 0) {
    Texture::Free(t);
    return -1;
  }
  TexturePage* p = s_table[id];
  p->inUse = 1;
  p->texture = t;
  if (t != nullptr) t->textureId = id;
  TakeSizes(p, pageWidth, pageHeight);
  return id;
}

void FreeRecordTexture(int32_t id) {
  TexturePage* p = s_table[id];
  // A borrowed texture belongs to another record, which would be left with a dangling pointer if
  // it were freed here.
  if (p->texture != nullptr && !p->borrowed) Texture::Free(p->texture);
  p->texture = nullptr;
  p->borrowed = 0;
  if (p->group >= 0) TextureGroup_ClearLoaded(p->group);
  // A record with a TXTR index stays in use without its texture, so its id remains valid. Others
  // become free, and the search start moves back if needed: with s_firstFree at 12, freeing id 5
  // sets it to 5.
  if (p->txtrIndex == -1) {
    p->inUse = 0;
    if (id < s_firstFree) s_firstFree = id;
  }
}
}  // namespace

int32_t GR_Texture_Count() { return s_count; }

// Reuses the lowest free record, else appends one. The record comes back with inUse 0, so
// GR_Texture_Lookup returns null for it until the caller sets the flag.
int32_t GR_Texture_AllocRecord() {
  for (int32_t i = s_firstFree; i < s_count; ++i) {
    if (!s_table[i]->inUse) {
      Fresh(s_table[i]);
      s_firstFree = i + 1;
      return i;
    }
  }
  auto* record = static_cast<TexturePage*>(MemoryManager::Alloc(sizeof(TexturePage), kTag, __LINE__, true));
  if (record == nullptr) return -1;
  if (s_count == s_capacity) {
    // Grown by half again, so a table filled record by record is copied a few times only.
    const int32_t capacity = s_capacity < 16 ? 16 : s_capacity + s_capacity / 2;
    // Capacities run 16, 24, 36, 54. Only the pointer array moves, so TexturePage pointers already
    // handed out stay valid.
    MemoryManager::ReAllocPtr(&s_table, sizeof(TexturePage*) * static_cast<size_t>(capacity), kTag, __LINE__);
    // With the array gone the counts drop to zero too, so that no lookup indexes a null table.
    if (s_table == nullptr) {
      MemoryManager::Free(record);
      s_count = s_capacity = s_firstFree = 0;
      return -1;
    }
    s_capacity = capacity;
  }
  Fresh(record);
  s_table[s_count] = record;
  s_firstFree = s_count + 1;
  return s_count++;
}

int32_t GR_Texture_CreateFromFile(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return -1;
  TextureInfo info;
  Texture* t = Texture::CreateFromFile(bytes, length, &info, kSurfaceRGBA8, false);
  return NewWithTexture(t, info.width, info.height);
}

int32_t GR_Texture_CreateFromEncodedCopy(const void* bytes, int32_t length) {
  if (bytes == nullptr || length <= 0) return -1;
  auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(length), kTag, __LINE__, false));
  if (copy == nullptr) return -1;
  // The copy is left to the texture and not freed here, so the caller may release its own bytes
  // after the call.
  std::memcpy(copy, bytes, static_cast<size_t>(length));
  TextureInfo info;
  Texture* t = Texture::CreateFromFile(copy, length, &info, kSurfaceRGBA8, false);
  return NewWithTexture(t, info.width, info.height);
}

int32_t GR_Texture_CreateFromTXTR(const uint8_t* bytes, uint32_t length, int32_t, bool allowShrink) {
  if (bytes != nullptr && length > 0) {
    TextureInfo info;
    Texture* t = Texture::CreateFromFile(bytes, static_cast<int32_t>(length), &info, kSurfaceRGBA8, allowShrink);
    return NewWithTexture(t, info.width, info.height);
  }
  // An external page: filled in when the page loader brings it in.
  const int32_t id = GR_Texture_AllocRecord();
  if (id < 0) return -1;
  TexturePage* p = s_table[id];
  p->inUse = 1;
  // Sizes of 1 keep the extent functions at 1 * 1.0 = 1.0 until real sizes are written.
  p->pageWidth = p->pageHeight = 1;
  p->textureWidth = p->textureHeight = 1;
  p->texelWidth = p->texelHeight = 1.0f;
  return id;
}

int32_t GR_Texture_CreateFromPixels(int32_t width, int32_t height, const void* bytes, int32_t byteCount,
                                    int32_t format, int32_t flags) {
  if (width <= 0 || height <= 0 || (bytes == nullptr && (flags & kTargetNoData) == 0)) return -1;
  // The byte count alone tells raw pixels from an encoded image: 4 by 4 in RGBA8 is raw at 64
  // bytes, and any other count is decoded as a file. The product is taken in 64 bits so that large
  // sizes do not overflow an int.
  const int64_t raw = int64_t(width) * height * (format > 16 ? 1 : Graphics::BytesPerTexel(format));
  Texture* t;
  if ((flags & kTargetNoData) != 0 || byteCount == raw) {
    TextureInfo info;
    t = Texture::CreateFromPixels(bytes, byteCount, width, height, &info, format, flags);
  } else {
    // Encoded bytes: the texture keeps a copy it owns.
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(byteCount), kTag, __LINE__, false));
    if (copy == nullptr) return -1;
    std::memcpy(copy, bytes, static_cast<size_t>(byteCount));
    TextureInfo info;
    t = Texture::CreateFromFile(copy, byteCount, &info, kSurfaceRGBA8, false);
  }
  // The page size is the caller's even for encoded bytes; the texture size comes from the texture
  // itself.
  return NewWithTexture(t, width, height);
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* bitmap) {
  if (bitmap == nullptr || !bitmap->HasPixels()) return -1;
  const CBitmap32::BitsRecord bits = bitmap->GetBitsRecord();
  return GR_Texture_CreateFromPixels(bitmap->GetWidth(), bitmap->GetHeight(), bits.pixels, bits.byteLength,
                                     kSurfaceRGBA8, 0);
}

int32_t GR_Texture_CreateFromAlpha8(int32_t width, int32_t height, const uint8_t* alpha) {
  if (width <= 0 || height <= 0 || alpha == nullptr) return -1;
  const size_t n = size_t(width) * size_t(height);
  auto* pixels = static_cast<uint8_t*>(MemoryManager::Alloc(n * 4, kTag, __LINE__, false));
  if (pixels == nullptr) return -1;
  for (size_t i = 0; i < n; ++i) {
    // Colour is solid white and only alpha carries the mask, so a tint multiplied in keeps its own
    // colour.
    pixels[4 * i + 0] = pixels[4 * i + 1] = pixels[4 * i + 2] = 255;
    pixels[4 * i + 3] = alpha[i];
  }
  Texture* t = Texture::CreateRenderTarget(width, height, 0, 0, kSurfaceRGBA8);
  const bool copied = Graphics::CopySurface(t, width, height, pixels, static_cast<int32_t>(n * 4), kSurfaceRGBA8);
  MemoryManager::Free(pixels);
  const int32_t id = NewWithTexture(t, width, height);
  // Tested after the record exists, so one GR_Texture_Free releases both texture and record. If no
  // record was made, the texture is already freed and an id of -1 is ignored.
  if (!copied) {
    GR_Texture_Free(id);
    return -1;
  }
  return id;
}

int32_t GR_Texture_CreateRenderTarget(int32_t width, int32_t height, bool mipmapped, int32_t mipLevels,
                                      int32_t format) {
  // The device holds no texture past its maximum size (a driver handed one may
  // fail in ways of its own): none is made.
  if (Graphics::IsInitialised() && (width > Graphics::GetMaxTextureSize() || height > Graphics::GetMaxTextureSize())) {
    return -1;
  }
  // The level count is stored above the low three bits: 4 levels give 4 * 8 + 2 = 34.
  int32_t flags = mipmapped ? mipLevels * 8 + 2 : 0;
  if (format == 7 || format == 8) flags |= kTargetDepth;
  Texture* t = Texture::CreateRenderTarget(width, height, mipLevels, flags, format);
  return NewWithTexture(t, width, height);
}

bool GR_Texture_IsFormatSupported(int32_t format) { return Graphics::IsSurfaceFormatSupported(format); }

// Does not ask the loader for anything, so the record's texture may be null or borrowed.
TexturePage* GR_Texture_Lookup(int32_t id) {
  if (id < 0 || id >= s_count || !s_table[id]->inUse) return nullptr;
  return s_table[id];
}

TexturePage* GR_Texture_Get(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware) {
  TexturePage* p = GR_Texture_Lookup(id);
  if (p == nullptr) return nullptr;
  if (GR_Texture_RequestLoad(id, countValid, explicitLoad, synchronous, groupAware)) return p;
  // The loader refused although the record has a texture of its own. That one is kept in use,
  // since writing a substitute over it would lose the only pointer to it here.
  if (p->texture != nullptr && !p->borrowed) {
    g_Console->Output("State error for texture %d\n", id);
    return p;
  }
  Texture* substitute = nullptr;
  // The loading sprite's first frame is tried first and the fallback texture second; with neither,
  // the caller gets null.
  const int32_t sprite = TextureLoad_GetLoadingSprite();
  if (sprite >= 0) {
    const int32_t frame = Sprite_GetFirstFrameTexture(sprite);
    if (frame >= 0 && GR_Texture_RequestLoad(frame, true, true, false, false)) {
      TexturePage* f = GR_Texture_Lookup(frame);
      // A borrowed frame only shows someone else's texture. Lending from owners alone means the
      // borrowed flag tells the whole story.
      if (f != nullptr && !f->borrowed) substitute = f->texture;
    }
  }
  if (substitute == nullptr) {
    const int32_t fallback = TextureLoad_GetFallbackTexture();
    if (fallback < 0 || !GR_Texture_RequestLoad(fallback, false, true, false, false)) return nullptr;
    TexturePage* f = GR_Texture_Lookup(fallback);
    if (f == nullptr || f->borrowed) return nullptr;
    substitute = f->texture;
  }
  if (substitute == nullptr) return nullptr;
  p->texture = substitute;
  // Has to be set together with the pointer: it keeps FreeRecordTexture from releasing the
  // lender's texture and lets GR_Texture_GetDevice report that the page has none of its own.
  p->borrowed = 1;
  return p;
}

TexturePage* GR_Texture_GetIfResident(int32_t id) {
  // Asks without explicitLoad or synchronous and stops at a refusal, so a page that is not ready
  // is not lent a substitute through this call.
  if (!GR_Texture_RequestLoad(id, false, false, false, true)) return nullptr;
  return GR_Texture_Get(id, false, true, false, true);
}

Texture* GR_Texture_GetDevice(int32_t id) {
  TexturePage* p = GR_Texture_Get(id, false, false, false, true);
  return p == nullptr || p->borrowed ? nullptr : p->texture;
}

// The priority is ignored; what remains is the request for the page, which may lend it a
// substitute.
void GR_Texture_SetPriority(int32_t id, int32_t) { GR_Texture_Get(id, false, false, false, true); }

void GR_Texture_BindBase(int32_t id) {
  TexturePage* p = GR_Texture_Get(id, false, false, false, true);
  // A substitute is bound here as it is, whereas GR_Texture_SetStage treats a borrowed texture as
  // none.
  Graphics::SetTexture(Graphics::BaseTextureStage(), p != nullptr ? p->texture : nullptr);
}

void GR_Texture_SetStage(int32_t stage, int32_t id, bool entry) {
  Graphics::Flush();
  const TexturePage* p =
      id >= 0 && GR_Texture_RequestLoad(id, false, true, true, true) ? GR_Texture_Get(id, false, true, true, true) : nullptr;
  // With entry set, a missing page leaves the stage as it was. Otherwise null is passed on, which
  // Graphics::SetTexture turns into the default texture.
  if (p == nullptr && entry) return;
  Graphics::SetTexture(stage, p != nullptr && !p->borrowed ? p->texture : nullptr);
}

namespace {
const TexturePage* ExtentRecord(intptr_t value) {
  const int32_t id = TextureHandle_Id(value);
  if (id < 0) return nullptr;
  // A bare id counts only while resident; an entry's page is asked for.
  if (id == value && !GR_Texture_RequestLoad(id, true, false, false, true)) return nullptr;
  return GR_Texture_Get(id, true, false, false, true);
}
}  // namespace

float GR_Texture_GetUExtent(intptr_t value) {
  const TexturePage* p = ExtentRecord(value);
  // The share of the texture's width that the page covers: a page 300 wide on a texture 512 wide
  // gives 300 / 512, about 0.586.
  return p == nullptr ? 1.0f : static_cast<float>(p->pageWidth) * p->texelWidth;
}

float GR_Texture_GetVExtent(intptr_t value) {
  const TexturePage* p = ExtentRecord(value);
  return p == nullptr ? 1.0f : static_cast<float>(p->pageHeight) * p->texelHeight;
}

void GR_Texture_Free(int32_t id) {
  if (id < 0 || id >= s_count) return;
  FreeRecordTexture(id);
}

void GR_Texture_NotifyUploaded(int32_t id) {
  TexturePage* p = GR_Texture_Lookup(id);
  if (p != nullptr && p->group >= 0) TextureGroup_UpdateStatus(p->group);
}

void GR_Texture_ReleaseAll(bool all) {
  for (Texture* t = g_TextureList; t != nullptr; t = t->next) {
    // Records and Texture objects stay in place; textures flagged kTexKeep are passed over unless
    // all is set.
    if (!all && (t->flags & kTexKeep) != 0) continue;
    t->ReleaseDevice();
  }
}

void GR_Texture_ResetTable() {
  // Frees the records but not their textures, whose pointers are lost here unless they were
  // released first.
  for (int32_t i = 0; i < s_count; ++i) MemoryManager::Free(s_table[i]);
  MemoryManager::Free(s_table);
  s_table = nullptr;
  s_count = s_capacity = s_firstFree = 0;
}

void GR_Texture_FreeAll() {
  // Records with a TXTR index are still in use after this loop, so the reset must follow to drop
  // them and make every id invalid.
  for (int32_t i = 0; i < s_count; ++i) FreeRecordTexture(i);
  GR_Texture_ResetTable();
  GR_Surface_FreeAll();
}
