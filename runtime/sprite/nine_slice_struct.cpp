// What scripts see of nine-slice settings: the "NineSlice" class, its six
// properties, and the object's life under the collector. Inset and tile-mode
// writes mark the kept geometry for a rebuild; "enabled" only switches drawing.
#include <climits>

#include "runtime/builtins/builtin_support.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/nine_slice.h"
#include "runtime/value/gc.h"

namespace {

constexpr int32_t kModeCount = 5;

QkObjectBase* g_NineSlicePrototype = nullptr;

CNineSliceData* Self(CInstance* self) { return reinterpret_cast<CNineSliceData*>(self); }

// The property takes no index; true (after raising) when one was given.
bool RefusesIndex(const RValue* index) {
  if (ClassProperty_Index(index) == INT_MIN) return false;
  Code_Error("trying to index a property which is not an array");
  return true;
}

template <int32_t CNineSliceData::*Inset>
void GetInset(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (!RefusesIndex(args[0])) Result_SetReal(*result, Self(self)->*Inset);
}
template <int32_t CNineSliceData::*Inset>
void SetInset(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (RefusesIndex(args[1])) return;
  CNineSliceData* n = Self(self);
  n->*Inset = RValue_ToInt32(args[0]);
  n->MarkDirty();
}

void GetEnabled(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  if (!RefusesIndex(args[0])) Result_SetReal(*result, Self(self)->enabled ? 1.0 : 0.0);
}
void SetEnabled(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  if (!RefusesIndex(args[1])) Self(self)->enabled = RValue_ToBool(args[0]);
}

// An element index outside the five modes; true (after raising) when so.
bool RefusesElement(int64_t index) {
  if (uint64_t(index) < uint64_t(kModeCount)) return false;
  Code_Error("trying to access index %d from an array with %d elements", int32_t(index), kModeCount);
  return true;
}

void GetTileMode(CInstance* self, CInstance*, RValue* result, int, RValue** args) {
  const CNineSliceData* n = Self(self);
  const int64_t index = ClassProperty_Index(args[0]);
  if (index != INT_MIN) {
    if (!RefusesElement(index)) Result_SetReal(*result, n->tilemode[index]);
    return;
  }
  // A new array each time: writing into it changes no setting.
  ArrayRef* array = Array_NewValue(result, kModeCount);
  if (array == nullptr) return;
  for (int32_t i = 0; i < kModeCount; ++i) {
    RValue mode;
    RValue_SetReal(&mode, n->tilemode[i]);
    ArrayRef_StoreCopy(array, i, &mode);
  }
}

void SetTileMode(CInstance* self, CInstance*, RValue*, int, RValue** args) {
  CNineSliceData* n = Self(self);
  const RValue* value = args[0];
  const int64_t index = ClassProperty_Index(args[1]);
  if (index != INT_MIN) {
    // One element is stored as given; an unknown mode draws like a single tile.
    if (!RefusesElement(index)) n->SetTileMode(int32_t(index), RValue_ToInt32(value));
    return;
  }
  if (RValue_Kind(value) != VALUE_ARRAY || value->arr == nullptr) return;
  const ArrayRef* array = value->arr;
  if (array->length > 0 && array->items == nullptr) {
    Code_Error("Invalid array passed to tilemode property");
    return;
  }
  if (array->length < kModeCount) {
    Code_Error("Array passed to tilemode property is too small - should have %d elements", kModeCount);
    return;
  }
  for (int32_t i = 0; i < kModeCount; ++i) {
    int32_t mode = RValue_ToInt32(&array->items[i]);
    if (uint32_t(mode) > uint32_t(NINESLICE_HIDE)) {
      g_Console->Output("Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode\n",
                        mode);
      mode = NINESLICE_STRETCH;
    }
    n->tilemode[i] = mode;
  }
  n->MarkDirty();
}

const ClassPropertyRow kMembers[] = {
    {"left", GetInset<&CNineSliceData::left>, SetInset<&CNineSliceData::left>},
    {"top", GetInset<&CNineSliceData::top>, SetInset<&CNineSliceData::top>},
    {"right", GetInset<&CNineSliceData::right>, SetInset<&CNineSliceData::right>},
    {"bottom", GetInset<&CNineSliceData::bottom>, SetInset<&CNineSliceData::bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

}  // namespace

CNineSliceData::CNineSliceData() : QkObjectBase(0, VALUE_UNSET) {
  m_objectKind = kObjectKindNineSlice;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  // Registered but held by nobody yet: the prototype is made under this owner.
  const GCOwnerScope owner(this);
  SetupClass(this, &g_NineSlicePrototype, "NineSlice", "NineSlicePrototype", kMembers,
             int(sizeof kMembers / sizeof kMembers[0]));
}

CNineSliceData::~CNineSliceData() {
  // One the collector did not sweep (a test's own, or one never stored).
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

void CNineSliceData::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void CNineSliceData::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

void NineSlice_ResetClass() { g_NineSlicePrototype = nullptr; }
