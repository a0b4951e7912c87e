/*
 * Shows a combo box whose items stand for values and writes the picked one back through the debug
 * reference. The items come either from one comma-separated text, cut up in place and numbered, or
 * from parallel arrays of labels and values. Either way names is the list handed to ImGui, and a
 * non-null values tells Draw which form is held. When one of the arrays cannot be allocated, count
 * drops to 0 and the list stays empty.
 */
#include <cstdlib>
#include <cstring>

#include "runtime/data/value_compare.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_control_frame.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/code_error.h"
#include "runtime/value/value_operators.h"

namespace {

template <typename T>
T* NewArray(int32_t count) {
  return static_cast<T*>(MemoryManager::Alloc(sizeof(T) * size_t(count > 0 ? count : 1), __FILE__, __LINE__, true));
}

}  // namespace

DBGDropDown::DBGDropDown(const char* label, DbgRef* ref, const char* itemText)
    : DBGValueControl(label, ref), text(EngineString_Dup(itemText != nullptr ? itemText : "", __FILE__,
                                                         __LINE__)) {
  if (text == nullptr) return;
  count = 1;
  // Two commas make three items, and an empty text still makes one item with an empty name.
  for (const char* c = text; *c != '\0'; ++c) count += *c == ',' ? 1 : 0;
  names = NewArray<const char*>(count);
  numbers = NewArray<int64_t>(count);
  if (names == nullptr || numbers == nullptr) {
    count = 0;
    return;
  }
  // Items "name" or "name:number"; an item without a number counts on from
  // the one before, the first from 0.
  char* item = text;
  // Starting at -1 makes the first unnumbered item 0: "A,B:5,C" gives 0, 5 and 6.
  int64_t value = -1;
  for (int32_t i = 0; i < count; ++i) {
    // The comma is cut first so that the search for a colon stays inside this item. names points
    // into text, so text must live as long as names does.
    char* comma = std::strchr(item, ',');
    if (comma != nullptr) *comma = '\0';
    char* colon = std::strchr(item, ':');
    if (colon != nullptr) {
      *colon = '\0';
      value = std::atoll(colon + 1);
    } else {
      ++value;
    }
    names[i] = item;
    numbers[i] = value;
    item = comma != nullptr ? comma + 1 : item + std::strlen(item);
  }
}

DBGDropDown::DBGDropDown(const char* label, DbgRef* ref, int32_t itemCount, const char* const* itemLabels,
                         const RValue* itemValues)
    : DBGValueControl(label, ref), count(itemCount > 0 ? itemCount : 0) {
  names = NewArray<const char*>(count);
  labels = NewArray<char*>(count);
  values = NewArray<RValue>(count);
  if (names == nullptr || labels == nullptr || values == nullptr) {
    // Keeps the destructor from freeing entries that were never filled in.
    count = 0;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    labels[i] = EngineString_Dup(itemLabels != nullptr && itemLabels[i] != nullptr ? itemLabels[i] : "", __FILE__,
                                 __LINE__);
    // ImGui is given no null names: a label that could not be duplicated shows as empty.
    names[i] = labels[i] != nullptr ? labels[i] : "";
    RValue_CopyNew(&values[i], &itemValues[i]);
  }
}

DBGDropDown::~DBGDropDown() {
  if (labels != nullptr)
    for (int32_t i = 0; i < count; ++i) EngineString_Free(labels[i]);
  if (values != nullptr)
    for (int32_t i = 0; i < count; ++i) RValue_Free(&values[i]);
  MemoryManager::Free(labels);
  MemoryManager::Free(values);
  MemoryManager::Free(numbers);
  MemoryManager::Free(names);
  EngineString_Free(text);
}

void DBGDropDown::Draw() {
  DbgControl_Labelled(*this, ref, true, [&](const char* id, bool readable, const RValue& value, RValue* edited) {
    // An unreadable value, or one that matches no item, shows the first item.
    int index = 0;
    if (readable) {
      CodeErrorSwallowScope swallow;
      for (int32_t i = 0; i < count; ++i) {
        const bool same = values != nullptr ? RValue_Compare(&value, &values[i], false, g_MathEpsilon) == 0
                                            : double(numbers[i]) == DbgValue_Real(&value);
        if (same) {
          // With duplicates such as "A:1,B:1" the first match is shown.
          index = i;
          break;
        }
      }
    }
    if (!ImGui::Combo(id, &index, names, count, 4) || index < 0 || index >= count) return false;
    if (values != nullptr) {
      RValue_CopyNew(edited, &values[index]);
    } else {
      RValue_SetReal(edited, double(numbers[index]));
    }
    return true;
  });
}
