// Collected special cases of QkObjectBase: the keep-alive container (one global
// instance roots everything the engine itself holds) and the collected owner of
// one array. ObjectSet, a pointer-keyed Robin Hood set, serves the containers and
// the collector's remembered sets.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"

struct ObjectSetEntry {
  QkObjectBase* value;
  uint64_t key;  // the object's address
  int32_t hash;  // ((address >> 6) * 7 + 1) & 0x7FFFFFFF; 0 marks an empty entry
};

using ObjectSetDeleter = void (*)(ObjectSetEntry* entry);

class ObjectSet {
 public:
  static ObjectSet* Create(int32_t capacity);
  static void Destroy(ObjectSet* set);

  // Remembered-set insert: rebuilds (doubling) first when used > grow threshold,
  // or when the longest probe reached 17 and used > shrink threshold; an equal key
  // is replaced. False when the set is full and cannot grow (nothing stored).
  bool Insert(QkObjectBase* object);
  // The same insert, for containers.
  bool InsertInContainer(QkObjectBase* object);
  // Backward-shift removal; false when the set does not hold the object.
  bool Remove(QkObjectBase* object);
  bool Contains(const QkObjectBase* object) const;
  // Remembered sets before a collection: shrinks to the smallest power of two at
  // least max(floor, int(used x 1.6666666)) when that is smaller.
  void Compact(int32_t floor = 16);
  // Empties the set keeping its capacity.
  void Clear();

  template <class F>
  void ForEach(F&& f) const {
    for (int32_t i = 0; i < capacity; ++i) {
      if (entries[i].hash != 0) f(entries[i].value);
    }
  }

  int32_t capacity;
  int32_t used;
  int32_t mask;
  int32_t growThreshold;  // int(0.6 x capacity)
  ObjectSetEntry* entries;
  ObjectSetDeleter deleter;  // may be null
  int32_t longestProbe;
  int32_t shrinkThreshold;  // int(0.4 x capacity)

 private:
  bool Rebuild(int32_t newCapacity);
  void Place(ObjectSetEntry carried);
};

inline int32_t ObjectSet_Hash(const void* p) {
  return int32_t(((reinterpret_cast<uintptr_t>(p) >> 6) * 7 + 1) & 0x7FFFFFFF);
}

// Keeps a set of objects alive (object kind 7).
class GCObjectContainer : public QkObjectBase {
 public:
  GCObjectContainer();
  ~GCObjectContainer() override;
  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  // Set insert, then the write barrier (container, object). False (and an
  // out-of-memory error raised) when the set cannot take the object.
  bool Add(QkObjectBase* object);
  // Set remove with compaction.
  void Remove(QkObjectBase* object);
  bool Contains(const QkObjectBase* object) const { return m_set != nullptr && m_set->Contains(object); }

  ObjectSet* m_set;
};

// The global root container: made while the game data loads and stored as the
// member "@@ObjectContainer@@" of the global-variables object.
extern GCObjectContainer* g_GCRootContainer;
// Makes the container when there is none and hangs it on the global object (when
// one is given), also a container made before it.
GCObjectContainer* GCRootContainer_Create(QkObjectBase* globalObject);
// On the root container, made first when there is none (no game loaded yet, or
// between games), so that what the engine roots never dies; false when it could
// not take the object.
bool GCRootContainer_Add(QkObjectBase* object);
// The root container while no global object holds it (made by
// GCRootContainer_Add): the collector roots it itself. Null otherwise.
GCObjectContainer* GCRootContainer_Unheld();
// Drops the root container (the collector's roots are released): what it held is
// the collector's again.
void GCRootContainer_Forget();
// An instance with a physics body has it destroyed first (when physics exists).
void GCRootContainer_Remove(QkObjectBase* object);

// The collected owner of one array record (object kind 5), made with it.
class GCArrayThing : public QkObjectBase {
 public:
  GCArrayThing();
  ~GCArrayThing() override;
  bool Mark(uint32_t* markBits, int32_t bitCount) override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;

  ArrayRef* m_array;
};
