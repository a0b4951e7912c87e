/*
 * Turns the loaded objects' event tables into lookup tables for dispatch. One pass fills an index
 * list for each event type and number, and another marks the objects that take part in collisions
 * and, when needed, records their pairs as sorted keys. The queries only read these tables, so a
 * build must have run before they can find anything. Both passes also depend on the object table
 * being filled first.
 */
#include "runtime/world/object_lists.h"

#include <algorithm>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/timing.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_event.h"

namespace {

// One list per (type, number); cleared lists keep their arrays for the next build.
std::vector<int32_t> g_Lists[kObjectListTypes][kObjectListNumbers];
// Ascending keys, so that walks over the pairs (rollback's managed pass) are the
// same on every peer; built once per start, read by position and searched.
std::vector<uint64_t> g_Pairs;

const std::vector<int32_t>* ListFor(int32_t type, int32_t number) {
  if (type < 0 || type >= kObjectListTypes || number < 0 || number >= kObjectListNumbers) return nullptr;
  return &g_Lists[type][number];
}

// The last number is inclusive, so 0 still builds one list.
struct TypeBuild {
  int32_t type;
  int32_t lastNumber;
};
// The dispatched types, in build order; 4 (collision) is emptied, 11 and 12 are
// never walked by object.
constexpr TypeBuild kBuilds[] = {
    {EVENT_CREATE, 0},    {EVENT_DESTROY, 0},    {EVENT_ALARM, 12},       {EVENT_STEP, 16},
    {EVENT_KEYBOARD, 128}, {EVENT_MOUSE, 128},   {EVENT_OTHER, 128},      {EVENT_DRAW, 77},
    {EVENT_KEYPRESS, 128}, {EVENT_KEYRELEASE, 128}, {EVENT_GESTURE, 128}, {EVENT_PRECREATE, 0},
};

constexpr int kHeaderOptionPairs = 57;

// A single managed or physics object, or the header option, is enough to need the pairs.
bool PairsNeeded() {
  if (g_ObjectAnyManaged || ((g_GameHeader.optionFlagsWord >> kHeaderOptionPairs) & 1) != 0) return true;
  for (int32_t i = 0; i < g_ObjectNextIndex; ++i) {
    const CObjectDef* object = Object_Get(i);
    if (object != nullptr && object->m_usesPhysics) return true;
  }
  return false;
}

}  // namespace

void ObjectLists_Build() {
  for (const TypeBuild& b : kBuilds) ObjectLists_BuildEventList(b.type, b.lastNumber);
  for (std::vector<int32_t>& list : g_Lists[EVENT_COLLISION]) list.clear();
  CreateColPairs();
}

void ObjectLists_BuildEventList(int32_t type, int32_t lastNumber) {
  if (type < 0 || type >= kObjectListTypes) return;
  // Clears all numbers of the type, not just those rebuilt: after a build up to 12, one up to 5
  // leaves 6 to 12 empty.
  for (std::vector<int32_t>& list : g_Lists[type]) list.clear();
  if (lastNumber >= kObjectListNumbers) lastNumber = kObjectListNumbers - 1;
  for (int32_t number = 0; number <= lastNumber; ++number) {
    std::vector<int32_t>& list = g_Lists[type][number];
    for (int32_t index = 0; index < g_ObjectNextIndex; ++index) {
      const CObjectDef* object = Object_Get(index);
      const CEvent* event = object != nullptr ? object->FindEvent(uint32_t(type), number) : nullptr;
      if (event != nullptr && (type == EVENT_ALARM || event->code != nullptr)) list.push_back(index);
    }
  }
}

void CreateColPairs() {
  const int64_t start = Timing_GetMicroseconds();
  const bool withPairs = PairsNeeded();
  int32_t colliding = 0;
  for (int32_t i = 0; i < g_ObjectNextIndex; ++i) {
    CObjectDef* object = Object_Get(i);
    if (object == nullptr) continue;
    bool counted = false;
    object->m_events.ForEach([&](uint64_t key, CEvent*) {
      // An event key holds the type in its upper 32 bits and the number in the lower. For a
      // collision the number is the other object's index.
      if ((key >> 32) != uint64_t(EVENT_COLLISION)) return;
      const int32_t otherIndex = int32_t(uint32_t(key));
      object->m_flags |= OBJECT_DEF_FLAG_COLLISIONS;
      CObjectDef* other = Object_Get(otherIndex);
      if (other != nullptr) other->m_flags |= OBJECT_DEF_FLAG_COLLISIONS;
      // Marking comes before this return, so objects are flagged even when no pairs are kept.
      if (!withPairs) return;
      // An object with several collision events is counted once.
      if (!counted) {
        ++colliding;
        counted = true;
      }
      if (other == nullptr) return;
      const uint64_t pair = CollisionPairs_Key(i, otherIndex);
      // Inserting at the sorted position keeps the order that the binary search relies on. Events
      // from 3 to 7 and from 7 to 3 give the same key and are stored once.
      auto at = std::lower_bound(g_Pairs.begin(), g_Pairs.end(), pair);
      if (at == g_Pairs.end() || *at != pair) g_Pairs.insert(at, pair);
    });
  }
  const int64_t elapsed = Timing_GetMicroseconds() - start;
  g_Console->Output(
      "CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d resizes %d final "
      "size %d\n",
      double(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), g_ObjectNextIndex, 0, colliding, 0,
      int32_t(g_Pairs.size()));
}

void ObjectLists_Free() {
  for (auto& type : g_Lists) {
    for (std::vector<int32_t>& list : type) std::vector<int32_t>().swap(list);
  }
  std::vector<uint64_t>().swap(g_Pairs);
}

int32_t ObjectLists_Count(int32_t type, int32_t number) {
  const std::vector<int32_t>* list = ListFor(type, number);
  return list != nullptr ? int32_t(list->size()) : 0;
}

// The pointer leads into the list itself and is good only until that list is rebuilt or freed.
const int32_t* ObjectLists_Items(int32_t type, int32_t number) {
  const std::vector<int32_t>* list = ListFor(type, number);
  return list != nullptr && !list->empty() ? list->data() : nullptr;
}

// The order of the two objects does not matter, since the key sorts them.
bool CollisionPairs_Contains(int32_t a, int32_t b) {
  return std::binary_search(g_Pairs.begin(), g_Pairs.end(), CollisionPairs_Key(a, b));
}

int32_t CollisionPairs_Count() { return int32_t(g_Pairs.size()); }

uint64_t CollisionPairs_At(int32_t position) {
  // Object 0 paired with itself also has key 0, so bound a walk by the count rather than by a
  // zero.
  return position >= 0 && size_t(position) < g_Pairs.size() ? g_Pairs[size_t(position)] : 0;
}
