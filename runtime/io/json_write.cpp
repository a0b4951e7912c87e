// Script values to json-c values.
#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/builtins/asset_lookup.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/io/json_convert.h"
#include "runtime/io/json_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/method_call.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"

namespace {

// The id of the hidden variable that member listings leave out.
constexpr int32_t kHiddenVariableId = 99999;
// Prototype chains are walked at most this far.
constexpr int kPrototypeChainLimit = 1024;

// Containers (arrays, structs, maps, lists) being written, sorted by address: a
// container met again inside itself is written as null.
std::vector<const void*> g_Visiting;
int g_WriteDepth = 0;

bool Visiting(const void* container) {
  return std::binary_search(g_Visiting.begin(), g_Visiting.end(), container);
}

// Enters a container for the life of the guard; refused (entered() false) when
// it is already being written or the nesting is too deep.
class VisitGuard {
 public:
  explicit VisitGuard(const void* container) : m_container(container) {
    if (container == nullptr || Visiting(container) || g_WriteDepth >= kJsonWriteDepthLimit) return;
    g_Visiting.insert(std::lower_bound(g_Visiting.begin(), g_Visiting.end(), container), container);
    ++g_WriteDepth;
    m_entered = true;
  }
  ~VisitGuard() {
    if (!m_entered) return;
    --g_WriteDepth;
    g_Visiting.erase(std::lower_bound(g_Visiting.begin(), g_Visiting.end(), m_container));
  }
  VisitGuard(const VisitGuard&) = delete;
  VisitGuard& operator=(const VisitGuard&) = delete;
  bool entered() const { return m_entered; }

 private:
  const void* m_container;
  bool m_entered = false;
};

// Maps and lists have no address of their own here: the visit set keys them by
// index in two disjoint ranges of fake addresses.
const void* MapKey(int32_t index) { return reinterpret_cast<const void*>(uintptr_t(1) << 62 | uint32_t(index)); }
const void* ListKey(int32_t index) { return reinterpret_cast<const void*>(uintptr_t(1) << 61 | uint32_t(index)); }

// Data structures are read under "DsMutex" (other threads may fill maps).
json_object* WriteMarkedMap(int32_t index) {
  DsLock lock;
  if (!DsMap_Exists(index)) return nullptr;
  VisitGuard guard(MapKey(index));
  return guard.entered() ? DsMap_ToJsonObject(index) : nullptr;
}

json_object* WriteMarkedList(int32_t index) {
  DsLock lock;
  if (!DsList_Exists(index)) return nullptr;
  VisitGuard guard(ListKey(index));
  if (!guard.entered()) return nullptr;
  const int32_t size = DsList_Size(index);
  JsonOwner array(json_object_new_array_ext(size));
  for (int32_t i = 0; i < size; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    json_object_array_add(array.get(), Json_FromRValue(key, DsList_Get(index, i)));
  }
  return array.release();
}

json_object* WriteReal(double d) {
  if (std::isnan(d)) return json_object_new_string("@@nan$$");
  if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
  return json_object_new_double(d);
}

json_object* WriteInt64(int64_t v) {
  if (v >= -2147483647 && v <= 2147483646) return json_object_new_int64(v);
  const double d = double(v);
  // Exactly representable (and inside the int64 range, so the cast back is defined).
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && int64_t(d) == v) return json_object_new_double(d);
  char text[40];
  std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
  return json_object_new_string(text);
}

json_object* WriteArray(const ArrayRef* array) {
  VisitGuard guard(array);
  if (!guard.entered()) return nullptr;
  JsonOwner list(json_object_new_array_ext(array->length));
  for (int32_t i = 0; i < array->length; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    json_object_array_add(list.get(), Json_FromRValue(key, &array->items[i]));
  }
  return list.release();
}

json_object* Struct_ToJsonObject(QkObjectBase* object) {
  VisitGuard guard(object);
  if (!guard.entered()) return nullptr;
  JsonOwner result(json_object_new_object());
  // Plain structs and instances give their own members; other objects add what
  // their prototypes hold under names not yet present.
  const bool ownOnly = object->m_objectKind < OBJECT_KIND_ACCESSOR;
  int depth = 0;
  for (QkObjectBase* o = object; o != nullptr && depth < kPrototypeChainLimit; o = o->m_prototype, ++depth) {
    const VariableMap* map = o->m_variables;
    for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
      const VariableMapEntry& e = map->entries[i];
      if (e.hash == 0 || e.id == kHiddenVariableId || RValue_IsUnset(e.slot)) continue;
      const char* name = Variable_GetName(e.id);
      if (name == nullptr || json_object_object_get_ex(result.get(), name, nullptr)) continue;
      json_object_object_add(result.get(), name, Json_FromRValue(name, e.slot));
    }
    if (ownOnly) break;
  }
  return result.release();
}

json_object* WriteReference(const RValue* value) {
  const int32_t tag = int32_t(uint64_t(value->i64) >> 32);
  const int32_t index = int32_t(uint32_t(value->bits));
  std::string text = "@ref ";
  text += RefType_GetName(tag);
  const uint32_t family = uint32_t(tag) & 0xFF000000u;
  if (family == 0x01000000u) {
    // Assets by name.
    const char* name = Asset_GetName(index, tag & 0xFFFFFF);
    text += '(';
    text += name != nullptr ? name : "-1";
    text += ')';
  } else if (family == 0x02000000u || family == 0x04000000u || family == 0x08000000u) {
    // Data structures, instances and resource handles by index.
    char number[16];
    std::snprintf(number, sizeof number, "(%d)", index);
    text += number;
  }
  return json_object_new_string(text.c_str());
}

json_object* WriteValue(const RValue* value) {
  // Marked reals name a ds_map or ds_list that belongs to the container.
  // The index may be held as a number or as a reference.
  if ((value->kind & KIND_MARK_MAP) != 0) return WriteMarkedMap(RValue_ToInt32(value));
  if ((value->kind & KIND_MARK_LIST) != 0) return WriteMarkedList(RValue_ToInt32(value));
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
      return WriteReal(value->real);
    case VALUE_STRING:
      return json_object_new_string(value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
    case VALUE_ARRAY:
      return value->arr != nullptr ? WriteArray(value->arr) : nullptr;
    case VALUE_PTR: {
      if (value->ptr == nullptr) return nullptr;
      char text[32];
      std::snprintf(text, sizeof text, "%p", value->ptr);
      return json_object_new_string(text);
    }
    case VALUE_OBJECT:
      return value->obj != nullptr ? Struct_ToJsonObject(value->obj) : nullptr;
    case VALUE_INT32:
      return json_object_new_int64(value->i32);
    case VALUE_INT64:
      return WriteInt64(value->i64);
    case VALUE_BOOL:
      return json_object_new_boolean(value->real != 0.0);
    case VALUE_REF:
      return WriteReference(value);
    default:
      return nullptr;
  }
}

}  // namespace

json_object* Json_FromRValue(const char* key, const RValue* value) {
  const RValue* replacer = Json_CurrentSettings().replacer;
  if (replacer != nullptr && Code_IsCallable(replacer)) {
    HeldValues<3> held;
    RValue_SetString(&held[0], key != nullptr ? key : "");
    RValue_CopyNew(&held[1], value);
    Method_CallIfCallable(reinterpret_cast<CInstance*>(g_GlobalObject), &held[2], replacer, 2, &held[0]);
    return WriteValue(&held[2]);
  }
  return WriteValue(value);
}

json_object* DsMap_ToJsonObject(int32_t map) {
  DsLock lock;
  JsonOwner object(json_object_new_object());
  const int32_t size = DsMap_Size(map);
  for (int32_t i = 0; i < size; ++i) {
    // The name is copied: the key text of a non-string key is shared, and
    // converting the value (a nested map, a replacer) can overwrite it.
    const char* key = DsMap_KeyAt(map, i);
    if (key == nullptr) break;  // a replacer shortened the map
    const std::string name(key);
    json_object_object_add(object.get(), name.c_str(), Json_FromRValue(name.c_str(), DsMap_ValueAt(map, i)));
  }
  return object.release();
}

void DsMap_ToJsonText(int32_t map, std::string* text) {
  DsLock lock;
  if (!DsMap_Exists(map)) return;
  JsonOwner object(DsMap_ToJsonObject(map));
  *text = json_object_to_json_string_ext(object.get(), JSON_C_TO_STRING_SPACED);
}
