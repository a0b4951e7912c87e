#include "runtime/gfx/page_loader_stub.h"

#include "runtime/gfx/texture_table.h"

// Stub until the page loader lands: a page is resident when it has its own device
// texture; nothing is loaded on demand.
bool GR_Texture_RequestLoad(int32_t id, bool countValid, bool, bool, bool) {
  TexturePage* page = GR_Texture_Lookup(id);
  if (page == nullptr) return false;
  if (countValid) return true;
  return page->texture != nullptr && !page->borrowed;
}

// Stubs until the page loader and sprites land: no loading sprite, no fallback.
int32_t TextureLoad_GetLoadingSprite() { return -1; }
int32_t TextureLoad_GetFallbackTexture() { return -1; }
int32_t Sprite_GetFirstFrameTexture(int32_t) { return -1; }
void TextureGroup_UpdateStatus(int32_t) {}
void TextureGroup_ClearLoaded(int32_t) {}
