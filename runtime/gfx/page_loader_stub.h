// The texture-page loader as the texture table uses it. Stub until texture pages,
// groups and the page loader land: every page is loaded when it is made.
#pragma once

#include <cstdint>

// True when the page is resident after the call (or countValid and the id is valid).
bool GR_Texture_RequestLoad(int32_t id, bool countValid, bool explicitLoad, bool synchronous, bool groupAware);
// Sprite whose first frame stands in while pages load (-1: none).
int32_t TextureLoad_GetLoadingSprite();
// Texture id of the fallback image (-1: none).
int32_t TextureLoad_GetFallbackTexture();
// Texture id of a sprite's first frame, -1 when the sprite has none.
int32_t Sprite_GetFirstFrameTexture(int32_t sprite);
void TextureGroup_UpdateStatus(int32_t group);
void TextureGroup_ClearLoaded(int32_t group);
