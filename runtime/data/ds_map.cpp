/*
 * Stores pairs in doubly linked chains, one per bucket, picked by the key's hash and the table's
 * mask. Add, Set and Replace look for a matching key first, whereas Append and CopyFrom do not;
 * new pairs from all of them are built by NewNode and put at the tail of their chain by Link.
 * Delete unlinks and frees a single node, while Clear runs the cascade over the values before
 * EmptyTable frees the nodes. Linking, unlinking and emptying renew the stamp, so a walk that
 * remembers it can tell that the chains have changed.
 */
#include "runtime/data/ds_map.h"

#include <atomic>
#include <cstring>

#include "runtime/data/ds_lifecycle.h"
#include "runtime/data/ds_tables.h"
#include "runtime/data/value_compare.h"
#include "runtime/platform/crc32.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"

uint32_t DsMap_HashKey(const RValue* key) {
  switch (RValue_Kind(key)) {
    case VALUE_REAL:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
      // These kinds hash their raw 8-byte payload, so the bits themselves decide the bucket.
      return CRC32_Buffer(&key->bits, 8);
    case VALUE_STRING:
      return CRC32_HashString(key->str != nullptr ? key->str->text : nullptr);
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
      return 0;
    default: {
      // Other kinds are hashed as a real, which must stay in step with the VALUE_REAL case so that
      // equal numbers of different kinds share a bucket.
      const double d = RValue_ToReal(key);
      return CRC32_Buffer(&d, 8);
    }
  }
}

namespace {

// An undefined key never matches, not even another undefined one: each add of
// one makes a new pair that cannot be found again.
bool KeysMatch(const DsMapNode* node, uint32_t hash, const RValue* key) {
  // The stored hash is tested first, so the costlier comparison runs only on equal hashes, and the
  // epsilon cannot join keys whose hashes differ.
  return node->hash == hash && RValue_Kind(key) != VALUE_UNDEFINED &&
         RValue_Compare(&node->key, key, false, g_DsEpsilon) == 0;
}

bool IsLegalKeyKind(uint32_t kind) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_OBJECT:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return true;
    default:
      return false;
  }
}

// The bucket array is the hash table's own block, tagged as such.
DsMapBucket* NewBuckets(int32_t n) {
  // The constructor writes no bucket, so the block must arrive zeroed: Link and the walks read
  // first and last straight away.
  return static_cast<DsMapBucket*>(
      MemoryManager::Alloc(sizeof(DsMapBucket) * size_t(n), "Platform/Hash", __LINE__, true));
}

}  // namespace

void CDS_Map::Stamp() {
  // One counter serves all maps and is incremented before use, so no two maps share a stamp and 0
  // is never given out. It is atomic because maps are also filled on producer threads.
  static std::atomic<uint64_t> s_stamps{0};
  stamp = ++s_stamps;
}

CDS_Map::CDS_Map(int32_t bucketCount) {
  Stamp();
  if (bucketCount < 1) bucketCount = kDsMapDefaultBuckets;
  table.buckets = NewBuckets(bucketCount);
  if (table.buckets == nullptr && bucketCount != kDsMapDefaultBuckets) {
    bucketCount = kDsMapDefaultBuckets;
    table.buckets = NewBuckets(bucketCount);
  }
  // Without a block the mask is -1, so loops up to the mask run zero times and the map stays
  // empty. Otherwise hash & mask cannot exceed the mask: with 256 buckets, hash 0x1234 falls in
  // bucket 0x34, which is 52.
  table.mask = table.buckets != nullptr ? bucketCount - 1 : -1;
  table.count = 0;
}

CDS_Map::~CDS_Map() {
  Clear();
  MemoryManager::Free(table.buckets);
  table.buckets = nullptr;
  table.mask = -1;
}

// Appending at the tail keeps each chain in the order of adding, so Find meets the oldest of
// several equal keys first.
void CDS_Map::Link(DsMapNode* node) {
  Stamp();
  DsMapBucket& b = table.buckets[node->hash & uint32_t(table.mask)];
  node->next = nullptr;
  node->prev = b.last;
  if (b.last != nullptr) {
    b.last->next = node;
  } else {
    b.first = node;
  }
  b.last = node;
  ++table.count;
}

// Only takes the node out of its chain; the caller still owns it and must free it.
void CDS_Map::Unlink(DsMapNode* node) {
  Stamp();
  DsMapBucket& b = table.buckets[node->hash & uint32_t(table.mask)];
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    b.first = node->next;
  }
  if (node->next != nullptr) {
    node->next->prev = node->prev;
  } else {
    b.last = node->prev;
  }
  --table.count;
}

DsMapNode* CDS_Map::NewNode(const RValue* key, uint32_t hash, const RValue* value) {
  if (table.buckets == nullptr) return nullptr;
  auto* node = static_cast<DsMapNode*>(MemoryManager::Alloc(sizeof(DsMapNode), __FILE__, __LINE__, false));
  if (node == nullptr) return nullptr;
  node->hash = hash;
  // Event maps are filled on producer threads: numbers and strings need neither
  // the proxy nor the collector's (main-thread) owner stack.
  if (DS_ValueNeedsProxy(key) || DS_ValueNeedsProxy(value)) {
    // Proxies for both key and value are ensured before the scope opens, because the scope is
    // given gcProxy as it stands at that moment.
    if (DS_ValueNeedsProxy(key)) DS_EnsureProxy(&gcProxy, DS_KIND_MAP, this, key);
    if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(&gcProxy, DS_KIND_MAP, this, value);
    DsOwnerScope owner(gcProxy);
    RValue_CopyNew(&node->key, key);
    RValue_CopyNew(&node->value, value);
  } else {
    RValue_CopyNew(&node->key, key);
    RValue_CopyNew(&node->value, value);
  }
  // Link picks the bucket from node->hash and makes the node visible to walks, so it comes after
  // the hash and both values are in place.
  Link(node);
  return node;
}

void CDS_Map::FreeNode(DsMapNode* node) {
  RValue_Free(&node->key);
  RValue_Free(&node->value);
  MemoryManager::Free(node);
}

DsMapNode* CDS_Map::Find(const RValue* key) const {
  if (table.buckets == nullptr) return nullptr;
  const uint32_t h = DsMap_HashKey(key);
  for (DsMapNode* n = table.buckets[h & uint32_t(table.mask)].first; n != nullptr; n = n->next) {
    if (KeysMatch(n, h, key)) return n;
  }
  return nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value) {
  if (Find(key) != nullptr) return false;
  return NewNode(key, DsMap_HashKey(key), value) != nullptr;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previousOut) {
  // Tests the whole kind word, so a key carrying a nested-structure mark is refused even when its
  // base kind is legal.
  if (key->kind > 15 || !IsLegalKeyKind(RValue_Kind(key))) Code_Error("Illegal key type for ds_map");
  if (DS_ValueNeedsProxy(key)) DS_EnsureProxy(&gcProxy, DS_KIND_MAP, this, key);
  if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(&gcProxy, DS_KIND_MAP, this, value);
  if (DsMapNode* n = Find(key)) {
    if (previousOut != nullptr) RValue_Assign(previousOut, &n->value);
    // Only the value changes: a pair stored under real 5 keeps that real key when set with int32
    // 5. Nothing is linked, so the stamp stays and walks in progress remain good.
    DS_StoreValue(gcProxy, &n->value, value);
    return;
  }
  if (previousOut != nullptr) RValue_Assign(previousOut, value);
  NewNode(key, DsMap_HashKey(key), value);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  if (DsMapNode* n = Find(key)) {
    if (DS_ValueNeedsProxy(value)) DS_EnsureProxy(&gcProxy, DS_KIND_MAP, this, value);
    DS_StoreValue(gcProxy, &n->value, value);
    return true;
  }
  NewNode(key, DsMap_HashKey(key), value);
  return false;
}

void CDS_Map::Delete(const RValue* key) {
  DsMapNode* n = Find(key);
  if (n == nullptr) return;
  Unlink(n);
  FreeNode(n);
}

const DsMapNode* CDS_Map::FirstNode() const {
  for (int32_t b = 0; b <= table.mask; ++b) {
    if (table.buckets[b].first != nullptr) return table.buckets[b].first;
  }
  return nullptr;
}

const DsMapNode* CDS_Map::NextNode(const DsMapNode* node) const {
  if (node->next != nullptr) return node->next;
  // The stored hash gives the node's own bucket, so the search resumes one past it. The node must
  // still belong to this map.
  for (int32_t b = int32_t(node->hash & uint32_t(table.mask)) + 1; b <= table.mask; ++b) {
    if (table.buckets[b].first != nullptr) return table.buckets[b].first;
  }
  return nullptr;
}

const RValue* CDS_Map::FindFirst() const {
  const DsMapNode* n = FirstNode();
  return n != nullptr ? &n->key : nullptr;
}

const RValue* CDS_Map::FindLast() const {
  for (int32_t b = table.mask; b >= 0; --b) {
    if (table.buckets[b].last != nullptr) return &table.buckets[b].last->key;
  }
  return nullptr;
}

const RValue* CDS_Map::FindNext(const RValue* key) const {
  // The first matching pair in walking order is the first in its own bucket.
  const DsMapNode* n = Find(key);
  if (n == nullptr) return nullptr;
  const DsMapNode* next = NextNode(n);
  return next != nullptr ? &next->key : nullptr;
}

const RValue* CDS_Map::FindPrevious(const RValue* key) const {
  // Comparison alone decides here, so equal keys in other buckets count too.
  const RValue* previous = nullptr;
  for (int32_t b = 0; b <= table.mask; ++b) {
    for (const DsMapNode* n = table.buckets[b].first; n != nullptr; n = n->next) {
      // Null is returned both when the match is the very first pair and when no key matches.
      if (RValue_Compare(&n->key, key, false, g_DsEpsilon) == 0) return previous;
      previous = &n->key;
    }
  }
  return nullptr;
}

bool CDS_Map::AddKeyValue(const char* key, const char* text, double number) {
  RValue k;
  RValue v;
  RValue_SetString(&k, key);
  if (text != nullptr) {
    RValue_SetString(&v, text);
  } else {
    RValue_SetReal(&v, number);
  }
  const bool added = Add(&k, &v);
  // The node holds its own copies, so the temporaries are released whether or not the pair was
  // added.
  RValue_Free(&k);
  RValue_Free(&v);
  return added;
}

void CDS_Map::Append(const RValue* key, const RValue* value) { NewNode(key, DsMap_HashKey(key), value); }

void CDS_Map::EmptyTable() {
  Stamp();
  for (int32_t b = table.mask; b >= 0; --b) {
    DsMapNode* n = table.buckets[b].first;
    // The chain is detached before its nodes are freed, so the bucket never points at freed
    // memory.
    table.buckets[b].first = nullptr;
    table.buckets[b].last = nullptr;
    while (n != nullptr) {
      DsMapNode* next = n->next;
      FreeNode(n);
      --table.count;
      n = next;
    }
  }
}

void CDS_Map::CopyFrom(const CDS_Map* source) {
  if (source == this) return;
  EmptyTable();
  if (source->gcProxy != nullptr) DS_EnsureProxy(&gcProxy, DS_KIND_MAP, this);
  // The stored hash does not depend on the bucket count, so it is reused and Link applies this
  // map's own mask: hash 0x1234 sits in bucket 52 of 256 but in bucket 4 of 16.
  source->ForEach([this](const DsMapNode* n) { NewNode(&n->key, n->hash, &n->value); });
}

void CDS_Map::Clear() {
  DsLock lock;
  DsClearGuard guard(&destroySerial);
  // Nodes are emptied but not freed in this pass, because ForEach reads n->next after the callback
  // returns. The cascade runs while the marks are still on the value.
  ForEach([](DsMapNode* n) {
    DS_CascadeMarkedValue(&n->value);
    RValue_Free(&n->key);
    RValue_SetUndefined(&n->key);
    n->value.kind &= ~kDsMarks;
    RValue_Free(&n->value);
    RValue_SetUndefined(&n->value);
  });
  EmptyTable();
  DS_DetachProxy(&gcProxy);
}

// Keys are marked as well as values, since structs and arrays are legal keys.
void CDS_Map::MarkValues(QkObjectBase* owner) const {
  ForEach([owner](const DsMapNode* n) {
    GC_MarkValue(&n->key, owner);
    GC_MarkValue(&n->value, owner);
  });
}
