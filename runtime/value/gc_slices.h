// Holders whose values marking looks at in slices, and the barriers that keep
// that safe while the game runs between slices.
//
// A long array's elements (or the values of another holder whose kind says how,
// or a large variable map) are looked at over several collector calls, from
// the first up. Stores into the holder pass the write barrier as
// usual, and the holder is already marked, so a stored object is queued. What
// the write barrier does not see is a value moved within the holder from the
// part not looked at yet into the part already looked at: code that moves
// values in place calls GC_ValuesMoving (GC_ArrayMoving for arrays) first, and
// the variable map calls GC_VariableMapChanging before it moves or drops its
// entries.
#pragma once

#include <cstdint>

#include "runtime/value/array_ref.h"

class QkObjectBase;
struct VariableMap;

// The holder whose values marking is part way through (not a variable map);
// null when none.
extern const void* g_GCSlicedHolder;
// The variable map marking is part way through; null when none.
extern const VariableMap* g_GCSlicedMap;

void GC_ValuesMovingSlow(const void* holder, int32_t first, int32_t count, int32_t to);
void GC_VariableMapChangingSlow(const VariableMap* map, bool destroyed);

// Values [first, first + count) of the holder are about to move so that the
// first lands at `to`; with `to` < 0 they are about to be reordered among
// themselves.
inline void GC_ValuesMoving(const void* holder, int32_t first, int32_t count, int32_t to) {
  if (holder == g_GCSlicedHolder && holder != nullptr) GC_ValuesMovingSlow(holder, first, count, to);
}
inline void GC_ArrayMoving(const ArrayRef* array, int32_t first, int32_t count, int32_t to) {
  GC_ValuesMoving(array->owner, first, count, to);
}

// The map's entries are about to move (an insert, a growth), or with
// `destroyed` its values are about to be released (main thread only).
inline void GC_VariableMapChanging(const VariableMap* map, bool destroyed) {
  if (map == g_GCSlicedMap && map != nullptr) GC_VariableMapChangingSlow(map, destroyed);
}

// Variable maps with more entries than this are looked at in slices.
constexpr int32_t GC_SLICED_MAP_CAPACITY = 1024;
// From QkObjectBase::Mark, for a map above that size: true when the collector
// takes the object's variables over (it looks at them in the following
// slices), false when the caller looks at them now.
bool GC_DeferVariables(QkObjectBase* object);

// Objects of a kind other than arrays marked in slices: marks the values of one
// of them from position `from` on, stopping once about `work` values were
// looked at; *next receives the position to go on from and *done whether none
// is left; returns how many values it looked at, or -1 (nothing done) when this
// object is not marked in slices (its own Mark then does all of it). Positions
// are the kind's own (a value, a hash bucket); its values may move or grow
// between calls, so the kind finds them afresh each time, and code that moves
// them to a lower position calls GC_ValuesMoving first (positions then being
// values). Set once by the kind's owner.
using GCSliceFn = int32_t (*)(QkObjectBase* object, int32_t from, int32_t work, int32_t* next, bool* done);
void GC_SetSlicedKind(int32_t objectKind, GCSliceFn fn);
