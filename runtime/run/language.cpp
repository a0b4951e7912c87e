/*
 * Turns the LANG chunk into arrays of pointers to keys, names, regions and texts, and answers
 * lookups from them by index. LANG_Load first frees the earlier table, cuts the two counts to what
 * the chunk can hold, then fills the keys and one text array per language. All state sits in one
 * static table, so pointers to its arrays end with the next load or Language_Free. The getters
 * check their index against the stored counts, which makes them usable on an empty table.
 */
#include "runtime/run/language.h"

#include <cstring>

#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/memory_manager.h"

namespace {

constexpr const char* kTag = "Files/Language/Language_Manager";

struct Language {
  const char* name;
  const char* region;
  const char** texts;  // one per key
};

struct LanguageTable {
  Language* languages = nullptr;
  const char** keys = nullptr;
  int32_t count = 0;
  int32_t entries = 0;
  // -1 while no table is loaded; a successful load sets it to 0.
  int32_t current = -1;
};
LanguageTable s_table;

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
bool Empty(const char* text) { return text == nullptr || text[0] == '\0'; }

}  // namespace

bool LANG_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  Language_Free();
  ChunkReader r{block, blockSize, chunk, length, "LANG"};
  // Read as signed, so a count of 0xFFFFFFFF becomes -1 and takes the empty-table path below.
  int64_t count = int32_t(r.U32(0));
  int64_t entries = int32_t(r.U32(4));
  if (count <= 0 || entries <= 0) {
    ChunkReader_ReportDamage(r);
    return true;
  }
  // A count the chunk cannot hold is cut to what it holds.
  const uint64_t room = length > 8 ? length - 8 : 0;
  if (uint64_t(entries) * 4 > room) {
    r.damaged = true;
    // Cutting the entries leaves fewer than 4 bytes for languages, so the next step then brings
    // the language count to 0 and the table stays empty.
    entries = int64_t(room / 4);
  }
  // A language record is a name, a region and one text offset per key, 4 bytes each. With 3 keys
  // it takes 20 bytes; a 100-byte chunk claiming 5 languages would need 8 + 12 + 100 = 120, so the
  // count is cut to (92 - 12) / 20 = 4.
  const uint64_t record = 8 + 4 * uint64_t(entries);
  if (8 + 4 * uint64_t(entries) + uint64_t(count) * record > length) {
    r.damaged = true;
    count = int64_t((room - 4 * uint64_t(entries)) / record);
  }
  if (count <= 0 || entries <= 0) {
    ChunkReader_ReportDamage(r);
    return true;
  }
  s_table.keys = static_cast<const char**>(MemoryManager::Alloc(sizeof(char*) * size_t(entries), kTag, __LINE__, true));
  s_table.languages = static_cast<Language*>(MemoryManager::Alloc(sizeof(Language) * size_t(count), kTag, __LINE__, true));
  if (s_table.keys == nullptr || s_table.languages == nullptr) {
    Language_Free();
    return true;
  }
  // Texts named again and again run out of what the block can pay for.
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  for (int64_t k = 0; k < entries; ++k) s_table.keys[k] = texts.Text(block, blockSize, r.U32(8 + 4 * uint64_t(k)));
  for (int64_t l = 0; l < count; ++l) {
    const uint64_t at = 8 + 4 * uint64_t(entries) + uint64_t(l) * record;
    Language& language = s_table.languages[l];
    language.name = texts.Text(block, blockSize, r.U32(at));
    language.region = texts.Text(block, blockSize, r.U32(at + 4));
    language.texts = static_cast<const char**>(MemoryManager::Alloc(sizeof(char*) * size_t(entries), kTag, __LINE__, true));
    // Raised as each language is filled, because Language_Free walks this count to release the
    // text arrays. A language whose array could not be allocated still counts, and Language_Text
    // gives null for it.
    s_table.count = int32_t(l + 1);
    if (language.texts == nullptr) continue;
    for (int64_t k = 0; k < entries; ++k) language.texts[k] = texts.Text(block, blockSize, r.U32(at + 8 + 4 * uint64_t(k)));
  }
  s_table.entries = int32_t(entries);
  s_table.current = 0;
  ChunkReader_ReportDamage(r);
  return true;
}

void Language_Free() {
  for (int32_t l = 0; l < s_table.count; ++l) MemoryManager::Free(s_table.languages[l].texts);
  MemoryManager::Free(s_table.languages);
  MemoryManager::Free(s_table.keys);
  s_table = LanguageTable{};
}

int32_t Language_Count() { return s_table.count; }
int32_t Language_EntryCount() { return s_table.entries; }
int32_t Language_Current() { return s_table.current; }

const char* Language_Key(int32_t entry) {
  return entry >= 0 && entry < s_table.entries ? s_table.keys[entry] : nullptr;
}

const char* Language_Text(int32_t language, int32_t entry) {
  if (language < 0 || language >= s_table.count || entry < 0 || entry >= s_table.entries) return nullptr;
  const char** texts = s_table.languages[language].texts;
  return texts != nullptr ? texts[entry] : nullptr;
}

void Language_Select(const char* name, const char* region) {
  if (name == nullptr || region == nullptr || s_table.count == 0) return;
  // With regions "US", "" and "GB" under one name, asking for "AU" leaves first at 0 and
  // emptyRegion at 1, so language 1 is selected.
  int32_t first = -1, emptyRegion = -1;
  for (int32_t l = 0; l < s_table.count; ++l) {
    const Language& language = s_table.languages[l];
    if (!Same(language.name, name)) continue;
    if (Same(language.region, region)) {
      s_table.current = l;
      return;
    }
    if (first < 0) first = l;
    if (Empty(language.region)) emptyRegion = l;
  }
  s_table.current = emptyRegion >= 0 ? emptyRegion : first >= 0 ? first : 0;
}

// Both outputs are written before the index is tested, so a caller gets nulls along with false.
bool Language_GetCurrent(const char** name, const char** region) {
  *name = *region = nullptr;
  if (s_table.current < 0 || s_table.current >= s_table.count) return false;
  *name = s_table.languages[s_table.current].name;
  *region = s_table.languages[s_table.current].region;
  return true;
}
