// CDS_Map: the key-to-value map behind ds_map handles, the event maps of
// asynchronous results and the maps the JSON decoder builds.
//
// A chained hash table with a fixed bucket count (256 unless the script asks for
// another): it never rehashes, chains simply lengthen. Keys are hashed by kind
// (CRC-32 register of the payload, of the text, or of the number-like value as a
// real, so int32 5 and real 5 hash alike) and matched by hash plus
// RValue_Compare with the data-structure epsilon. Walking order: bucket 0 up,
// each bucket in the order its pairs were added.
//
// A stored value may carry the nested-structure marks (bit 31 map, bit 30 list);
// clearing the map destroys the nested structure, deleting the pair does not.
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

// One pair; the pair lives in its node.
struct DsMapNode {
  DsMapNode* prev;
  DsMapNode* next;
  uint32_t hash;
  RValue key;
  RValue value;
};

struct DsMapBucket {
  DsMapNode* first;
  DsMapNode* last;
};

struct DsMapTable {
  DsMapBucket* buckets;
  int32_t mask;   // bucket count - 1
  int32_t count;  // pairs stored
};

constexpr int32_t kDsMapDefaultBuckets = 256;

// The 32-bit hash of a key (0 for undefined and unset).
uint32_t DsMap_HashKey(const RValue* key);

class CDS_Map {
 public:
  // bucketCount below 1 gives the default 256.
  explicit CDS_Map(int32_t bucketCount = kDsMapDefaultBuckets);
  ~CDS_Map();
  CDS_Map(const CDS_Map&) = delete;
  CDS_Map& operator=(const CDS_Map&) = delete;

  // The node of the first pair whose key matches, or null.
  DsMapNode* Find(const RValue* key) const;
  // Adds the pair when no matching key exists; false (nothing changed) otherwise.
  bool Add(const RValue* key, const RValue* value);
  // A key kind outside real, string, array, ptr, undefined, struct, int32, int64,
  // bool and ref raises "Illegal key type for ds_map" (stored anyway when errors
  // are swallowed). previousOut (when given) receives the old value of an
  // existing key, else the new value.
  void Set(const RValue* key, const RValue* value, RValue* previousOut);
  // True when the key existed (its value replaced); otherwise the pair is added.
  bool Replace(const RValue* key, const RValue* value);
  // Removes the first matching pair; a nested structure its value names stays.
  void Delete(const RValue* key);
  bool Exists(const RValue* key) const { return Find(key) != nullptr; }
  bool Empty() const { return table.count == 0; }
  int32_t Size() const { return table.count; }

  // Keys in walking order (null when there is none).
  const RValue* FindFirst() const;
  const RValue* FindLast() const;
  // The key after the first pair matching `key` (hash and comparison).
  const RValue* FindNext(const RValue* key) const;
  // The key before the first pair whose key compares equal (comparison only).
  const RValue* FindPrevious(const RValue* key) const;

  // Add with a string key and, as value, the text when given, else the number.
  bool AddKeyValue(const char* key, const char* text, double number);
  // Appends a pair without looking for a matching key.
  void Append(const RValue* key, const RValue* value);

  // This map becomes a shallow copy (marks included) of the source; its old pairs
  // are released without the destroy cascade. The bucket count stays.
  void CopyFrom(const CDS_Map* source);
  // Releases every pair in walking order (destroying marked nested structures,
  // holding "DsMutex") and detaches the proxy. The bucket count stays.
  void Clear();

  // Walking order node by node (null at the end).
  const DsMapNode* FirstNode() const;
  const DsMapNode* NextNode(const DsMapNode* node) const;

  // Calls f(node) for every pair in walking order.
  template <class F>
  void ForEach(F&& f) const {
    for (int32_t b = 0; b <= table.mask; ++b) {
      for (DsMapNode* n = table.buckets[b].first; n != nullptr; n = n->next) f(n);
    }
  }

  // Text encoding (tag 403). *out a new memory-manager text.
  void WriteToString(char** out) const;
  // Empties the map (with the cascade) whatever follows; false for a null or
  // one-character text, an unknown version or a damaged text.
  bool ReadFromString(const char* text);

  // Collector: marks every key and value with `owner`.
  void MarkValues(QkObjectBase* owner) const;

  DsMapTable table;
  // Changes with every pair linked or unlinked, and differs between maps: walks
  // that resume (DsMap_KeyAt) know their place is still good.
  uint64_t stamp = 0;
  uint32_t destroySerial = 0;
  DS_GCProxy* gcProxy = nullptr;

 private:
  void Stamp();
  void Link(DsMapNode* node);
  void Unlink(DsMapNode* node);
  DsMapNode* NewNode(const RValue* key, uint32_t hash, const RValue* value);
  void FreeNode(DsMapNode* node);
  // Frees every node (releasing what is left in them), last bucket first.
  void EmptyTable();
  bool ReadColonForm(const char* text);
};
