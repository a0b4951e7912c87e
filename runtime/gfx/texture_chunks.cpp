/*
 * Turns the texture chunks of the loaded game data into texture pages and lookup tables. TXTR_Load
 * creates a page for each readable entry and records its id by page index, then rewrites the page
 * indices held in the TPAG items and texture groups into those ids. EMBI_Load keeps a table of
 * named entries that point into the same block, which must therefore outlive it. EMBI_FindFallback
 * searches that table, so it has to run after EMBI_Load. Damaged entries are skipped and reported
 * at the end.
 */
#include "runtime/gfx/texture_chunks.h"

#include <cstring>

#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_handle.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"

namespace {

// The entry pointer refers straight into the game data block and is not owned; only the array of
// these records is allocated and freed here.
struct EmbeddedImage {
  const char* name;
  const TPageEntry* entry;
};
EmbeddedImage* s_embedded = nullptr;
int32_t s_embeddedCount = 0;
// Null until EMBI_FindFallback finds a match; cleared whenever the table it came from is replaced.
const TPageEntry* s_fallback = nullptr;

// {u32 count, count x u32} at `at` of the chunk; the table is cut to the chunk.
int32_t CountedTable(const ChunkReader& r, uint64_t at, const uint8_t** table) {
  const uint32_t count = r.TableCount(at, 4);
  *table = r.data + at + 4;
  return int32_t(count);
}

// Overwrites the page index at byte 20 of each item with a texture id, in place. It must run once
// per loaded block, since a second pass would take the ids for indices. If page 3 was given id 17,
// an item holding 3 holds 17 afterwards.
void RemapEntries(uint8_t* block, size_t blockSize, int32_t count) {
  // Comes before the early return, so handles from earlier data are dropped even when there is no
  // TPAG chunk.
  TextureHandle_ForgetData();
  if (g_GameData.tpag == nullptr) return;
  ChunkReader tpag{block, blockSize, g_GameData.tpag, g_GameData.tpagLength, "TPAG"};
  const uint8_t* items = nullptr;
  const int32_t itemCount = CountedTable(tpag, 0, &items);
  for (int32_t i = 0; i < itemCount; ++i) {
    const uint32_t item = chunk_le::U32(items, 4ull * i);
    if (!tpag.RecordInBlock(item, sizeof(TPageEntry))) {
      tpag.damaged = true;
      continue;
    }
    // Registered before the page check, so an item with a bad page number still has its handle.
    TextureHandle_AddDataEntry(reinterpret_cast<const TPageEntry*>(block + item));
    int16_t page;
    std::memcpy(&page, block + item + 20, 2);
    // With no pages at all, count is 0 and this rejects every index, so the null id table is never
    // read.
    if (page < 0 || page >= count) {
      g_Console->Output("what!!!!\n");
      continue;
    }
    // Only 16 bits are available in the item. A page that could not be made has id -1, stored as
    // 0xFFFF, which reads back as -1 when signed.
    const auto id = static_cast<uint16_t>(g_GameData.texturePageIds[page]);
    std::memcpy(block + item + 20, &id, 2);
  }
  ChunkReader_ReportDamage(tpag);
}

// Page lists of the groups name TXTR indices; they become texture ids, and each
// page learns its group.
void WireGroups(int32_t count) {
  for (int32_t g = 0; g < TextureGroup_Count(); ++g) {
    TextureGroup* group = TextureGroup_Get(g);
    if (group == nullptr) continue;
    for (int32_t k = 0; k < group->pageCount; ++k) {
      // Numbers outside the table are left as they stand. Like the TPAG items, the lists are
      // changed in place and must be converted only once.
      if (group->pages[k] >= 0 && group->pages[k] < count) group->pages[k] = g_GameData.texturePageIds[group->pages[k]];
    }
  }
  for (int32_t g = 0; g < TextureGroup_Count(); ++g) {
    TextureGroup* group = TextureGroup_Get(g);
    if (group == nullptr) continue;
    const bool isDefault = group->name != nullptr && std::strncmp(group->name, "__QK__", 6) == 0;
    for (int32_t k = 0; k < group->pageCount; ++k) {
      TexturePage* p = GR_Texture_Lookup(group->pages[k]);
      if (p == nullptr) continue;
      // A page listed by several groups ends up with the last of them.
      p->group = g;
      p->defaultGroup = isDefault ? 1 : 0;
    }
  }
}

}  // namespace


// False only when the id table cannot be allocated; damaged entries are skipped and the load still
// succeeds.
bool TXTR_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "TXTR"};
  const uint8_t* table = nullptr;
  const int32_t count = CountedTable(r, 0, &table);
  MemoryManager::Free(g_GameData.texturePageIds);
  g_GameData.texturePageIds = nullptr;
  g_GameData.texturePageCount = 0;
  if (count > 0) {
    g_GameData.texturePageIds = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    if (g_GameData.texturePageIds == nullptr) return false;
    g_GameData.texturePageCount = count;
  }
  // An entry and its page data may be named many times: each page made pays
  // for both, so a damaged file runs out instead of multiplying pages.
  ChunkBudget budget(length);
  // Marks all pages as missing first, so entries skipped below, or left over when the budget runs
  // out, read as -1 and not as some real texture id.
  for (int32_t i = 0; i < count; ++i) g_GameData.texturePageIds[i] = -1;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = chunk_le::U32(table, 4ull * i);
    // Seven 32-bit fields, at offsets 0 to 24, are read from each entry.
    if (!r.RecordInBlock(entry, 28)) {
      r.damaged = true;
      continue;
    }
    const uint8_t* e = block + entry;
    const uint32_t flags = chunk_le::U32(e, 0);
    const int32_t presetMips = chunk_le::I32(e, 4);
    uint32_t dataLength = chunk_le::U32(e, 8);
    const auto width = static_cast<int16_t>(chunk_le::U32(e, 12) & 0xFFFF);
    const auto height = static_cast<int16_t>(chunk_le::U32(e, 16) & 0xFFFF);
    const int32_t indexInGroup = chunk_le::I32(e, 20);
    const uint32_t dataOffset = chunk_le::U32(e, 24);
    const uint8_t* data = nullptr;
    if (dataOffset != 0) {
      // Added in 64 bits because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would become 0x10 and
      // pass the test.
      if (uint64_t(dataOffset) + dataLength <= blockSize) {
        data = block + dataOffset;
      } else {
        r.damaged = true;
        // The page is still created, without data, so the indices of later pages do not shift.
        dataLength = 0;
      }
    }
    if (!budget.Spend(28 + (data != nullptr ? uint64_t(dataLength) : 0))) {
      r.damaged = true;
      break;
    }
    const int32_t id = GR_Texture_CreateFromTXTR(data, dataLength, 0, (flags & 1) != 0);
    g_GameData.texturePageIds[i] = id;
    TexturePage* p = GR_Texture_Lookup(id);
    if (p == nullptr) continue;
    p->txtrIndex = i;
    p->indexInGroup = indexInGroup;
    p->presetMips = presetMips;
    if (p->texture == nullptr) {
      // An external page: its size is known before the file is read.
      p->pageWidth = width;
      p->pageHeight = height;
      p->textureWidth = static_cast<uint16_t>(width);
      p->textureHeight = static_cast<uint16_t>(height);
      // Size of one texel in texture coordinates: a width of 2048 gives 1/2048. A width of 0 gives
      // 1 instead of dividing by zero.
      p->texelWidth = width != 0 ? 1.0f / float(width) : 1.0f;
      p->texelHeight = height != 0 ? 1.0f / float(height) : 1.0f;
    } else if (presetMips != 0) {
      // A preset in the entry replaces whatever mip value the texture was created with.
      p->texture->mipValue = presetMips;
      p->texture->flags |= kTexOwnMips;
    }
  }
  // Both steps translate through the id table, so they have to follow the loop that fills it.
  RemapEntries(block, blockSize, count);
  WireGroups(count);
  ChunkReader_ReportDamage(r);
  return true;
}

int32_t TXTR_Count() { return g_GameData.texturePageCount; }

// Gives -1 both for an index out of range and for a page that could not be created.
int32_t TXTR_TextureId(int32_t page) {
  if (page < 0 || page >= g_GameData.texturePageCount || g_GameData.texturePageIds == nullptr) return -1;
  return g_GameData.texturePageIds[page];
}

bool EMBI_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block) {
  const size_t blockSize = GameData_ChunkBlockSize(block, chunk, length);
  ChunkReader r{block, blockSize, chunk, length, "EMBI"};
  // Checked before the old table is freed, so a chunk of another version leaves the earlier images
  // in place.
  if (r.U32(0) != 1) return false;
  MemoryManager::Free(s_embedded);
  s_embedded = nullptr;
  s_embeddedCount = 0;
  s_fallback = nullptr;
  // Records of 8 bytes follow the two leading words: record 2 has its name offset at 24 and its
  // entry offset at 28.
  const uint32_t count = r.TableCount(4, 8);
  if (count > 0) {
    s_embedded = static_cast<EmbeddedImage*>(
        MemoryManager::Alloc(sizeof(EmbeddedImage) * count, __FILE__, __LINE__, true));
    if (s_embedded == nullptr) return true;
  }
  // Names are scanned for their end: entries naming one long text again and
  // again run out of what the block can pay for.
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  for (uint32_t i = 0; i < count; ++i) {
    const char* name = names.Text(block, blockSize, r.U32(8 + 8ull * i));
    const uint32_t entry = r.U32(12 + 8ull * i);
    if (name == nullptr || !r.RecordInBlock(entry, sizeof(TPageEntry))) {
      r.damaged = true;
      continue;
    }
    // Good records are packed together, so the count can end up below the chunk's own and no empty
    // slot is ever searched.
    s_embedded[s_embeddedCount++] = {name, reinterpret_cast<const TPageEntry*>(block + entry)};
  }
  ChunkReader_ReportDamage(r);
  return true;
}

// Compares the whole name, or looks for the pattern anywhere in it when substring is set; the
// first match in file order wins.
const TPageEntry* EMBI_Find(const char* pattern, bool substring) {
  if (pattern == nullptr) return nullptr;
  for (int32_t i = 0; i < s_embeddedCount; ++i) {
    const char* name = s_embedded[i].name;
    if (substring ? std::strstr(name, pattern) != nullptr : std::strcmp(name, pattern) == 0) return s_embedded[i].entry;
  }
  return nullptr;
}

void EMBI_FindFallback() { s_fallback = EMBI_Find("fallbacktexture", true); }

// Read from the entry on each call rather than cached, so a change made to the block after the
// search is seen.
int32_t TextureLoad_GetFallbackTexture() { return s_fallback != nullptr ? s_fallback->texture : -1; }

// Drops the handles and the embedded images, after which EMBI_Find returns null and the fallback
// is -1. The page id table is left alone.
void TextureChunks_Free() {
  TextureHandle_ForgetData();
  MemoryManager::Free(s_embedded);
  s_embedded = nullptr;
  s_embeddedCount = 0;
  s_fallback = nullptr;
}
