// The sprite table: slots of sprites and their names, and the name map that
// finds a slot by the hash of its name.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/murmur_hash.h"
#include "runtime/sprite/sprite.h"

SpriteTableSlot* g_SpriteSlots = nullptr;
int32_t g_SpriteCount = 0;

namespace {

using Slot = SpriteTableSlot;

// Open addressing with Robin Hood placement, keyed by the 31-bit name hash only
// (two names with one hash share an entry: the later one wins).
struct NameEntry {
  int32_t hash;  // -1 empty
  int32_t index;
};

// The slots and their count are g_SpriteSlots and g_SpriteCount (sprite.h).
struct Table {
  int32_t loaded = 0;
  NameEntry* names = nullptr;
  int32_t capacity = 0;
  int32_t used = 0;
};

Table g_table;

int32_t NameHash(const char* name) {
  return int32_t(Hash_MurmurHash3(name, std::strlen(name), 0) & kMurmurNameMask);
}

int32_t Distance(int32_t hash, int32_t at) {
  const int32_t mask = g_table.capacity - 1;
  return (at - (hash & mask) + g_table.capacity) & mask;
}

void MapInsertRaw(int32_t hash, int32_t index);

void MapGrow() {
  NameEntry* old = g_table.names;
  const int32_t oldCapacity = g_table.capacity;
  g_table.capacity = oldCapacity == 0 ? 64 : oldCapacity * 2;
  g_table.names = static_cast<NameEntry*>(
      MemoryManager::Alloc(sizeof(NameEntry) * size_t(g_table.capacity), __FILE__, __LINE__, false));
  for (int32_t i = 0; i < g_table.capacity; ++i) g_table.names[i].hash = -1;
  g_table.used = 0;
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash >= 0) MapInsertRaw(old[i].hash, old[i].index);
  }
  MemoryManager::Free(old);
}

int32_t MapFindSlot(int32_t hash) {
  if (g_table.capacity == 0) return -1;
  const int32_t mask = g_table.capacity - 1;
  for (int32_t d = 0, at = hash & mask;; ++d, at = (at + 1) & mask) {
    const NameEntry& e = g_table.names[at];
    if (e.hash < 0 || Distance(e.hash, at) < d) return -1;
    if (e.hash == hash) return at;
  }
}

void MapInsertRaw(int32_t hash, int32_t index) {
  const int32_t existing = MapFindSlot(hash);
  if (existing >= 0) {
    g_table.names[existing].index = index;
    return;
  }
  if ((g_table.used + 1) * 10 > g_table.capacity * 6) MapGrow();
  const int32_t mask = g_table.capacity - 1;
  NameEntry carry{hash, index};
  for (int32_t d = 0, at = hash & mask;; ++d, at = (at + 1) & mask) {
    NameEntry& e = g_table.names[at];
    if (e.hash < 0) {
      e = carry;
      ++g_table.used;
      return;
    }
    const int32_t theirs = Distance(e.hash, at);
    if (theirs < d) {
      std::swap(e, carry);
      d = theirs;
    }
  }
}

void MapErase(int32_t hash) {
  int32_t at = MapFindSlot(hash);
  if (at < 0) return;
  const int32_t mask = g_table.capacity - 1;
  for (;;) {
    const int32_t next = (at + 1) & mask;
    const NameEntry& n = g_table.names[next];
    if (n.hash < 0 || Distance(n.hash, next) == 0) break;
    g_table.names[at] = n;
    at = next;
  }
  g_table.names[at].hash = -1;
  --g_table.used;
}

char* CopyName(const char* text) {
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(MemoryManager::Alloc(n, __FILE__, __LINE__, false));
  std::memcpy(copy, text, n);
  return copy;
}

void Grow(int32_t count) {
  if (count <= g_SpriteCount) return;
  MemoryManager::ReAllocPtr(&g_SpriteSlots, sizeof(Slot) * size_t(count), __FILE__, __LINE__);
  for (int32_t i = g_SpriteCount; i < count; ++i) g_SpriteSlots[i] = Slot{nullptr, nullptr, false};
  g_SpriteCount = count;
}

void EmptySlot(int32_t index) {
  Slot& s = g_SpriteSlots[index];
  if (s.owned) delete s.sprite;
  if (s.name != nullptr) {
    // The name's entry goes whichever slot it points at: a later sprite of the
    // same name is then no longer found by it.
    const int32_t at = MapFindSlot(NameHash(s.name));
    if (at >= 0) MapErase(NameHash(s.name));
    MemoryManager::Free(s.name);
  }
  s = Slot{nullptr, nullptr, false};
}

}  // namespace

CSprite* Sprite_Put(int32_t index, CSprite* sprite, const char* name, bool owned) {
  if (index < 0) return nullptr;
  Grow(index + 1);
  if (g_SpriteSlots[index].sprite != nullptr || g_SpriteSlots[index].name != nullptr) EmptySlot(index);
  if (sprite == nullptr) {
    sprite = new CSprite();
    owned = true;
  }
  char generated[32];
  if (name == nullptr) {
    std::snprintf(generated, sizeof generated, "__newsprite%d", int(index));
    name = generated;
  }
  Slot& s = g_SpriteSlots[index];
  s.sprite = sprite;
  s.owned = owned;
  s.name = CopyName(name);
  MapInsertRaw(NameHash(s.name), index);
  sprite->index = index;
  sprite->name = s.name;
  return sprite;
}


bool Sprite_Exists(int32_t index) { return Sprite_Get(index) != nullptr; }

const char* Sprite_GetName(int32_t index) {
  return Sprite_Exists(index) ? g_SpriteSlots[index].name : "<undefined>";
}

int32_t Sprite_Find(const char* name) {
  if (name == nullptr) return -1;
  const int32_t at = MapFindSlot(NameHash(name));
  return at >= 0 ? g_table.names[at].index : -1;
}

int32_t Sprite_New(const char* name) {
  const int32_t index = g_SpriteCount;
  Sprite_Put(index, nullptr, name, true);
  return index;
}

bool Sprite_Delete(int32_t index) {
  if (!Sprite_Exists(index)) return false;
  // Its image requests end as deleted instead of filling a slot that is gone.
  if (TextureLoadManager::Exists()) TextureLoadManager::Get().CancelImageTarget(index);
  EmptySlot(index);
  return true;
}

void Sprite_ReleaseFromGroup(int32_t index) {
  // The data file's sprites are never replaced by another object: only those
  // made at run time go.
  if (index >= g_table.loaded) Sprite_Delete(index);
}

void Sprite_TakeBack(int32_t index) {
  if (index < 0 || index >= g_SpriteCount) return;
  EmptySlot(index);
  // Only the last slot can go: the indices below it stay as they were.
  if (index == g_SpriteCount - 1 && index >= g_table.loaded) --g_SpriteCount;
}

int32_t Sprite_Count() { return g_SpriteCount; }
int32_t Sprite_LoadedCount() { return g_table.loaded; }

int32_t Sprite_CountUsed() {
  int32_t n = 0;
  for (int32_t i = 0; i < g_SpriteCount; ++i) n += g_SpriteSlots[i].sprite != nullptr;
  return n;
}

void Sprite_List(std::vector<int32_t>* out) {
  for (int32_t i = 0; i < g_SpriteCount; ++i) {
    if (g_SpriteSlots[i].sprite != nullptr) out->push_back(i);
  }
}

void Sprite_Init() {
  for (int32_t i = 0; i < g_SpriteCount; ++i) EmptySlot(i);
  MemoryManager::Free(g_SpriteSlots);
  g_SpriteSlots = nullptr;
  g_SpriteCount = 0;
  g_table.loaded = 0;
  for (int32_t i = 0; i < g_table.capacity; ++i) g_table.names[i].hash = -1;
  g_table.used = 0;
  // Each game makes the class afresh: member ids and the collector's roots are
  // the new game's.
  NineSlice_ResetClass();
}

void Sprite_InitTextures() {}

void Sprite_Shutdown() {
  Sprite_Init();
  MemoryManager::Free(g_table.names);
  g_table.names = nullptr;
  g_table.capacity = 0;
}

void Sprite_SetLoadedCount(int32_t count) {
  Grow(count);
  g_table.loaded = count;
}

int32_t Sprite_GetFirstFrameTexture(int32_t index) {
  const CSprite* s = Sprite_Get(index);
  if (s == nullptr) return -1;
  // Frames kept as separate textures (no entry table) give their first texture id.
  if (s->frameEntries.empty()) return s->frameTextures.empty() ? -1 : s->frameTextures[0];
  return s->frameEntries[0] != nullptr ? s->frameEntries[0]->texture : -1;
}
