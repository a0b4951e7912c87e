// How a member's getter or setter reaches the native object behind a sequence
// struct, and reads an object list as an array, for the member tables that live
// in files of their own.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/script/code_error.h"
#include "runtime/sequence/sequence_script.h"
#include "runtime/value/qk_object.h"

namespace seqscript {

template <typename T>
T* Self(CInstance* self) {
  auto* s = dynamic_cast<SequenceScriptObject*>(reinterpret_cast<QkObjectBase*>(self));
  return s != nullptr ? static_cast<T*>(s->Native()) : nullptr;
}

inline bool RefusesIndex(const RValue* index) {
  if (ClassProperty_Index(index) == INT_MIN) return false;
  Code_Error("trying to index a property which is not an array");
  return true;
}

// A getter's (args[0] is the index) or setter's (args[1]) object, or null after
// raising for an index the member does not take.
template <typename T>
T* Reading(CInstance* self, RValue** args) {
  return RefusesIndex(args[0]) ? nullptr : Self<T>(self);
}
template <typename T>
T* Writing(CInstance* self, RValue** args) {
  return RefusesIndex(args[1]) ? nullptr : Self<T>(self);
}

// Without an index a new array of the objects' structs, with one the element.
template <typename Item>
void ReadList(RValue* result, const RValue* index, const std::vector<Item*>& items) {
  const int64_t i = ClassProperty_Index(index);
  const int32_t count = int32_t(items.size());
  if (i != INT_MIN) {
    if (i < 0 || i >= count) {
      Code_Error("trying to access index %d from an array with %d elements", int32_t(i), count);
      return;
    }
    SequenceScript_SetValue(result, items[size_t(i)]);
    return;
  }
  ArrayRef* array = Array_NewValue(result, count);
  if (array == nullptr) return;
  for (int32_t k = 0; k < count; ++k) {
    RValue item;
    RValue_SetUndefined(&item);
    SequenceScript_SetValue(&item, items[size_t(k)]);
    ArrayRef_StoreCopy(array, k, &item);
  }
}

}  // namespace seqscript
