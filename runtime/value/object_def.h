// Object definitions: the game object types read from the OBJT chunk (name,
// parent, sprite, mask, depth, flags, physics shape, event table) and the lists of
// their live instances. After loading, parents are linked, inherited events are
// merged into each table and collision events aimed at a parent are copied for its
// descendants, so that event dispatch needs one lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "runtime/value/slot_cache.h"

class CInstance;
struct CEvent;

// Object flag bits.
enum : uint32_t {
  OBJECT_DEF_FLAG_SOLID = 0x1,
  OBJECT_DEF_FLAG_VISIBLE = 0x2,
  OBJECT_DEF_FLAG_PERSISTENT = 0x4,
  OBJECT_DEF_FLAG_COLLISIONS = 0x8,   // has collision events (collision-pair tables)
  OBJECT_DEF_FLAG_BOX_TRACKED = 0x10, // box changes of its instances reach the spatial trees
  OBJECT_DEF_FLAG_TRACKED = 0x20,     // tracked by the spatial index
  OBJECT_DEF_FLAG_PROPAGATED = 0x40,  // collision events propagated (load)
  OBJECT_DEF_FLAG_MANAGED = 0x80,
};

// ---- Chained hash map (object table and instance table) ----------------------

// Buckets {head, tail}; nodes {previous, next, key, value} are appended at the
// tail of bucket key & mask and found by walking from the head.
template <typename V>
struct ChainedHashNode {
  ChainedHashNode* prev;
  ChainedHashNode* next;
  int32_t key;
  V* value;
};

template <typename V>
struct ChainedHashBucket {
  ChainedHashNode<V>* head;
  ChainedHashNode<V>* tail;
};

template <typename V>
struct ChainedHashMap {
  ChainedHashBucket<V>* buckets = nullptr;
  int32_t mask = 0;
  int32_t count = 0;
  // Doubles its buckets past two nodes a bucket. The object table keeps its
  // buckets: its order is what asset lists and name lookups see.
  bool grows = true;

  bool Create(int32_t bucketCount);  // power of two
  void Destroy();                    // frees nodes and buckets, not the values
  // Inline: instance ids are looked up for every candidate of a collision query.
  V* Find(int32_t key) const {
    if (buckets == nullptr) return nullptr;
    for (ChainedHashNode<V>* n = buckets[key & mask].head; n != nullptr; n = n->next) {
      if (n->key == key) return n->value;
    }
    return nullptr;
  }
  bool Insert(int32_t key, V* value);
  // Removes the first node with the key (and, when given, that value).
  V* Remove(int32_t key, const V* value = nullptr);
  // Removes the first node holding the value, whatever its key (a scan).
  bool RemoveValue(const V* value);
  void Rehash(int32_t bucketCount);
  // Calls f(key, value) in table order (bucket order, then chain order).
  template <typename F>
  void ForEach(F f) const {
    if (buckets == nullptr) return;
    for (int32_t b = 0; b <= mask; ++b) {
      for (ChainedHashNode<V>* n = buckets[b].head; n != nullptr;) {
        ChainedHashNode<V>* next = n->next;  // f may remove n
        f(n->key, n->value);
        n = next;
      }
    }
  }
};

// ---- Robin Hood maps of the event table and the children ---------------------

// Entries {value, key, hash}; hash 0 marks an empty entry.
template <typename K, typename V>
struct RobinHoodEntry {
  V* value;
  K key;
  int32_t hash;
};

template <typename K, typename V>
struct RobinHoodMap {
  int32_t capacity = 0;
  int32_t used = 0;
  int32_t mask = 0;
  int32_t growThreshold = 0;
  RobinHoodEntry<K, V>* entries = nullptr;
  void (*replaced)(V* value) = nullptr;  // replacement callback (null here)
  int32_t longestProbe = 0;
  int32_t shrinkThreshold = 0;

  static int32_t Hash(K key);
  bool Create(int32_t initialCapacity);
  void Destroy();
  V* Find(K key) const;
  void Insert(K key, V* value);
  // Empties the map, keeping its capacity (the callback sees every used entry).
  void Clear();
  template <typename F>
  void ForEach(F f) const {
    for (int32_t i = 0; i < capacity; ++i) {
      if (entries[i].hash != 0) f(entries[i].key, entries[i].value);
    }
  }

 private:
  bool Grow();
};

// ---- CObjectDef ----------------------------------------------------------------

// Node of an object's instance list (24 bytes).
struct ObjectInstanceNode {
  ObjectInstanceNode* next;
  ObjectInstanceNode* prev;
  CInstance* instance;
};

// An entry of a list's walk order.
struct ObjectInstanceWalkEntry {
  ObjectInstanceNode* node;
  CInstance* instance;
  // Where the walk last saw the instance's first cached variable slot (null
  // before): fetched ahead with the instance, it is only a hint.
  const void* slots;
};

struct ObjectInstanceList {
  ObjectInstanceNode* head = nullptr;
  ObjectInstanceNode* tail = nullptr;
  int32_t count = 0;
  // Each instance's first node, so that leaving costs the same wherever the
  // instance stands (instances die in any order); `repeats` counts nodes of an
  // instance listed more than once.
  std::unordered_map<CInstance*, ObjectInstanceNode*> firstNode;
  int32_t repeats = 0;
  // The g_InstanceListEdits value of this list's last change.
  uint64_t lastEdit = 0;
  // The nodes in list order with their instances, for walks over long lists
  // (an array read ahead instead of a chase of nodes): valid while walkEdit is
  // lastEdit, rebuilt by ObjectInstanceList_WalkOrder otherwise.
  std::vector<ObjectInstanceWalkEntry> walkOrder;
  uint64_t walkEdit = ~uint64_t(0);
};

// The list's nodes in order, rebuilt first when the list changed since the
// last call. Main thread: the walks own it.
std::vector<ObjectInstanceWalkEntry>& ObjectInstanceList_WalkOrder(ObjectInstanceList& list);

// Counts changes of any instance list (objects' and rooms'): a remembered place
// in a list stays valid while the count is unchanged.
extern uint64_t g_InstanceListEdits;

// Event table key: (type << 32) | number.
inline uint64_t Object_EventKey(uint32_t type, int32_t number) {
  return (uint64_t(type) << 32) | uint32_t(number);
}

class CObjectDef {
 public:
  explicit CObjectDef(int32_t index);
  ~CObjectDef();
  CObjectDef(const CObjectDef&) = delete;
  CObjectDef& operator=(const CObjectDef&) = delete;

  // Back to the reset state (flags 0x12, sprite, parent and mask -1, no name,
  // empty instance lists and event table).
  void Clear();
  void SetName(const char* name);
  CEvent* FindEvent(uint32_t type, int32_t number) const;
  bool HasEvent(uint32_t type, int32_t number) const { return FindEvent(type, number) != nullptr; }
  // True when the index names the parent or a further ancestor (not itself).
  bool IsDescendantOf(int32_t objectIndex) const;
  // Own list, then the all-instances list of this object and every ancestor.
  void AddInstance(CInstance* instance);
  void RemoveInstance(CInstance* instance);
  // Flag 0x20 here and down the children, stopping at objects with 0x8 or 0x20.
  void MarkTracked();

  char* m_name = nullptr;
  CObjectDef* m_parent = nullptr;
  RobinHoodMap<int32_t, CObjectDef> m_children;
  RobinHoodMap<uint64_t, CEvent> m_events;
  float* m_physicsVertices = nullptr;  // vertex count pairs (x, y)
  bool m_usesPhysics = false;
  bool m_sensor = false;
  bool m_awake = false;
  bool m_kinematic = false;
  int32_t m_shape = 0;  // 0 circle, 1 box, 2 polygon
  int32_t m_collisionGroup = 0;
  float m_density = 0;
  float m_restitution = 0;
  float m_linearDamping = 0;
  float m_angularDamping = 0;
  float m_friction = 0;
  int32_t m_vertexCount = 0;
  ObjectInstanceList m_ownInstances;
  ObjectInstanceList m_allInstances;
  uint32_t m_flags = 0x12;
  uint32_t m_slotLayout = SlotLayout_New();  // the slot-cache layout its instances take (slot_cache.h)
  int32_t m_spriteIndex = -1;
  int32_t m_depth = 0;
  int32_t m_parentIndex = -1;
  int32_t m_maskIndex = -1;
  int32_t m_index;

 private:
  // Events owned by this object (inherited entries share an ancestor's).
  void FreeOwnEvents();
};

// ---- The object table ------------------------------------------------------------

// Empty table of 512 buckets, next index 0 (deletes a previous table).
void Object_CreateTable();
// Reads the OBJT chunk of the game data block [block, block + blockSize). Records
// and event lists must lie inside the chunk; texts anywhere in the block. Always true.
bool OBJT_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);

CObjectDef* Object_Get(int32_t objectIndex);
bool Object_Exists(int32_t objectIndex);
// The name, or "<undefined>".
const char* Object_GetName(int32_t objectIndex);
// First object in table order with that name, else -1.
int32_t Object_FindByName(const char* name);
// Appends every object whose name does not begin with "__QkInternalObject__".
void Object_GetIndices(std::vector<int32_t>& out);
// Preparation step of PrepareGame; nothing to do.
bool Object_Prepare();
void Object_Delete(int32_t objectIndex);
void Object_DeleteAll();

// Adds a definition made outside the chunk reader (engine objects, tests); an
// object already at that index is deleted first. Parents are linked by
// Object_ResolveAll.
void Object_Add(CObjectDef* object);
// Links parents, merges inherited events and propagates collision events (what
// the chunk reader does after reading every record).
void Object_ResolveAll();

// The next free object index, and the internal object's index (-1 before load).
extern int32_t g_ObjectNextIndex;
extern int32_t g_ObjectInternalIndex;
// Raised when some object is managed (read by the collision-pair tables).
extern bool g_ObjectAnyManaged;
// Raised when a sprite index carried bit 31 (read by the debug overlay).
extern bool g_ObjectSpriteMarker;
