/*
 * Keeps the tags of each asset and answers questions in both directions, assets by tag and tags by
 * asset. Tag texts are interned first, so equal texts share one pointer and lists are compared by
 * pointer alone. Queries intern a private copy of their arguments without adding unknown names.
 * Entries are found by a key packed from type and index; TAGS_Load clears and refills them, and
 * the functions after it read or edit them. Code that changes a tag list must call Refresh
 * afterwards, because callers are handed a view into that list.
 */
#include "runtime/world/tag_manager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/builtins/asset_lookup.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/script_table.h"
#include "runtime/value/object_def.h"

namespace {

// view is what TagManager_GetAssetTags hands out: a count and pointer into tags. Entries are
// allocated singly, so the address of view holds until the next reset.
struct AssetTags {
  int32_t key;
  std::vector<const char*> tags;
  TagList view;
};

struct Tags {
  // Interned names: a name's pointer is its key's text, stable for the map's life.
  std::unordered_map<std::string, const char*> names;
  // Asset key -> its AssetTags. The queries walk it in slot order, so the order
  // of their answers is the map's, not the order the assets were tagged in.
  RobinHoodMap<int32_t, void> byKey;
  // byKey stores untyped pointers and frees nothing, so deletion goes through this list.
  std::vector<AssetTags*> owned;

  ~Tags() { Clear(); }
  // Interned texts go as well, so a tag pointer or TagList kept from before is dead afterwards.
  void Clear() {
    for (AssetTags* a : owned) delete a;
    owned.clear();
    byKey.Destroy();  // a new map starts again at its first capacity
    names.clear();
  }
  template <typename F>
  void ForEachAsset(F f) const {
    byKey.ForEach([&](int32_t, void* entry) { f(static_cast<const AssetTags*>(entry)); });
  }
};

Tags& State() {
  static Tags tags;
  return tags;
}

// Type in the top 8 bits, index in the low 24: type 2 with index 5 gives 0x02000005. Higher bits
// of the index are cut off.
int32_t Key(int32_t index, int32_t type) { return int32_t((uint32_t(type) << 24) | (uint32_t(index) & 0xFFFFFF)); }

// Gives null for a null or empty name, and for an unknown one unless create is set.
const char* Intern(const char* name, bool create) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  auto& names = State().names;
  auto it = names.find(name);
  if (it != names.end()) return it->second;
  if (!create) return nullptr;
  // Inserted with a null value first, since the address of the stored key text is known only once
  // it is in the map.
  auto inserted = names.emplace(name, nullptr).first;
  inserted->second = inserted->first.c_str();
  return inserted->second;
}

AssetTags* Find(int32_t index, int32_t type) { return static_cast<AssetTags*>(State().byKey.Find(Key(index, type))); }

AssetTags* FindOrAdd(int32_t key) {
  auto& state = State();
  if (void* found = state.byKey.Find(key)) return static_cast<AssetTags*>(found);
  auto* entry = new AssetTags{key, {}, {0, nullptr}};
  state.owned.push_back(entry);
  state.byKey.Insert(key, entry);
  return entry;
}

// Growing the vector can move its storage and edits change its size; without this the view would
// keep the old pointer or count.
void Refresh(AssetTags* entry) {
  entry->view.count = int32_t(entry->tags.size());
  entry->view.tags = entry->tags.data();
}

// Compares pointers, not text, so tag must already be interned; another copy of the same word
// would not match.
bool Contains(const AssetTags* entry, const char* tag) {
  return std::find(entry->tags.begin(), entry->tags.end(), tag) != entry->tags.end();
}

bool CarriesAny(const AssetTags* entry, const char* const* tags, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (Contains(entry, tags[i])) return true;
  }
  return false;
}

// The tags interned without creating, in a private copy.
std::vector<const char*> Known(const char** tags, int32_t count) {
  std::vector<const char*> known(tags, tags + (count > 0 ? count : 0));
  // Interning packs the known tags at the front and the resize cuts off the rest: three tags with
  // an unknown one in the middle leave two.
  known.resize(size_t(TagManager_InternTags(known.data(), int32_t(known.size()), false)));
  return known;
}

template <typename T>
T* ToBlock(const std::vector<T>& items, int32_t* outCount) {
  *outCount = int32_t(items.size());
  // No results means a null block with count 0; a failed allocation below is reported the same
  // way.
  if (items.empty()) return nullptr;
  auto* block = static_cast<T*>(MemoryManager::Alloc(sizeof(T) * items.size(), __FILE__, __LINE__, false));
  if (block == nullptr) {
    *outCount = 0;
    return nullptr;
  }
  std::memcpy(block, items.data(), sizeof(T) * items.size());
  return block;
}

}  // namespace

void TagManager_Reset() { State().Clear(); }

// Returns true on every path. A chunk that ends early stops the load, and what was read up to
// there is kept.
bool TAGS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  TagManager_Reset();
  // Reads relative to the chunk, while fileU32 reads relative to the whole block. Both take 64-bit
  // positions, so adding 4 to a large offset does not wrap.
  auto u32 = [&](uint64_t at, uint32_t* out) {
    if (at + 4 > length) return false;
    std::memcpy(out, chunk + at, 4);
    return true;
  };
  auto fileU32 = [&](uint64_t at, uint32_t* out) {
    if (at + 4 > blockSize) return false;
    std::memcpy(out, block + at, 4);
    return true;
  };
  uint32_t version = 0;
  if (!u32(0, &version)) return true;
  if (version != 1) {
    g_Console->Output("unknown TAGS_VERSION:%d expected:%d\n", int(version), 1);
    return true;
  }
  // Entries and their tag lists may be named many times, and tag texts are
  // named by many entries: each entry read pays for its list, and each text is
  // scanned once (then looked up by its offset) and paid for, so a damaged file
  // runs out instead of multiplying tags or scanning the same text again.
  // Entries may lie anywhere in the block, so they are paid from its size.
  ChunkBudget budget = ChunkBudget::ForBlock(blockSize);
  ChunkBudget texts = ChunkBudget::ForBlock(blockSize);
  std::unordered_map<uint32_t, const char*> interned;
  auto tagAt = [&](uint32_t offset) {
    auto it = interned.find(offset);
    if (it != interned.end()) return it->second;
    const char* tag = Intern(texts.Text(block, blockSize, offset), true);
    // Null results are remembered too, so an offset without usable text is not scanned again.
    interned.emplace(offset, tag);
    return tag;
  };
  uint32_t tagCount = 0;
  if (!u32(4, &tagCount)) return true;
  uint64_t at = 8;
  for (uint32_t i = 0; i < tagCount; ++i, at += 4) {
    uint32_t offset = 0;
    if (!u32(at, &offset)) return true;
    // Only makes the name known. Entries intern their tags from their own offsets, so they do not
    // depend on this list.
    tagAt(offset);
  }
  uint32_t entryCount = 0;
  if (!u32(at, &entryCount)) return true;
  at += 4;
  for (uint32_t e = 0; e < entryCount; ++e, at += 4) {
    uint32_t entryOffset = 0;
    uint32_t key = 0;
    uint32_t n = 0;
    if (!u32(at, &entryOffset)) return true;
    if (!fileU32(entryOffset, &key) || !fileU32(uint64_t(entryOffset) + 4, &n)) continue;
    // An entry whose tag list runs past the file is damaged: skipped whole.
    if (uint64_t(entryOffset) + 8 + 4ull * n > blockSize) continue;
    // An entry is a key, a count and one offset per tag, so one with 3 tags costs 8 + 12 = 20
    // bytes.
    if (!budget.Spend(8 + 4ull * n)) {
      g_Console->Output("Damaged game data: chunk TAGS names more tags than it holds; the rest were not read\n");
      return true;
    }
    // The stored key is used as it is, without going through Key. Entries that repeat a key add to
    // the same list.
    AssetTags* entry = FindOrAdd(int32_t(key));
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t tagOffset = 0;
      fileU32(uint64_t(entryOffset) + 8 + 4ull * k, &tagOffset);
      if (const char* tag = tagAt(tagOffset)) entry->tags.push_back(tag);
    }
    Refresh(entry);
  }
  return true;
}

int32_t TagManager_InternTags(const char** tags, int32_t count, bool create) {
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Writes in place: kept never passes i, so no tag is overwritten before it is read. Slots from
    // the returned count on hold leftovers.
    if (const char* interned = Intern(tags[i], create)) tags[kept++] = interned;
  }
  return kept;
}

int32_t* TagManager_GetAssetIds(const char** tags, int32_t count, int32_t type, int32_t* outCount) {
  const std::vector<const char*> known = Known(tags, count);
  std::vector<int32_t> ids;
  State().ForEachAsset([&](const AssetTags* entry) {
    // Shifted as unsigned, because a type above 127 makes the key negative and a signed shift
    // would carry the sign along.
    const int32_t entryType = int32_t(uint32_t(entry->key) >> 24);
    if ((type != -1 && entryType != type) || !CarriesAny(entry, known.data(), int32_t(known.size()))) return;
    int32_t index = entry->key & 0xFFFFFF;
    if (entryType == ASSET_SCRIPT) {
      // Scripts are keyed by script id; their asset index is what the name finds.
      int32_t found = -1;
      index = Asset_FindByName(Script_GetName(index), &found);
    }
    ids.push_back(index);
  });
  return ToBlock(ids, outCount);
}

// Only the array of pointers is allocated here; the name texts are not copied.
const char** TagManager_GetAssets(const char** tags, int32_t count, int32_t* outCount) {
  const std::vector<const char*> known = Known(tags, count);
  std::vector<const char*> names;
  State().ForEachAsset([&](const AssetTags* entry) {
    if (!CarriesAny(entry, known.data(), int32_t(known.size()))) return;
    const int32_t type = int32_t(uint32_t(entry->key) >> 24);
    const int32_t index = entry->key & 0xFFFFFF;
    if (const char* name = Asset_GetName(index, type)) names.push_back(name);
  });
  return ToBlock(names, outCount);
}

const TagList* TagManager_GetAssetTags(int32_t index, int32_t type) {
  const AssetTags* entry = Find(index, type);
  // Points at the live entry, so later changes to the asset's tags show through it until a reset.
  return entry != nullptr ? &entry->view : nullptr;
}

bool TagManager_AssetHasTags(int32_t index, int32_t type, const char** tags, int32_t count, bool all) {
  const AssetTags* entry = Find(index, type);
  if (entry == nullptr) return false;
  const std::vector<const char*> known = Known(tags, count);
  const int32_t n = int32_t(known.size());
  // A tag dropped as unknown or empty cannot be carried by an asset, so asking for all of two tags
  // with one unknown fails here.
  if (all && n < count) return false;
  // With all set this is reached only for an empty request, which holds trivially for an asset
  // that has an entry; without all, nothing can match.
  if (n == 0) return all;
  if (entry->tags.empty()) return false;
  if (!all) return CarriesAny(entry, known.data(), n);
  for (const char* tag : known) {
    if (!Contains(entry, tag)) return false;
  }
  return true;
}

bool TagManager_AddAssetTags(int32_t index, int32_t type, const char** tags, int32_t count) {
  if (index < 0) return false;
  // The entry is made even if no tag turns out usable; TagManager_GetAssetTags then gives an empty
  // list instead of null.
  AssetTags* entry = FindOrAdd(Key(index, type));
  std::vector<const char*> interned(tags, tags + (count > 0 ? count : 0));
  interned.resize(size_t(TagManager_InternTags(interned.data(), int32_t(interned.size()), true)));
  const size_t before = entry->tags.size();
  for (const char* tag : interned) {
    // Checked against the growing list, so a tag repeated within one call is also added once.
    if (!Contains(entry, tag)) entry->tags.push_back(tag);
  }
  Refresh(entry);
  return entry->tags.size() > before;
}

bool TagManager_ClearAssetTags(int32_t index, int32_t type) {
  if (index < 0) return false;
  AssetTags* entry = Find(index, type);
  if (entry == nullptr) return false;
  // The entry stays with an empty list, so the asset still counts as known and a second clear
  // returns true as well.
  entry->tags.clear();
  Refresh(entry);
  return true;
}

bool TagManager_RemoveAssetTags(int32_t index, int32_t type, const char** tags, int32_t count) {
  AssetTags* entry = Find(index, type);
  if (entry == nullptr) return false;
  const std::vector<const char*> known = Known(tags, count);
  bool removed = false;
  for (const char* tag : known) {
    auto it = std::find(entry->tags.begin(), entry->tags.end(), tag);
    if (it == entry->tags.end()) continue;
    *it = entry->tags.back();  // the last tag takes its place
    // Removal does not keep the order: taking the first of three tags a, b, c leaves c, b.
    entry->tags.pop_back();
    removed = true;
  }
  Refresh(entry);
  return removed;
}
