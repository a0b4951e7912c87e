// JSON into ds_maps and ds_lists: nested objects and arrays become maps and
// lists marked as belonging to their container; leaves become reals and strings.
#include <json-c/json.h>

#include <cstring>

#include "runtime/io/json_convert.h"
#include "runtime/io/json_support.h"
#include "runtime/script/string_helpers.h"

namespace {

// The value a member or element is stored as (nested structures are made here).
void LeafOrChild(json_object* value, RValue* out) {
  RValue_SetUndefined(out);
  if (value == nullptr) return;
  switch (json_object_get_type(value)) {
    case json_type_null:
      break;
    case json_type_object: {
      const int32_t map = CreateDsMap();
      Json_FillDsMap(value, map);
      RValue_SetReal(out, map);
      out->kind |= KIND_MARK_MAP;
      break;
    }
    case json_type_array: {
      const int32_t list = DsList_Create();
      Json_FillDsList(value, list);
      RValue_SetReal(out, list);
      out->kind |= KIND_MARK_LIST;
      break;
    }
    case json_type_boolean:
      // Maps store truth as the reals 1 and 0.
      RValue_SetReal(out, json_object_get_boolean(value) ? 1 : 0);
      break;
    case json_type_int:
    case json_type_double:
      RValue_SetReal(out, Json_LeafReal(value));
      break;
    case json_type_string: {
      const char* text = json_object_get_string(value);
      if (!Json_DecodeMarker(text, out)) RValue_SetString(out, text);
      break;
    }
  }
}

}  // namespace

void Json_FillDsMap(json_object* object, int32_t map) {
  DsLock lock;
  json_object_object_foreach(object, name, member) {
    HeldValues<1> value;
    LeafOrChild(member, &value[0]);
    // A key already present keeps its first value: the second one is dropped
    // together with anything made for it.
    if (!DsMap_AddValue(map, name, &value[0])) {
      if ((value[0].kind & KIND_MARK_MAP) != 0) DestroyDsMap(int32_t(value[0].real), true);
      if ((value[0].kind & KIND_MARK_LIST) != 0) DestroyDsList(int32_t(value[0].real));
    }
  }
}

void Json_FillDsList(json_object* array, int32_t list) {
  DsLock lock;
  const size_t length = json_object_array_length(array);
  for (size_t i = 0; i < length; ++i) {
    HeldValues<1> value;
    LeafOrChild(json_object_array_get_idx(array, i), &value[0]);
    DsList_AddValue(list, &value[0]);
  }
}

int32_t Json_ToNewDsMap(json_object* object) {
  DsLock lock;
  const int32_t map = CreateDsMap();
  Json_FillDsMap(object, map);
  return map;
}

int32_t Json_TextToDsMap(const char* text, int32_t map) {
  JsonOwner parsed(Json_ParseText(text));
  if (parsed.get() == nullptr || json_object_get_type(parsed.get()) != json_type_object) return -1;
  DsLock lock;
  if (map == -1) return Json_ToNewDsMap(parsed.get());
  if (DsMap_Exists(map)) Json_FillDsMap(parsed.get(), map);
  return -1;
}
