// Stub until texture pages and groups land.
#include "runtime/gfx/texture_group_stub.h"

#include <strings.h>

#include <deque>

#include "runtime/gfx/texture.h"

// Starts with the defaults of its struct. The loads and unloads below do not consult it.
TextureLoadSettings g_TextureLoadSettings;

namespace {
// Built on first use, so it is ready even during static initialisation. A deque keeps its elements
// in place when one is added at the end, so group pointers handed out stay valid until
// TextureGroupStub_Reset.
std::deque<TextureGroup>& Groups() {
  static std::deque<TextureGroup> groups;
  return groups;
}
}  // namespace

// The first match in table order wins, and *index is left untouched when there is none.
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index) {
  auto& groups = Groups();
  for (size_t i = 0; name != nullptr && i < groups.size(); ++i) {
    if (groups[i].used && groups[i].name != nullptr && strcasecmp(groups[i].name, name) == 0) {
      if (index != nullptr) *index = int32_t(i);
      return &groups[i];
    }
  }
  return nullptr;
}

TextureGroup* TextureGroup_Get(int32_t index) {
  auto& groups = Groups();
  return index >= 0 && size_t(index) < groups.size() ? &groups[size_t(index)] : nullptr;
}

int32_t TextureGroup_Count() { return int32_t(Groups().size()); }

int32_t TextureGroup_GetStatus(int32_t index) {
  const TextureGroup* group = TextureGroup_Get(index);
  return group != nullptr && group->used ? group->status : -1;
}

// Only status 0 moves on to 1, so asking again for a group at 2 or 3 does not set it back.
bool TextureLoadManager_LoadGroup(int32_t group, bool, bool) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr || !g->dynamic) return false;
  if (g->status == 0) g->status = 1;
  return true;
}

bool TextureLoadManager_UnloadGroup(int32_t group) {
  TextureGroup* g = TextureGroup_Get(group);
  if (g == nullptr || !g->dynamic) return false;
  g->status = 0;
  return true;
}

void TextureLoadManager_CancelGroupRequests(int32_t) {}
void TextureLoadManager_CancelPageRequests(int32_t) {}

bool Texture_IsUnpacked(const Texture* texture) { return texture != nullptr && texture->HasGLTexture(); }
void Texture_EnsureCreated(Texture* texture) {
  if (texture != nullptr) texture->EnsureUploaded(0);
}

// Copies the record but only the pointer of its name, so the string must outlive the table.
void TextureGroupStub_Add(const TextureGroup& group) { Groups().push_back(group); }
void TextureGroupStub_Reset() { Groups().clear(); }
