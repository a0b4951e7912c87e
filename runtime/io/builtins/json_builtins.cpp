/*
 * Converts between script values and JSON text in two styles. The encode and decode pair works on
 * ds_maps by index, while stringify and parse work on values directly and accept a replacer or
 * reviver. Those two copy the current conversion settings, adjust them and open a scope before
 * converting. json-c objects are reference counted, and JsonOwner releases them on return.
 */
#include "runtime/io/builtins/json_builtins.h"

#include <json-c/json.h>

#include "runtime/builtins/builtin_support.h"
#include "runtime/io/json_convert.h"
#include "runtime/io/json_support.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/string_helpers.h"

namespace {

void SetResultText(RValue& result, const char* text) {
  RValue_Free(&result);
  RValue_SetString(&result, text != nullptr ? text : "");
}

// json-c's text of a value: plain, or its pretty layout.
void SetResultJson(RValue& result, json_object* value, bool pretty) {
  // Takes over the caller's reference. The text belongs to the json-c object, so the result is set
  // while the owner is still alive.
  JsonOwner owned(value);
  // A JSON null has no json-c object; json-c writes it as "null".
  SetResultText(result, json_object_to_json_string_ext(owned.get(), pretty ? JSON_C_TO_STRING_PRETTY : 0));
}

// A map of one member "default" holding the value.
int32_t WrapAsDefault(const RValue* value) {
  const int32_t map = CreateDsMap();
  DsMap_AddValue(map, "default", value);
  return map;
}

}  // namespace

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // Set first, so too few arguments or an unknown map leave "" as the answer.
  SetResultText(result, "");
  if (!Builtin_HasArguments(argc, 1, "json_encode")) return;
  const int32_t map = QkGetInt32(args, 0);
  const bool pretty = argc >= 2 && QkGetBool(args, 1);
  // Held from the existence check through the conversion, so the map cannot be deleted in between.
  DsLock lock;
  if (!DsMap_Exists(map)) return;
  SetResultJson(result, DsMap_ToJsonObject(map), pretty);
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t mapTag = RefType_FindTag("ds_map");
  // Stays -1 when no map could be made, and the returned reference then carries -1.
  int32_t map = -1;
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    RValue number;
    // The number 5 gives a map with "default" set to 5, with no parsing involved.
    RValue_SetReal(&number, QkGetReal(args, 0));
    map = WrapAsDefault(&number);
  } else {
    const char* text = QkGetString(args, 0);
    JsonOwner parsed(Json_ParseText(text));
    if (parsed.get() == nullptr) {
      // Text that is not JSON (and the text null) is kept whole under "default".
      map = WrapAsDefault(&args[0]);
    } else if (json_object_get_type(parsed.get()) == json_type_object) {
      map = Json_ToNewDsMap(parsed.get());
    } else {
      // A map needs named members, so other JSON is wrapped first: [1,2] becomes {"default":
      // [1,2]}.
      JsonOwner wrapper(json_object_new_object());
      // Adding to an object hands over one reference. The extra one taken here lets both owners
      // release the value without freeing it twice.
      json_object* member = json_object_get(parsed.get());
      if (wrapper.get() == nullptr || json_object_object_add(wrapper.get(), "default", member) != 0) {
        // Refused: the member's reference stays ours.
        json_object_put(member);
      } else {
        map = Json_ToNewDsMap(wrapper.get());
      }
    }
  }
  RValue_SetRef(&result, mapTag, map);
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) {
    Code_Error("json_stringify expects a parameter");
    return;
  }
  const bool pretty = argc >= 2 && QkGetBool(args, 1);
  JsonConversionSettings settings = Json_CurrentSettings();
  // Points at the argument itself, which has to stay valid until the conversion is done.
  settings.replacer = argc >= 3 ? &args[2] : nullptr;
  JsonConvertScope scope(settings);
  SetResultJson(result, Json_FromRValue(nullptr, &args[0]), pretty);
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
    Code_Error("json_parse : expects a string argument");
    return;
  }
  JsonConversionSettings settings = Json_CurrentSettings();
  // An undefined second argument counts as no reviver, so a script can pass the third argument
  // alone.
  settings.reviver = argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED ? &args[1] : nullptr;
  settings.keepStrings = argc >= 3 && QkGetBool(args, 2);
  JsonConvertScope scope(settings);
  // Parsing goes into a held value, so a failed parse leaves the result untouched.
  HeldValues<1> parsed;
  if (!Json_Parse(&parsed[0], args[0].str != nullptr ? args[0].str->text : "")) {
    Code_Error("JSON parse error : %s", Json_LastError().c_str());
    return;
  }
  // The old result is released only after the parse has succeeded, then the value is copied in.
  RValue_Free(&result);
  RValue_CopyNew(&result, &parsed[0]);
}
