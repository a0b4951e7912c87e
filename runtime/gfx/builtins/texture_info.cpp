/*
 * Turns a page entry into what scripts receive: an array of UVs and size ratios, or a pointer
 * value holding the entry or a bare texture id. Result_SetUvs starts from defaults, lets
 * TPageEntry_GetUvs overwrite them when the texture's size is known, then fills a new array.
 */
#include "runtime/gfx/builtins/texture_info.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/texture_table.h"

bool TPageEntry_GetUvs(const TPageEntry* e, float uvs[8]) {
  if (e == nullptr) return false;
  const TexturePage* page = GR_Texture_Get(e->texture, false, false, false, true);
  if (page == nullptr || page->textureWidth == 0 || page->textureHeight == 0) return false;
  const float tw = 1.0f / float(page->textureWidth), th = 1.0f / float(page->textureHeight);
  // An entry at x 64, 32 wide, on a texture 256 wide gives a left edge of 0.25 and a right edge of
  // 0.375.
  uvs[0] = float(e->x) * tw;
  uvs[1] = float(e->y) * th;
  uvs[2] = float(e->x + e->w) * tw;
  uvs[3] = float(e->y + e->h) * th;
  uvs[4] = float(e->xOffset);
  uvs[5] = float(e->yOffset);
  uvs[6] = e->frameWidth != 0 ? float(e->cropWidth) / float(e->frameWidth) : 1.0f;
  uvs[7] = e->frameHeight != 0 ? float(e->cropHeight) / float(e->frameHeight) : 1.0f;
  return true;
}

void Result_SetUvs(RValue& result, const TPageEntry* entry, int32_t count, bool doubleRatios) {
  float uvs[8] = {0, 0, 1, 1, 0, 0, 1, 1};
  const bool found = TPageEntry_GetUvs(entry, uvs);
  double items[8];
  for (int32_t i = 0; i < 8; ++i) items[i] = uvs[i];
  // The ratios are divided again from the integers, because widening a float keeps its rounding. A
  // true found also means entry is not null.
  if (found && doubleRatios) {
    if (entry->frameWidth != 0) items[6] = double(entry->cropWidth) / double(entry->frameWidth);
    if (entry->frameHeight != 0) items[7] = double(entry->cropHeight) / double(entry->frameHeight);
  }
  ArrayRef* a = Array_NewValue(&result, count);
  if (a == nullptr) return;
  for (int32_t i = 0; i < count && i < 8; ++i) RValue_SetReal(&a->items[i], items[i]);
}

void Result_SetTexture(RValue& result, const void* entry) {
  RValue_Free(&result);
  result.ptr = const_cast<void*>(entry);
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void Result_SetTextureId(RValue& result, int32_t id) {
  Result_SetTexture(result, reinterpret_cast<const void*>(static_cast<intptr_t>(id)));
}
