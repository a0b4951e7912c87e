/*
 * Keeps the table of object definitions and the lists of live instances that hang off each of
 * them. OBJT_Load reads every record of the chunk into a CObjectDef, puts it in the table by index
 * and then has Object_ResolveAll link parents, copy down inherited events and spread collision
 * handlers over descendants. That order matters: resolving looks parents and collision targets up
 * in the table, so all records must be in it first. Objects share event pointers after resolving,
 * so events belong to one list that is freed after the objects. Instances are entered in their
 * object's own list and in the full list of that object and each ancestor.
 */
#include "runtime/value/object_def.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "runtime/platform/bucket.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/gamedata/layout.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/timing.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_event.h"

// One past the highest index given out: Object_Add raises it when needed, and OBJT_Load sets it
// from the chunk's count.
int32_t g_ObjectNextIndex = 0;
// -1 while there is no internal object.
int32_t g_ObjectInternalIndex = -1;
// Set by ReadRecord when a record carries the managed flag; creating a new table clears it.
bool g_ObjectAnyManaged = false;
bool g_ObjectSpriteMarker = false;

namespace {

// Object_GetIndices hides every object whose name starts with this, so an ordinary object must not
// use it.
constexpr const char* kInternalObjectPrefix = "__QkInternalObject__";

// Null until Object_CreateTable. The table's nodes only point at the objects, so Object_DeleteAll
// deletes the objects before it destroys the table.
ChainedHashMap<CObjectDef>* g_ObjectTable = nullptr;
// Every event the reader made; inherited and propagated entries share them, so
// they are freed together with the whole table, never per object.
std::vector<CEvent*>* g_ObjectEvents = nullptr;

// Made on first use. FreeOwnedEvents empties the vector but keeps it for the next load.
std::vector<CEvent*>& OwnedEvents() {
  if (g_ObjectEvents == nullptr) g_ObjectEvents = new std::vector<CEvent*>();
  return *g_ObjectEvents;
}

// Call only when no object is left that could look an event up, since event maps hold bare
// pointers to these.
void FreeOwnedEvents() {
  if (g_ObjectEvents == nullptr) return;
  for (CEvent* e : *g_ObjectEvents) delete e;
  g_ObjectEvents->clear();
}

}  // namespace

// ---- ChainedHashMap -----------------------------------------------------------------

template <typename V>
bool ChainedHashMap<V>::Create(int32_t bucketCount) {
  buckets = static_cast<ChainedHashBucket<V>*>(
      MemoryManager::Alloc(sizeof(ChainedHashBucket<V>) * size_t(bucketCount), __FILE__, __LINE__, true));
  if (buckets == nullptr) return false;
  // Buckets are picked with key & mask, so bucketCount must be a power of two: 512 gives mask 511.
  // Insert reads head and tail without setting them first, so the array has to start zeroed.
  mask = bucketCount - 1;
  count = 0;
  return true;
}

// Frees the nodes and the bucket array, never the values. A second call does nothing, because
// buckets is null by then.
template <typename V>
void ChainedHashMap<V>::Destroy() {
  if (buckets == nullptr) return;
  for (int32_t b = 0; b <= mask; ++b) {
    for (ChainedHashNode<V>* n = buckets[b].head; n != nullptr;) {
      ChainedHashNode<V>* next = n->next;
      MemoryManager::Free(n);
      n = next;
    }
  }
  MemoryManager::Free(buckets);
  buckets = nullptr;
  mask = 0;
  count = 0;
}

// Does not look for the key first: a duplicate gets its own node at the tail of the chain. Callers
// that want one value per key remove the old one before, as Object_Add and OBJT_Load do through
// Object_Delete. False means no buckets or no memory, and the map is unchanged.
template <typename V>
bool ChainedHashMap<V>::Insert(int32_t key, V* value) {
  if (buckets == nullptr) return false;
  auto* node = static_cast<ChainedHashNode<V>*>(MemoryManager::Alloc(sizeof(ChainedHashNode<V>), "Platform/Hash", 291, true));
  if (node == nullptr) return false;
  node->key = key;
  node->value = value;
  ChainedHashBucket<V>& bucket = buckets[key & mask];
  node->prev = bucket.tail;
  node->next = nullptr;
  if (bucket.tail != nullptr) {
    bucket.tail->next = node;
  } else {
    bucket.head = node;
  }
  bucket.tail = node;
  ++count;
  // Chains stay short however many instances a room holds.
  if (grows && count > 2 * (mask + 1)) Rehash(2 * (mask + 1));
  return true;
}

// Relinks the existing nodes into a new array, so no node moves in memory and only the array can
// fail to allocate. Going from 512 to 1024 buckets, keys 1 and 513 leave their common bucket 1 for
// buckets 1 and 513.
template <typename V>
void ChainedHashMap<V>::Rehash(int32_t bucketCount) {
  auto* fresh = static_cast<ChainedHashBucket<V>*>(
      MemoryManager::Alloc(sizeof(ChainedHashBucket<V>) * size_t(bucketCount), __FILE__, __LINE__, true));
  if (fresh == nullptr) return;  // longer chains, still correct
  const int32_t freshMask = bucketCount - 1;
  // Walking the old buckets in order keeps each key's nodes in their order.
  for (int32_t b = 0; b <= mask; ++b) {
    for (ChainedHashNode<V>* n = buckets[b].head; n != nullptr;) {
      ChainedHashNode<V>* next = n->next;
      ChainedHashBucket<V>& to = fresh[n->key & freshMask];
      n->prev = to.tail;
      n->next = nullptr;
      if (to.tail != nullptr) to.tail->next = n; else to.head = n;
      to.tail = n;
      n = next;
    }
  }
  MemoryManager::Free(buckets);
  buckets = fresh;
  mask = freshMask;
}

// Removes the oldest node with this key, or with a value given, the oldest that matches both. The
// value is returned, not freed: it is the caller's again. Null when nothing matches.
template <typename V>
V* ChainedHashMap<V>::Remove(int32_t key, const V* value) {
  if (buckets == nullptr) return nullptr;
  ChainedHashBucket<V>& bucket = buckets[key & mask];
  for (ChainedHashNode<V>* n = bucket.head; n != nullptr; n = n->next) {
    if (n->key != key || (value != nullptr && n->value != value)) continue;
    if (n->prev != nullptr) n->prev->next = n->next; else bucket.head = n->next;
    if (n->next != nullptr) n->next->prev = n->prev; else bucket.tail = n->prev;
    V* found = n->value;
    MemoryManager::Free(n);
    --count;
    return found;
  }
  return nullptr;
}

// For callers that have no key: searches every bucket, so its cost grows with the whole map. It
// returns straight after Remove because the node it stands on has been freed.
template <typename V>
bool ChainedHashMap<V>::RemoveValue(const V* value) {
  if (buckets == nullptr) return false;
  for (int32_t b = 0; b <= mask; ++b) {
    for (ChainedHashNode<V>* n = buckets[b].head; n != nullptr; n = n->next) {
      if (n->value == value) return Remove(n->key, value) != nullptr;
    }
  }
  return false;
}

// The member bodies above live in this source file, so each value type used elsewhere has to be
// instantiated here.
template struct ChainedHashMap<CObjectDef>;
template struct ChainedHashMap<CInstance>;

// ---- RobinHoodMap ----------------------------------------------------------------------

template <>
int32_t RobinHoodMap<uint64_t, CEvent>::Hash(uint64_t key) {
  // The upper half of the product is used, so both the type (high 32 bits of the key) and the
  // number (low 32 bits) affect the slot. The mask below keeps the result a non-negative int.
  uint64_t h = ((key * 0x9E3779B97F4A7C55ull) >> 32) + 1;
  int32_t hash = int32_t(h & 0x7FFFFFFF);
  return hash != 0 ? hash : 1;  // 0 would read as an empty entry
}

template <>
int32_t RobinHoodMap<int32_t, CObjectDef>::Hash(int32_t key) {
  // Unsigned, so the multiplication may wrap. Key 0 hashes to 1 and key 1 to 0x1E3779B2, whose
  // home slot in an array of 4 is 2.
  uint32_t h = uint32_t(key) * 0x9E3779B1u + 1u;
  int32_t hash = int32_t(h & 0x7FFFFFFF);
  return hash != 0 ? hash : 1;
}

// The capacity must be a power of two for the mask. The thresholds are truncated: capacity 8 gives
// growThreshold 4 and shrinkThreshold 3. On failure entries is null and the other fields keep
// their old values, which Grow relies on.
template <typename K, typename V>
bool RobinHoodMap<K, V>::Create(int32_t initialCapacity) {
  entries = static_cast<RobinHoodEntry<K, V>*>(
      MemoryManager::Alloc(sizeof(RobinHoodEntry<K, V>) * size_t(initialCapacity), "MemoryManager", 94, true));
  if (entries == nullptr) return false;
  capacity = initialCapacity;
  used = 0;
  mask = capacity - 1;
  growThreshold = int32_t(0.6f * float(capacity));
  shrinkThreshold = int32_t(0.4f * float(capacity));
  longestProbe = 0;
  return true;
}

// Drops the array without calling the replaced hook, unlike Clear. A later Insert starts over with
// 8 entries.
template <typename K, typename V>
void RobinHoodMap<K, V>::Destroy() {
  MemoryManager::Free(entries);
  entries = nullptr;
  capacity = used = mask = growThreshold = shrinkThreshold = longestProbe = 0;
}

// Walks from the key's home slot until the key, an empty slot or an entry that proves the key
// absent. The full hash is compared first, so differing keys are mostly rejected without comparing
// them.
template <typename K, typename V>
V* RobinHoodMap<K, V>::Find(K key) const {
  if (entries == nullptr) return nullptr;
  const int32_t h = Hash(key);
  int32_t slot = h & mask;
  int32_t d = -1;
  while (entries[slot].hash != 0) {
    const RobinHoodEntry<K, V>& e = entries[slot];
    if (e.hash == h && e.key == key) return e.value;
    ++d;
    // The left side is how far the resident sits from its home: in an array of 8, slot 1 with home
    // 6 gives (1 + 8 - 6) & 7 = 3. If that is less than the steps walked, Insert would have put
    // our key here, so it is not in the map. This also ends the search in a full array, as no
    // distance reaches the capacity.
    if (((slot + capacity - (e.hash & mask)) & mask) < d) return nullptr;
    slot = (slot + 1) & mask;
  }
  return nullptr;
}

// Doubles the array and inserts every entry again, since home slots change with the mask. Create
// overwrites entries even when it fails, hence the saved copies; the thresholds need no restoring
// because a failed Create never reaches them. The old keys are distinct, so the replaced hook is
// not called here.
template <typename K, typename V>
bool RobinHoodMap<K, V>::Grow() {
  RobinHoodEntry<K, V>* old = entries;
  const int32_t oldCapacity = capacity;
  const int32_t oldUsed = used;
  if (!Create(oldCapacity * 2)) {
    entries = old;
    capacity = oldCapacity;
    mask = capacity - 1;
    used = oldUsed;
    return false;
  }
  for (int32_t i = 0; i < oldCapacity; ++i) {
    if (old[i].hash != 0) Insert(old[i].key, old[i].value);
  }
  MemoryManager::Free(old);
  return true;
}

// Robin Hood insertion: an entry far from its home takes the slot of one that is nearer to its
// own, and the displaced entry is carried on. Find's early stop depends on this order. An existing
// key gets the new value, after the hook has seen the old one.
template <typename K, typename V>
void RobinHoodMap<K, V>::Insert(K key, V* value) {
  if (entries == nullptr && !Create(8)) return;
  // Growth is decided before the new entry is counted, so an array of 8 grows on the sixth insert,
  // when used is 5. A probe longer than 16 makes it grow earlier, once it is over 40 percent full.
  if (used > growThreshold || (longestProbe > 16 && used > shrinkThreshold)) {
    // A failed growth keeps inserting while the old array has room.
    if (!Grow() && used >= capacity) return;
  }
  ++used;
  RobinHoodEntry<K, V> carried{value, key, Hash(key)};
  int32_t slot = carried.hash & mask;
  int32_t d = 0;
  for (;;) {
    RobinHoodEntry<K, V>& e = entries[slot];
    if (e.hash == 0) {
      e = carried;
      break;
    }
    // Tested before the swap below. Residents at an equal distance are not displaced, so a key
    // already stored is met while carried is still the caller's entry. The count raised above is
    // taken back, as nothing was added.
    if (e.hash == carried.hash && e.key == carried.key) {
      if (replaced != nullptr) replaced(e.value);
      e.value = carried.value;
      --used;
      break;
    }
    // After a swap the walk goes on for the displaced entry, so d becomes that entry's own
    // distance, not ours.
    int32_t resident = (slot + capacity - (e.hash & mask)) & mask;
    if (resident < d) {
      std::swap(e, carried);
      d = resident;
    }
    slot = (slot + 1) & mask;
    ++d;
    if (d > longestProbe) longestProbe = d;
  }
  if (d > longestProbe) longestProbe = d;
}

// Empties the map but keeps its array, capacity and thresholds. The hook, when set, sees each
// stored value before the entries are zeroed.
template <typename K, typename V>
void RobinHoodMap<K, V>::Clear() {
  if (entries == nullptr) return;
  if (replaced != nullptr) {
    for (int32_t i = 0; i < capacity; ++i) {
      if (entries[i].hash != 0) replaced(entries[i].value);
    }
  }
  std::memset(static_cast<void*>(entries), 0, sizeof(RobinHoodEntry<K, V>) * size_t(capacity));
  used = 0;
  longestProbe = 0;
}

// Int keys to untyped values (the asset tags' map).
template <>
int32_t RobinHoodMap<int32_t, void>::Hash(int32_t key) {
  // Forwards to the object map's hash, as both have int keys.
  return RobinHoodMap<int32_t, CObjectDef>::Hash(key);
}

// These must follow the Hash specialisations, which have to be declared before anything
// instantiates the code that uses them.
template struct RobinHoodMap<uint64_t, CEvent>;
template struct RobinHoodMap<int32_t, CObjectDef>;
template struct RobinHoodMap<int32_t, void>;

// ---- CObjectDef ------------------------------------------------------------------------

uint64_t g_InstanceListEdits = 0;

namespace {

// List nodes come from blocks of consecutive nodes, so that a walk over
// instances made one after another reads its nodes in address order (the
// hardware fetches ahead) instead of chasing nodes strewn over the heap. A
// freed node is reused first; blocks stay for the life of the process. An
// instance may be torn down on the collector's thread, hence the lock.
struct alignas(32) PooledNode {
  // Must stay the first member: NodeFree casts the node's address back to its pool entry.
  ObjectInstanceNode node;
};
// The first entry of each block holds the link to the previous block, which leaves 1023 nodes to
// hand out.
constexpr int32_t kNodesPerBlock = 1024;
std::mutex g_NodePoolLock;
PooledNode* g_NodeBlocks = nullptr;     // linked through their first entry
PooledNode* g_NodeFree = nullptr;       // linked through node.next
PooledNode* g_NodeBlockNext = nullptr;  // unused part of the newest block
int32_t g_NodeBlockLeft = 0;

// Takes a freed node, else the next unused one, else starts a block; null when that allocation
// fails. The node's fields hold leftovers, so the caller must set all of them.
ObjectInstanceNode* NodeAlloc() {
  std::lock_guard<std::mutex> guard(g_NodePoolLock);
  PooledNode* p = g_NodeFree;
  if (p != nullptr) {
    // The free link lies inside the poisoned entry, so the poison is lifted before next is read.
    // NodeFree writes the link first and poisons afterwards for the same reason.
    Pool_Unpoison(p, sizeof(PooledNode));
    g_NodeFree = reinterpret_cast<PooledNode*>(p->node.next);
  } else {
    if (g_NodeBlockLeft == 0) {
      void* block =
          MemoryManager::AllocAligned(sizeof(PooledNode) * kNodesPerBlock, alignof(PooledNode), "SLinkedList", 126, false);
      if (block == nullptr) return nullptr;
      // The first entry links the blocks, which keeps every block reachable.
      auto* first = static_cast<PooledNode*>(block);
      first->node.next = reinterpret_cast<ObjectInstanceNode*>(g_NodeBlocks);
      g_NodeBlocks = first;
      g_NodeBlockNext = first + 1;
      g_NodeBlockLeft = kNodesPerBlock - 1;
    }
    p = g_NodeBlockNext++;
    --g_NodeBlockLeft;
  }
  return &p->node;
}

void NodeFree(ObjectInstanceNode* node) {
  std::lock_guard<std::mutex> guard(g_NodePoolLock);
  auto* p = reinterpret_cast<PooledNode*>(node);
  p->node.next = reinterpret_cast<ObjectInstanceNode*>(g_NodeFree);
  g_NodeFree = p;
  // A node used after its instance left the list is still caught.
  Pool_Poison(p, sizeof(PooledNode));
}

// Appends even when the instance is already listed. After adding A, B, A the count is 3, repeats
// is 1 and firstNode still gives A's first node.
void ListAppend(ObjectInstanceList& list, CInstance* instance) {
  ++g_InstanceListEdits;
  ObjectInstanceNode* node = NodeAlloc();
  if (node == nullptr) return;
  node->instance = instance;
  node->next = nullptr;
  node->prev = list.tail;
  if (list.tail != nullptr) list.tail->next = node; else list.head = node;
  list.tail = node;
  ++list.count;
  // The counter is shared by all lists and only rises, so a stamp is never reused and
  // ObjectInstanceList_WalkOrder can tell a changed list by comparing two numbers.
  list.lastEdit = g_InstanceListEdits;
  if (!list.firstNode.try_emplace(instance, node).second) ++list.repeats;
}

// Removes the instance's first node.
void ListRemove(ObjectInstanceList& list, CInstance* instance) {
  // An instance that is not listed changes nothing, not even the edit stamp.
  auto first = list.firstNode.find(instance);
  if (first == list.firstNode.end()) return;
  ++g_InstanceListEdits;
  ObjectInstanceNode* n = first->second;
  ObjectInstanceNode* later = nullptr;
  // Without repeats there is nothing to search for and removal costs the same however long the
  // list is. In A, B, A the search finds the third node, which becomes A's first node, and repeats
  // drops to 0.
  if (list.repeats > 0) {
    for (later = n->next; later != nullptr && later->instance != instance;) later = later->next;
  }
  if (later != nullptr) {
    first->second = later;
    --list.repeats;
  } else {
    list.firstNode.erase(first);
  }
  if (n->prev != nullptr) n->prev->next = n->next; else list.head = n->next;
  if (n->next != nullptr) n->next->prev = n->prev; else list.tail = n->prev;
  NodeFree(n);
  --list.count;
  list.lastEdit = g_InstanceListEdits;
}

// Gives all nodes back to the pool; the instances themselves are not touched.
void ListEmpty(ObjectInstanceList& list) {
  ++g_InstanceListEdits;
  for (ObjectInstanceNode* n = list.head; n != nullptr;) {
    ObjectInstanceNode* next = n->next;
    NodeFree(n);
    n = next;
  }
  list = ObjectInstanceList{};
  // The reset above wiped the stamp as well, so it is written again to mark the list as edited.
  list.lastEdit = g_InstanceListEdits;
}

}  // namespace

// Returns the list as a flat array, rebuilt only if the list was edited since the last call. The
// reference is to the list's own vector: the first call after an edit refills it, which
// invalidates iterators and sets each entry's third member back to null.
std::vector<ObjectInstanceWalkEntry>& ObjectInstanceList_WalkOrder(ObjectInstanceList& list) {
  if (list.walkEdit != list.lastEdit) {
    list.walkOrder.clear();
    list.walkOrder.reserve(size_t(list.count));
    for (ObjectInstanceNode* n = list.head; n != nullptr; n = n->next) list.walkOrder.push_back({n, n->instance, nullptr});
    list.walkEdit = list.lastEdit;
  }
  return list.walkOrder;
}

// Both capacities are powers of two, as RobinHoodMap needs.
CObjectDef::CObjectDef(int32_t index) : m_index(index) {
  m_children.Create(4);
  m_events.Create(8);
}

CObjectDef::~CObjectDef() {
  // Instances the last collection of a game frees (held by values until then)
  // outlive their object: they must not reach back into it.
  for (const ObjectInstanceList* list : {&m_ownInstances, &m_allInstances}) {
    // Both lists are walked while their nodes still exist, so this has to come before Clear.
    for (ObjectInstanceNode* n = list->head; n != nullptr; n = n->next) {
      if (n->instance->i_object == this) n->instance->i_object = nullptr;
      if (n->instance->i_previousobject == this) n->instance->i_previousobject = nullptr;
    }
  }
  // Returns the list nodes to the pool and empties the event map. The events stay alive, since
  // other objects may share them.
  Clear();
  m_children.Destroy();
  m_events.Destroy();
  // Allocated with std::malloc in ReadRecord, so it goes back through std::free and not the
  // MemoryManager.
  std::free(m_physicsVertices);
  m_physicsVertices = nullptr;
  SlotLayout_Free(m_slotLayout);
}

// Back to an object with no name, sprite, parent, mask, instances or events. The index, children
// and physics fields stay as they are, so ReadRecord resets the vertices itself.
void CObjectDef::Clear() {
  m_flags = 0x12;
  m_spriteIndex = -1;
  m_depth = 0;
  m_parentIndex = -1;
  m_parent = nullptr;
  m_maskIndex = -1;
  MemoryManager::Free(m_name);
  m_name = nullptr;
  ListEmpty(m_ownInstances);
  ListEmpty(m_allInstances);
  m_events.Clear();
}

// Copies the name. Null and empty both leave m_name null, which Object_GetName shows as
// "<undefined>" and the name searches skip. The old name is freed first, so the argument must not
// point into it.
void CObjectDef::SetName(const char* name) {
  MemoryManager::Free(m_name);
  m_name = nullptr;
  if (name == nullptr || name[0] == '\0') return;
  m_name = EngineString_Dup(name, "Files/Object/Object_Class", 280);
}

// Once Object_ResolveAll has run, the map holds inherited and propagated events too, so no walk up
// the parents is needed. Null when there is no handler.
CEvent* CObjectDef::FindEvent(uint32_t type, int32_t number) const {
  return m_events.Find(Object_EventKey(type, number));
}

// The walk starts at the parent, so an object is not its own descendant. It ends because
// Object_ResolveAll refuses links that would form a loop.
bool CObjectDef::IsDescendantOf(int32_t objectIndex) const {
  for (const CObjectDef* p = m_parent; p != nullptr; p = p->m_parent) {
    if (p->m_index == objectIndex) return true;
  }
  return false;
}

// With C under B under A, an instance of C enters C's own list and the full lists of C, B and A.
// RemoveInstance walks the same chain, so the parents must not change between the two calls or
// entries stay behind.
void CObjectDef::AddInstance(CInstance* instance) {
  ListAppend(m_ownInstances, instance);
  for (CObjectDef* o = this; o != nullptr; o = o->m_parent) ListAppend(o->m_allInstances, instance);
}

void CObjectDef::RemoveInstance(CInstance* instance) {
  ListRemove(m_ownInstances, instance);
  for (CObjectDef* o = this; o != nullptr; o = o->m_parent) ListRemove(o->m_allInstances, instance);
}

// Marks this object and everything below it. An object with either flag ends the descent, so a
// branch marked earlier is not walked again.
void CObjectDef::MarkTracked() {
  if ((m_flags & (OBJECT_DEF_FLAG_COLLISIONS | OBJECT_DEF_FLAG_TRACKED)) != 0) return;
  m_flags |= OBJECT_DEF_FLAG_TRACKED;
  m_children.ForEach([](int32_t, CObjectDef* child) { child->MarkTracked(); });
}

// ---- The table ---------------------------------------------------------------------------

void Object_CreateTable() {
  Object_DeleteAll();
  g_ObjectTable = new ChainedHashMap<CObjectDef>();
  // The object table keeps its 512 buckets whatever it holds; indices 5 and 517 share a chain.
  g_ObjectTable->grows = false;
  g_ObjectTable->Create(512);
  g_ObjectNextIndex = 0;
  g_ObjectInternalIndex = -1;
  g_ObjectAnyManaged = false;
}

CObjectDef* Object_Get(int32_t objectIndex) {
  return g_ObjectTable != nullptr ? g_ObjectTable->Find(objectIndex) : nullptr;
}

bool Object_Exists(int32_t objectIndex) { return Object_Get(objectIndex) != nullptr; }

// The returned text belongs to the object and is gone after SetName or the object's deletion.
const char* Object_GetName(int32_t objectIndex) {
  CObjectDef* object = Object_Get(objectIndex);
  return object != nullptr && object->m_name != nullptr ? object->m_name : "<undefined>";
}

// Case matters. ForEach cannot be left early, so the test on found keeps the first match in table
// order; -1 when there is none.
int32_t Object_FindByName(const char* name) {
  int32_t found = -1;
  if (g_ObjectTable == nullptr || name == nullptr) return -1;
  g_ObjectTable->ForEach([&](int32_t key, CObjectDef* object) {
    if (found < 0 && object->m_name != nullptr && std::strcmp(object->m_name, name) == 0) found = key;
  });
  return found;
}

// Appends to out without clearing it. Nameless objects are left out along with the internal one.
void Object_GetIndices(std::vector<int32_t>& out) {
  if (g_ObjectTable == nullptr) return;
  const size_t prefix = std::strlen(kInternalObjectPrefix);
  g_ObjectTable->ForEach([&](int32_t key, CObjectDef* object) {
    if (object->m_name != nullptr && std::strncmp(object->m_name, kInternalObjectPrefix, prefix) != 0) {
      out.push_back(key);
    }
  });
}

bool Object_Prepare() { return true; }

namespace {

// Unlinks an object that is about to go from its parent's children and its
// children's parent pointers, so no walk meets it again.
void Unlink(CObjectDef* object) {
  if (object->m_parent != nullptr) {
    // The children map has no removal: rebuild the parent's map without it.
    CObjectDef* parent = object->m_parent;
    RobinHoodMap<int32_t, CObjectDef> rebuilt;
    rebuilt.Create(4);
    parent->m_children.ForEach([&](int32_t key, CObjectDef* child) {
      if (child != object) rebuilt.Insert(key, child);
    });
    // The old array is freed before the map is overwritten, or its address would be lost.
    parent->m_children.Destroy();
    parent->m_children = rebuilt;
  }
  // The children keep their m_parentIndex, so a later Object_ResolveAll links them to whatever
  // object then has that index. Events they inherited stay with them.
  object->m_children.ForEach([](int32_t, CObjectDef* child) { child->m_parent = nullptr; });
}

// An instance made outside the object lists (the engine's script hosts, one read
// back from a save) names its object all the same, and the object cannot find it:
// the one going away (null: all of them) is taken from every instance, so that
// the instance's end (a later collection) reaches into nothing freed.
void ForgetObjectInInstances(const CObjectDef* object) {
  for (int32_t i = 0; i < GCObjectTable_Capacity(); ++i) {
    QkObjectBase* o = GCObjectTable_Get(i);
    // Only kind instance has the fields written below; the check must come before the cast.
    if (o == nullptr || o->m_objectKind != OBJECT_KIND_INSTANCE) continue;
    auto* instance = reinterpret_cast<CInstance*>(o);
    if (object == nullptr || instance->i_object == object) instance->i_object = nullptr;
    if (object == nullptr || instance->i_previousobject == object) instance->i_previousobject = nullptr;
  }
}

}  // namespace

// Taken out of the table first, so lookups miss it, then every reference is cut while the object
// still exists, and only then is it freed. An unknown index does nothing.
void Object_Delete(int32_t objectIndex) {
  if (g_ObjectTable == nullptr) return;
  CObjectDef* object = g_ObjectTable->Remove(objectIndex);
  if (object == nullptr) return;
  ForgetObjectInInstances(object);
  Unlink(object);
  delete object;
}

void Object_DeleteAll() {
  if (g_ObjectTable != nullptr) {
    // Null clears the object pointers of all instances in one pass, instead of one scan of the
    // collector's table per object.
    ForgetObjectInInstances(nullptr);
    if (g_ObjectInternalIndex >= 0) Object_Delete(g_ObjectInternalIndex);
    // No unlinking is needed here: the destructor follows neither the parent nor the child
    // pointers, so the order of deletion does not matter.
    g_ObjectTable->ForEach([](int32_t, CObjectDef* object) { delete object; });
    g_ObjectTable->Destroy();
    delete g_ObjectTable;
    g_ObjectTable = nullptr;
  }
  FreeOwnedEvents();
  g_ObjectInternalIndex = -1;
  g_ObjectNextIndex = 0;
}

// The table takes ownership. An object already at that index is deleted first, so never pass one
// that is in the table. Index 7 with a next index of 3 moves the next index to 8. Parents and
// events wait for Object_ResolveAll.
void Object_Add(CObjectDef* object) {
  if (g_ObjectTable == nullptr) Object_CreateTable();
  Object_Delete(object->m_index);
  g_ObjectTable->Insert(object->m_index, object);
  if (object->m_index >= g_ObjectNextIndex) g_ObjectNextIndex = object->m_index + 1;
}

// ---- Resolving parents and events --------------------------------------------------------

namespace {

// True when linking object under parent would close a loop of parents.
bool WouldLoop(const CObjectDef* object, const CObjectDef* parent) {
  // Links are made one at a time and each is checked, so the chain walked here has no loop yet. If
  // A already has parent B, giving B the parent A walks A, then B, and answers true.
  for (const CObjectDef* p = parent; p != nullptr; p = p->m_parent) {
    if (p == object) return true;
  }
  return false;
}

// Gives an object with a collision handler for some target the same handler for the target's
// descendants. The flag makes each object run once, whether reached from the table or from a
// child; it stays set afterwards.
void PropagateCollisions(CObjectDef* object, std::vector<CEvent*>& events, std::vector<CObjectDef*>& targets) {
  if ((object->m_flags & OBJECT_DEF_FLAG_PROPAGATED) != 0) return;
  object->m_flags |= OBJECT_DEF_FLAG_PROPAGATED;  // set first: parents are done before children
  if (object->m_parent != nullptr) PropagateCollisions(object->m_parent, events, targets);

  // Cleared only after the parent's call, which uses the same two vectors.
  events.clear();
  targets.clear();
  // Matches are collected before anything is inserted, because an insert may move the entries of
  // the map being walked.
  object->m_events.ForEach([&](uint64_t key, CEvent* event) {
    if ((key >> 32) != uint64_t(gamedata::EV_COLLISION)) return;
    CObjectDef* target = Object_Get(int32_t(uint32_t(key)));
    if (target != nullptr && target->m_children.used > 0) {
      events.push_back(event);
      targets.push_back(target);
    }
  });
  // Depth-first over each target's descendants; an existing handler for a
  // descendant shields it and everything below it.
  std::vector<CObjectDef*> pending;
  for (size_t i = 0; i < events.size(); ++i) {
    pending.clear();
    targets[i]->m_children.ForEach([&](int32_t, CObjectDef* child) { pending.push_back(child); });
    while (!pending.empty()) {
      CObjectDef* child = pending.back();
      pending.pop_back();
      // Say the handler is for A, with B under A and C under B: B and C both get it. If the object
      // already handles B, the walk stops there and C is not reached through A.
      if (object->HasEvent(gamedata::EV_COLLISION, child->m_index)) continue;
      object->m_events.Insert(Object_EventKey(gamedata::EV_COLLISION, child->m_index), events[i]);
      child->m_children.ForEach([&](int32_t, CObjectDef* grandchild) { pending.push_back(grandchild); });
    }
  }
  // Inheritance ran before propagation, so the handlers the parent has just gained are copied
  // here. Its own pass is complete by now, and a handler the object already has is kept.
  if (CObjectDef* parent = object->m_parent) {
    parent->m_events.ForEach([&](uint64_t key, CEvent* event) {
      if ((key >> 32) != uint64_t(gamedata::EV_COLLISION)) return;
      if (!Object_Exists(int32_t(uint32_t(key)))) return;
      if (object->m_events.Find(key) == nullptr) object->m_events.Insert(key, event);
    });
  }
}

}  // namespace

void Object_ResolveAll() {
  if (g_ObjectTable == nullptr) return;
  // Parents.
  g_ObjectTable->ForEach([](int32_t, CObjectDef* object) {
    // All links are cleared before any is made, so WouldLoop sees only links of this pass and not
    // stale ones.
    object->m_parent = nullptr;
  });
  g_ObjectTable->ForEach([](int32_t key, CObjectDef* object) {
    // Anything outside 0 to 99999 counts as no parent, -1 included.
    if (object->m_parentIndex < 0 || object->m_parentIndex > 99999) return;
    CObjectDef* parent = Object_Get(object->m_parentIndex);
    if (parent == nullptr) return;
    if (WouldLoop(object, parent)) {
      g_Console->Output("Object %s: parent %d would make a loop of parents; ignored\n",
                        Object_GetName(key), object->m_parentIndex);
      return;
    }
    object->m_parent = parent;
    // On a repeated resolve the key is already there and Insert just replaces the value.
    parent->m_children.Insert(key, object);
  });

  const int64_t start = Timing_GetMicroseconds();
  // Inheritance: nearest definition wins.
  g_ObjectTable->ForEach([](int32_t, CObjectDef* object) {
    // Nearest ancestor first, and only missing keys are added, so a closer definition is never
    // overwritten. The table's order does not matter: an ancestor that has already inherited
    // passes on the same events the longer walk would find.
    for (CObjectDef* ancestor = object->m_parent; ancestor != nullptr; ancestor = ancestor->m_parent) {
      ancestor->m_events.ForEach([&](uint64_t key, CEvent* event) {
        if (object->m_events.Find(key) == nullptr) object->m_events.Insert(key, event);
      });
    }
  });
  // Collision propagation, parents first.
  std::vector<CEvent*> events;
  std::vector<CObjectDef*> targets;
  events.reserve(256);
  targets.reserve(256);
  g_ObjectTable->ForEach([&](int32_t, CObjectDef* object) { PropagateCollisions(object, events, targets); });
  g_Console->Output("Collision Event time(microsecs)=%ld\n", long(Timing_GetMicroseconds() - start));
}

// ---- OBJT ------------------------------------------------------------------------------

namespace {

// Reads the records of the OBJT chunk: every record, list and event of an object
// lies inside the chunk (file offsets [begin, end)).
struct BlockReader {
  // Start of the file data; all offsets count from here.
  const uint8_t* block;
  uint64_t begin;
  uint64_t end;
  bool* damaged;
  ChunkBudget* budget;

  // The offsets come from 32-bit fields, so the 64-bit sum cannot wrap. A failed check marks the
  // chunk as damaged and reading goes on.
  bool Has(uint64_t at, uint64_t bytes) const {
    if (at >= begin && at + bytes <= end) return true;
    *damaged = true;
    return false;
  }
  // Many offsets may name the same bytes, which Has accepts each time. Charging every record to a
  // budget keeps the total work in proportion to the chunk.
  bool Spend(uint64_t bytes) const {
    if (budget->Spend(bytes)) return true;
    *damaged = true;
    return false;
  }
  // Gives 0 outside the chunk, which the callers take as "none" for counts and offsets.
  uint32_t U32(uint64_t at) const {
    uint32_t v = 0;
    if (Has(at, 4)) std::memcpy(&v, block + at, 4);
    return v;
  }
  int32_t I32(uint64_t at) const { return int32_t(U32(at)); }
  float F32(uint64_t at) const {
    float v = 0;
    if (Has(at, 4)) std::memcpy(&v, block + at, 4);
    return v;
  }
};

// An event record: its number and its action list (count, offset of the first).
constexpr uint64_t kEventRecordSize = 12;

void ReadRecord(CObjectDef* object, const BlockReader& r, uint64_t at) {
  // This also drops the name, so OBJT_Load sets the name after this call.
  object->Clear();
  const uint8_t version = g_GameHeader.formatVersion;
  uint32_t sprite = r.U32(at + gamedata::OBJT_SPRITE);
  // The top bit is a marker only when the three bits below it are clear: 0x80000005 sets the
  // marker and gives sprite 5, while 0xFFFFFFFF is left alone and stays -1.
  if ((sprite & 0x70000000u) == 0) {
    if ((sprite & 0x80000000u) != 0) g_ObjectSpriteMarker = true;
    sprite &= 0x7FFFFFFFu;
  }
  object->m_spriteIndex = int32_t(sprite);
  // The record has no field for box tracking: every object keeps it from its
  // reset state, or no loaded object's instances would ever reach the trees.
  uint32_t flags = OBJECT_DEF_FLAG_BOX_TRACKED;
  if (r.U32(at + gamedata::OBJT_VISIBLE) != 0) flags |= OBJECT_DEF_FLAG_VISIBLE;
  if (r.U32(at + gamedata::OBJT_MANAGED) != 0) {
    flags |= OBJECT_DEF_FLAG_MANAGED;
    g_ObjectAnyManaged = true;
  }
  if (r.U32(at + gamedata::OBJT_SOLID) != 0) flags |= OBJECT_DEF_FLAG_SOLID;
  if (r.U32(at + gamedata::OBJT_PERSISTENT) != 0) flags |= OBJECT_DEF_FLAG_PERSISTENT;
  object->m_flags = flags;
  object->m_depth = r.I32(at + gamedata::OBJT_DEPTH);
  object->m_parentIndex = r.I32(at + gamedata::OBJT_PARENT);
  object->m_maskIndex = r.I32(at + gamedata::OBJT_MASK);

  uint64_t next = at + gamedata::OBJT_USES_PHYSICS;  // event-type count before version 6
  std::free(object->m_physicsVertices);
  object->m_physicsVertices = nullptr;
  object->m_vertexCount = 0;
  object->m_usesPhysics = false;
  if (version >= gamedata::VERSION_PHYSICS) {
    object->m_usesPhysics = r.U32(at + gamedata::OBJT_USES_PHYSICS) != 0;
    object->m_sensor = r.U32(at + gamedata::OBJT_SENSOR) != 0;
    object->m_shape = r.I32(at + gamedata::OBJT_SHAPE);
    object->m_density = r.F32(at + gamedata::OBJT_DENSITY);
    object->m_restitution = r.F32(at + gamedata::OBJT_RESTITUTION);
    object->m_collisionGroup = r.I32(at + gamedata::OBJT_GROUP);
    object->m_linearDamping = r.F32(at + gamedata::OBJT_LINEAR_DAMPING);
    object->m_angularDamping = r.F32(at + gamedata::OBJT_ANGULAR_DAMPING);
    int32_t vertices = r.I32(at + gamedata::OBJT_VERTEX_COUNT);
    if (version >= gamedata::VERSION_OBJT_PHYSICS_FULL) {
      object->m_friction = r.F32(at + gamedata::OBJT_FRICTION);
      object->m_awake = r.U32(at + gamedata::OBJT_AWAKE) != 0;
      object->m_kinematic = r.U32(at + gamedata::OBJT_KINEMATIC) != 0;
      next = at + gamedata::OBJT_FIXED_SIZE;
    } else {
      // Shorter physics records stop before the friction field, so these defaults stand in and the
      // vertices start where friction would be.
      object->m_friction = 0.2f;
      object->m_awake = true;
      object->m_kinematic = false;
      next = at + gamedata::OBJT_FRICTION;
    }
    // A count that runs past the file is damage, not a shape.
    if (vertices < 0 || !r.Has(next, uint64_t(vertices) * 8)) vertices = 0;
    if (vertices > 0) {
      // Eight bytes, two floats, per vertex: 3 vertices take 24 bytes.
      object->m_physicsVertices = static_cast<float*>(std::malloc(size_t(vertices) * 8));
      if (object->m_physicsVertices != nullptr) {
        std::memcpy(object->m_physicsVertices, r.block + next, size_t(vertices) * 8);
        object->m_vertexCount = vertices;
      }
    }
    // Skips the vertices even if their memory could not be had, since the event table follows
    // them.
    next += uint64_t(vertices) * 8;
  }

  // A count of event types, then one list offset per type; each list is a count and that many
  // record offsets. The position in the first table is the event type, so a zero offset is
  // skipped, not the end.
  uint32_t types = r.U32(next);
  if (!r.Has(next + 4, uint64_t(types) * 4)) types = 0;
  for (uint32_t type = 0; type < types; ++type) {
    uint32_t list = r.U32(next + 4 + 4 * uint64_t(type));
    if (list == 0) continue;
    uint32_t count = r.U32(list);
    if (!r.Has(uint64_t(list) + 4, uint64_t(count) * 4)) continue;
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t record = r.U32(uint64_t(list) + 4 + 4 * uint64_t(k));
      if (record == 0 || !r.Has(record, kEventRecordSize)) continue;
      // With the budget spent, the object keeps the events read so far.
      if (!r.Spend(kEventRecordSize)) return;
      int32_t number = r.I32(record);
      auto* event = new CEvent();
      event->objectIndex = object->m_index;
      // The first 4 bytes are the event number, so the actions start after it. The chunk's end is
      // passed as the size, which keeps the actions inside the chunk too. A damaged event is still
      // kept.
      if (!event->LoadFromChunk(r.block + record + 4, r.block, size_t(r.end))) *r.damaged = true;
      // Recorded before the insert, so an event whose key comes up twice is still freed after the
      // map has dropped it.
      OwnedEvents().push_back(event);
      object->m_events.Insert(Object_EventKey(type, number), event);
    }
  }
}

}  // namespace

bool OBJT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  if (g_ObjectTable == nullptr) Object_CreateTable();
  ChunkReader chunkReader{block, blockSize, chunk, length, "OBJT"};
  bool damaged = false;
  ChunkBudget budget(length);
  // One long name named by many records is not copied for each.
  ChunkBudget names = ChunkBudget::ForBlock(blockSize);
  const uint64_t begin = uint64_t(chunk - block);
  BlockReader r{block, begin, begin + length, &damaged, &budget};

  uint32_t count = chunkReader.U32(0);
  // A table that does not fit is cut to the entries that do: a length of 24 with a count of 1000
  // leaves (24 - 4) / 4 = 5.
  if (!chunkReader.Has(4, uint64_t(count) * 4)) count = chunkReader.length >= 4 ? (chunkReader.length - 4) / 4 : 0;
  // Counts empty entries as well, so an index always equals its place in the table and gaps are
  // normal.
  g_ObjectNextIndex = int32_t(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = chunkReader.U32(4 + 4 * uint64_t(i));
    if (at == 0) continue;
    // The smallest record ends with the 4 bytes at the physics offset, which every format version
    // has.
    if (!r.Has(at, gamedata::OBJT_USES_PHYSICS + 4) || !r.Spend(gamedata::OBJT_USES_PHYSICS + 4)) continue;
    auto* object = new CObjectDef(int32_t(i));
    ReadRecord(object, r, at);
    const uint32_t nameAt = r.U32(at + gamedata::OBJT_NAME);
    const char* name = names.Text(block, blockSize, nameAt);
    if (name == nullptr && nameAt != 0 && names.bytes == 0) damaged = true;
    object->SetName(name);
    // Insert does not replace, so an object left from before is deleted first.
    Object_Delete(int32_t(i));
    g_ObjectTable->Insert(int32_t(i), object);
  }
  // Runs before the internal object is added, which therefore has no parent and no events.
  Object_ResolveAll();

  // The internal object that engine-made instances use.
  const int32_t internal = g_ObjectNextIndex;
  auto* object = new CObjectDef(internal);
  char name[64];
  std::snprintf(name, sizeof name, "%s%d", kInternalObjectPrefix, internal);
  object->SetName(name);
  g_ObjectTable->Insert(internal, object);
  g_ObjectInternalIndex = internal;
  g_ObjectNextIndex = internal + 1;

  // Damage is reported but does not fail the load; what could be read is used and the result is
  // true.
  if (damaged) chunkReader.damaged = true;
  ChunkReader_ReportDamage(chunkReader);
  return true;
}
