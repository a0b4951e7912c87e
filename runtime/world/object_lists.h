// The objects that handle each event, and the object pairs joined by a collision
// event. Built when a game starts (and again on restart) so that a dispatch
// visits only the objects that have the event and the collision pass only
// objects that take part in collisions. Main thread only.
#pragma once

#include <cstdint>

// Event lists cover event types 0..14 and numbers 0..255.
constexpr int32_t kObjectListTypes = 15;
constexpr int32_t kObjectListNumbers = 256;

// Builds the event lists of the dispatched types, empties the collision type's
// (the collision pass uses the pair table instead) and marks collision objects.
void ObjectLists_Build();
// Rebuilds the lists of one type for numbers 0..lastNumber: the existing objects
// in ascending index order whose event (type, number) has code (any Alarm event
// counts, with code or without).
void ObjectLists_BuildEventList(int32_t type, int32_t lastNumber);
// Marks every object on either side of a collision event (object flag 0x8) and,
// when pairs are needed (a managed object, a physics object or header option 57),
// adds each object pair to the pair table. Prints its timing on the console.
void CreateColPairs();
// Frees every list and empties the pair table (shutdown).
void ObjectLists_Free();

// The objects listed for (type, number), in ascending index order; 0 and null
// outside the grid or for a list not built.
int32_t ObjectLists_Count(int32_t type, int32_t number);
const int32_t* ObjectLists_Items(int32_t type, int32_t number);

// The pair table: unordered object pairs, key (larger << 32) | smaller.
inline uint64_t CollisionPairs_Key(int32_t a, int32_t b) {
  const uint32_t lo = uint32_t(a < b ? a : b), hi = uint32_t(a < b ? b : a);
  return (uint64_t(hi) << 32) | lo;
}
bool CollisionPairs_Contains(int32_t a, int32_t b);
int32_t CollisionPairs_Count();
// The key at a position of the table's ascending key order (0 past the end).
uint64_t CollisionPairs_At(int32_t position);
