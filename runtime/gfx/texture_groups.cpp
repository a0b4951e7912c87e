/*
 * Keeps the table of texture groups, read from a chunk or added at run time, and works out how far
 * each group's pages are loaded. TGIN_Load replaces the whole table; TextureGroup_LinkPages then
 * sets the status flags and needs the page records to exist by then, since a missing one counts as
 * not loaded. TextureGroup_AddSlot and TextureGroup_Delete take and return slots through a free
 * list. Names and asset lists read from the chunk point into the game data block, which must
 * therefore outlive the table.
 */
#include "runtime/gfx/texture_groups.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/page_loader.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"

namespace {
const char kTag[] = "Files/Graphics/TextureGroup";

// Grow may move this array, so a group pointer must not be kept across TextureGroup_AddSlot; the
// index stays good.
TextureGroup* s_groups = nullptr;
// Entries from s_inUse on are the free slots; those before it are stale. With 2 in use the next
// slot is s_freeList[2]. Deleting slot 0 then makes s_inUse 1 and writes 0 into s_freeList[1].
int32_t* s_freeList = nullptr;
int32_t s_capacity = 0;
int32_t s_inUse = 0;

bool Grow(int32_t capacity) {
  MemoryManager::ReAllocPtr(&s_groups, sizeof(TextureGroup) * size_t(capacity), kTag, __LINE__);
  MemoryManager::ReAllocPtr(&s_freeList, sizeof(int32_t) * size_t(capacity), kTag, __LINE__);
  if (s_groups == nullptr || s_freeList == nullptr) {
    s_capacity = s_inUse = 0;
    return false;
  }
  for (int32_t i = s_capacity; i < capacity; ++i) {
    // The new memory holds no objects yet. Constructing them gives ReleaseSlot defined pointers
    // and flags to work from.
    new (&s_groups[i]) TextureGroup();
    s_freeList[i] = i;
  }
  s_capacity = capacity;
  return true;
}

// The page list is always the group's own copy, while lists and names are freed only when the
// flags say so, because those from TGIN_Load lie inside the game data. The slot ends up with
// default values.
void ReleaseSlot(TextureGroup& g) {
  MemoryManager::Free(g.pages);
  if (g.ownsLists) {
    MemoryManager::Free(const_cast<int32_t*>(g.sprites));
    MemoryManager::Free(const_cast<int32_t*>(g.fonts));
    MemoryManager::Free(const_cast<int32_t*>(g.tilesets));
  }
  if (g.ownsName) {
    MemoryManager::Free(const_cast<char*>(g.name));
    MemoryManager::Free(const_cast<char*>(g.extension));
  }
  if (g.sourcePaths != nullptr) {
    // The page count is also the length of this array, so it must not change while the paths are
    // held.
    for (int32_t i = 0; i < g.pageCount; ++i) MemoryManager::Free(g.sourcePaths[i]);
    MemoryManager::Free(g.sourcePaths);
  }
  MemoryManager::Free(g.pageBuffers);
  g = TextureGroup();
}

// {u32 count, count x i32} at a file offset, inside the block; null when absent.
const int32_t* ListAt(const uint8_t* block, size_t blockSize, uint32_t at, int32_t* count) {
  *count = 0;
  // Offset 0 means no list. The sums are made in 64 bits so that they cannot wrap: a count of
  // 0x40000000 times 4 would be 0 in 32 bits and pass the size check below.
  if (at == 0 || uint64_t(at) + 4 > blockSize) return nullptr;
  const uint32_t n = chunk_le::U32(block, at);
  if (uint64_t(at) + 4 + uint64_t(n) * 4 > blockSize) return nullptr;
  *count = int32_t(n);
  return reinterpret_cast<const int32_t*>(block + at + 4);
}
}  // namespace

bool TGIN_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "TGIN"};
  const uint32_t version = r.U32(0);
  // Checked before the old table is freed, so an unknown version leaves that table in place.
  if (version > 1) return false;
  TextureGroup_FreeAll();
  const uint32_t count = r.TableCount(4, 4);
  if (count == 0) {
    ChunkReader_ReportDamage(r);
    return true;
  }
  if (!Grow(int32_t(count))) return true;
  // Every slot counts as taken, even one whose record turns out to be damaged, so the first
  // TextureGroup_AddSlot afterwards has to grow the table.
  s_inUse = int32_t(count);
  // Group records and their page lists may be named many times: each read and
  // each page list copied is paid for, so a damaged file runs out instead of
  // multiplying them.
  ChunkBudget budget(length);
  for (uint32_t i = 0; i < count; ++i) {
    TextureGroup& g = s_groups[i];
    const uint32_t at = r.U32(8 + 4ull * i);
    if (!r.RecordInBlock(at, 32)) {
      r.damaged = true;
      // The slot keeps its default values and the indices of the later groups do not shift.
      continue;
    }
    if (!budget.Spend(32)) {
      r.damaged = true;
      break;
    }
    ChunkReader e{block, blockSize, block + at, 32, "TGIN"};
    g.name = e.Text(0);
    if (g.name == nullptr) g.name = "";
    g.directory = e.Text(4);
    g.extension = e.Text(8);
    if (g.extension == nullptr) g.extension = "";
    g.loadType = int32_t(e.U32(12));
    g.used = 1;
    // A first guess from the load type; TextureGroup_UpdateStatus replaces it once the pages are
    // known.
    g.allLoaded = g.loadType == kTexGroupDefault ? 1 : 0;
    int32_t n = 0;
    const int32_t* pages = ListAt(block, blockSize, e.U32(16), &n);
    // A list is charged for its count word and its entries, so 100 pages cost 404. When the budget
    // falls short the group stays, without pages.
    if (n > 0 && !budget.Spend(4 + 4 * uint64_t(n))) {
      r.damaged = true;
      n = 0;
    }
    if (n > 0) {
      g.pages = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * size_t(n), kTag, __LINE__, false));
      if (g.pages != nullptr) {
        std::memcpy(g.pages, pages, sizeof(int32_t) * size_t(n));
        // Set only after the copy has succeeded, so loops over the pages never meet a null list
        // with a count.
        g.pageCount = n;
      }
    }
    g.sprites = ListAt(block, blockSize, e.U32(20), &g.spriteCount);
    g.fonts = ListAt(block, blockSize, e.U32(24), &g.fontCount);
    g.tilesets = ListAt(block, blockSize, e.U32(28), &g.tilesetCount);
  }
  ChunkReader_ReportDamage(r);
  return true;
}

void TextureGroup_LinkPages() {
  for (int32_t i = 0; i < s_capacity; ++i) {
    if (s_groups[i].used) TextureGroup_UpdateStatus(i);
  }
  EMBI_FindFallback();
}

// The number of slots and not of groups in use: it bounds the valid indices, and TextureGroup_Get
// may answer null for some of them.
int32_t TextureGroup_Count() { return s_capacity; }

TextureGroup* TextureGroup_Get(int32_t index) {
  if (index < 0 || index >= s_capacity || !s_groups[index].used) return nullptr;
  return &s_groups[index];
}

int32_t TextureGroup_FindByName(const char* name) {
  if (name == nullptr) return -1;
  for (int32_t i = 0; i < s_capacity; ++i) {
    if (s_groups[i].used && s_groups[i].name != nullptr && strcasecmp(s_groups[i].name, name) == 0) return i;
  }
  return -1;
}

// Searches the groups in order, so a page listed by two groups is reported for the lower index.
int32_t TextureGroup_FindByTexture(int32_t id) {
  for (int32_t i = 0; i < s_capacity; ++i) {
    const TextureGroup& g = s_groups[i];
    if (!g.used) continue;
    for (int32_t k = 0; k < g.pageCount; ++k) {
      if (g.pages[k] == id) return i;
    }
  }
  return -1;
}

void TextureGroup_UpdateStatus(int32_t index) {
  TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr) return;
  // Starts from fully loaded and lets each page take that away, so a group with no pages counts as
  // loaded and uploaded.
  g->allLoaded = 1;
  g->allUploaded = 1;
  g->someFailed = 0;
  for (int32_t k = 0; k < g->pageCount; ++k) {
    TexturePage* p = GR_Texture_Lookup(g->pages[k]);
    if (p == nullptr) {
      g->allLoaded = g->allUploaded = 0;
      return;
    }
    if (p->loadFailed != 0) g->someFailed = 1;
    // A borrowed texture counts as not loaded. Leaving here means that someFailed covers only the
    // pages looked at so far.
    if (p->texture == nullptr || p->borrowed) {
      g->allLoaded = g->allUploaded = 0;
      return;
    }
    if (!p->texture->HasGLTexture()) g->allUploaded = 0;
  }
}

int32_t TextureGroup_GetStatus(int32_t index) {
  const TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr || !TextureLoadManager::Exists()) return -1;
  // Reads the flags from the last TextureGroup_UpdateStatus and does not check the pages again.
  // Uploaded wins over the rest, and loaded wins over a request that is still queued.
  if (g->allUploaded) return 3;
  int32_t status = TextureLoadManager::Get().HasGroupRequest(index, false) ? 1 : 0;
  if (g->allLoaded) status = 2;
  return status;
}

const char* TextureGroup_StatusName(int32_t status) {
  switch (status) {
    case 0: return "Unloaded";
    case 1: return "Loading";
    case 2: return "Loaded";
    case 3: return "Fetched";
    default: return "Unknown";
  }
}

void TextureGroup_DrawInfo(const DebugOverlayText& text) {
  if (text.measure == nullptr || text.draw == nullptr) return;
  // Groups whose name starts with this prefix are left out, both from the list and from the width
  // of its first column.
  auto listed = [](const TextureGroup& g) {
    return g.used && g.name != nullptr && std::strncmp(g.name, "__QK__", 6) != 0;
  };
  float widest = 0;
  for (int32_t i = 0; i < s_capacity; ++i) {
    if (listed(s_groups[i])) widest = std::max(widest, text.measure(s_groups[i].name));
  }
  // The status column starts at 210 at least: a widest name of 150 gives 210, one of 300 gives
  // 330.
  const float column = std::max(200.0f, widest + 20.0f) + 10.0f;
  text.draw(10, 100, "Texture Group Info");
  float y = 100 + 2 * text.lineHeight;
  text.draw(10, y, "Name:");
  text.draw(column, y, "Status:");
  for (int32_t i = 0; i < s_capacity; ++i) {
    if (!listed(s_groups[i])) continue;
    y += text.lineHeight;
    text.draw(10, y, s_groups[i].name);
    text.draw(column, y, TextureGroup_StatusName(TextureGroup_GetStatus(i)));
  }
}

void TextureGroup_ClearLoaded(int32_t index) {
  if (TextureGroup* g = TextureGroup_Get(index)) g->allLoaded = 0;
}

TextureGroup* TextureGroup_AddSlot(int32_t* index) {
  // With every slot taken the table grows by five, and the new free entries start exactly at
  // s_inUse.
  if (s_inUse == s_capacity && !Grow(s_capacity + 5)) return nullptr;
  const int32_t slot = s_freeList[s_inUse];
  if (s_groups[slot].used) g_Console->Output("Trying to reuse texture group ID %d which is still in use!\n", slot);
  ++s_inUse;
  ReleaseSlot(s_groups[slot]);
  s_groups[slot].used = 1;
  if (index != nullptr) *index = slot;
  return &s_groups[slot];
}

// Called by TextureGroup_Delete with each asset id of the group; a hook left null is skipped.
TextureGroupAssetHooks g_TextureGroupAssetHooks;

bool TextureGroup_Delete(int32_t index) {
  TextureGroup* g = TextureGroup_Get(index);
  if (g == nullptr || g->loadType != kTexGroupRunTime) return false;
  // Requests are cancelled before their pages go away, and the flush sends out batched vertices
  // while the textures they may use still exist.
  TextureLoadManager::Get().CancelGroup(index, true);
  Graphics::Flush();
  for (int32_t k = 0; k < g->pageCount; ++k) {
    if (GR_Texture_Lookup(g->pages[k]) != nullptr) GR_Texture_Free(g->pages[k]);
    // Gives back the group's hold on the buffer a page came from; the buffer itself is not freed
    // here.
    IBuffer* b = g->pageBuffers != nullptr ? Buffer_Get(g->pageBuffers[k].buffer) : nullptr;
    if (b != nullptr) {
      if (b->useCount < 1) g_Console->Output("Decrementing buffer ref count to less than zero\n");
      --b->useCount;
    }
  }
  TextureGroup_UpdateStatus(index);
  // Held from here to the end, while the free list changes and the slot is cleared.
  MutexGuard lock(TextureLoadManager::Get().Lock());
  --s_inUse;
  s_freeList[s_inUse] = index;
  // The assets the group made go with it.
  const TextureGroupAssetHooks& hooks = g_TextureGroupAssetHooks;
  // The hooks read the group's own lists, so they have to run before ReleaseSlot frees them.
  for (int32_t i = 0; hooks.sprite != nullptr && g->sprites != nullptr && i < g->spriteCount; ++i) hooks.sprite(g->sprites[i]);
  for (int32_t i = 0; hooks.font != nullptr && g->fonts != nullptr && i < g->fontCount; ++i) hooks.font(g->fonts[i]);
  for (int32_t i = 0; hooks.tileset != nullptr && g->tilesets != nullptr && i < g->tilesetCount; ++i) {
    hooks.tileset(g->tilesets[i]);
  }
  ReleaseSlot(*g);
  return true;
}

void TextureGroup_FreeAll() {
  // Goes through all slots, used or not, because the slots own memory that freeing the array alone
  // would lose. The page textures and the asset hooks are not touched.
  for (int32_t i = 0; i < s_capacity; ++i) ReleaseSlot(s_groups[i]);
  MemoryManager::Free(s_groups);
  MemoryManager::Free(s_freeList);
  s_groups = nullptr;
  s_freeList = nullptr;
  s_capacity = s_inUse = 0;
}
