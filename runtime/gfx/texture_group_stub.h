// Texture groups and the page loader's group operations as the texture
// builtins use them. Stub until texture pages and groups land: a group table
// that tests fill; loads and unloads only record what was asked.
#pragma once

#include <cstdint>
#include <vector>

class Texture;

struct TextureGroup {
  const char* name = nullptr;
  bool used = true;
  std::vector<int32_t> textures;  // page (texture) ids
  std::vector<int32_t> sprites;
  std::vector<int32_t> fonts;
  std::vector<int32_t> tilesets;
  int32_t status = 0;  // what TextureGroup_GetStatus answers
  bool dynamic = true;
};

// The used group with that name (case ignored); its index in *index.
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index);
TextureGroup* TextureGroup_Get(int32_t index);
int32_t TextureGroup_Count();
// 0 not loaded, 1 a load is queued, 2 every page resident, 3 every page
// uploaded; -1 when it cannot be told.
int32_t TextureGroup_GetStatus(int32_t index);

// The page loader's settings that texturegroup_set_mode changes, and the load
// flag handed to LoadGroup.
struct TextureLoadSettings {
  bool automatic = true;
  bool debug = false;
  int32_t defaultSprite = -1;
  bool loadFlag = true;
};
extern TextureLoadSettings g_TextureLoadSettings;

bool TextureLoadManager_LoadGroup(int32_t group, bool prefetch, bool loadFlag);
bool TextureLoadManager_UnloadGroup(int32_t group);
void TextureLoadManager_CancelGroupRequests(int32_t group);
void TextureLoadManager_CancelPageRequests(int32_t textureId);

// The device texture is on the GPU.
bool Texture_IsUnpacked(const Texture* texture);
// Makes the GPU copy from the kept image data when it has none.
void Texture_EnsureCreated(Texture* texture);

// Stub only.
void TextureGroupStub_Add(const TextureGroup& group);
void TextureGroupStub_Reset();
