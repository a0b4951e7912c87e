/*
 * Converts between ds_maps and JSON text for flat data, using json-c. Writing walks a map's string
 * keys and turns each scalar value into a JSON member; reading adds the strings, numbers and
 * booleans of a top-level object to a new or existing map. Nested objects and arrays are skipped
 * when reading.
 */
#include "runtime/io/json_map_stub.h"

#include <json-c/json.h>

#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/script/string_helpers.h"

namespace {

json_object* ToJson(const RValue* v) {
  switch (RValue_Kind(v)) {
    case VALUE_REAL: return json_object_new_double(v->real);
    case VALUE_BOOL: return json_object_new_boolean(v->real > 0.5);
    case VALUE_INT32: return json_object_new_int(v->i32);
    case VALUE_INT64: return json_object_new_int64(v->i64);
    case VALUE_STRING: return json_object_new_string(v->str != nullptr && v->str->text ? v->str->text : "");
    // A null pointer is json-c's form of JSON null, so other kinds are written as null.
    default: return nullptr;
  }
}

}  // namespace

void DsMap_ToJsonText(int32_t index, char** text) {
  DsLock lock;
  CDS_Map* map = g_DsMaps.Get(index);
  if (map == nullptr) return;
  json_object* object = json_object_new_object();
  map->ForEach([object](const DsMapNode* n) {
    // JSON member names are strings, so entries with other keys are left out.
    if (RValue_Kind(&n->key) != VALUE_STRING || n->key.str == nullptr || n->key.str->text == nullptr) return;
    json_object_object_add(object, n->key.str->text, ToJson(&n->value));
  });
  Memory_FreeBlock(*text);
  *text = Memory_StrDup(json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED));
  // The serialised text belongs to the object, so it had to be copied before this release. The
  // members go with it, since adding them handed over their references.
  json_object_put(object);
}

int32_t Json_TextToDsMap(const char* text, int32_t index) {
  json_object* root = text != nullptr ? json_tokener_parse(text) : nullptr;
  if (root == nullptr) return -1;
  const bool isNew = index < 0;
  if (isNew) index = CreateDsMap();
  if (json_object_is_type(root, json_type_object)) {
    json_object_object_foreach(root, key, value) {
      switch (json_object_get_type(value)) {
        case json_type_string: DS_MapTryAddString(index, key, json_object_get_string(value)); break;
        case json_type_double:
        // Integers are stored as reals too, so 9007199254740993 becomes 9007199254740992.
        case json_type_int: DS_MapTryAddReal(index, key, json_object_get_double(value)); break;
        case json_type_boolean: DS_MapTryAddReal(index, key, json_object_get_boolean(value) ? 1 : 0); break;
        default: break;
      }
    }
  }
  json_object_put(root);
  // Adding to an existing map also answers -1, the same as a failed parse.
  return isNew ? index : -1;
}
