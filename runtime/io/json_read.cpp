// JSON text to script values.
#include <json-c/json.h>

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/builtins/method_builtins.h"
#include "runtime/io/json_convert.h"
#include "runtime/io/json_support.h"
#include "runtime/platform/game_header.h"
#include "runtime/script/arguments.h"
#include "runtime/script/array_access.h"
#include "runtime/script/method_call.h"
#include "runtime/script/string_helpers.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/variable_ids.h"
#include "runtime/value/gc.h"
#include "runtime/value/method_value.h"
#include "runtime/value/struct.h"

namespace {

// These settings are process-wide rather than passed down the recursion: CallReviver reads the
// reviver from here and Json_ToRValue reads keepStrings. A change made in the middle of a
// conversion therefore affects the values still to be converted.
JsonConversionSettings g_Settings;
// Written only where Json_Parse fails and not cleared when it succeeds, so the text is meaningful
// only after a false return.
std::string g_LastError;

CInstance* GlobalSelf() { return reinterpret_cast<CInstance*>(g_GlobalObject); }

void SetBool(RValue* out, bool value) {
  out->real = value ? 1.0 : 0.0;
  out->flags = 0;
  out->kind = VALUE_BOOL;
}

// "@ref <type>(<argument>)": the reference, or undefined for an unknown type or
// a text without "(".
void Json_DecodeRefString(const char* text, RValue* out) {
  // Set first, so that both early returns below leave undefined.
  RValue_SetUndefined(out);
  const char* open = std::strchr(text, '(');
  if (open == nullptr) return;
  // The caller has matched the five characters "@ref ", which hold no "(", so this length cannot
  // go below zero. With "(" at offset 11, the type is the 6 characters from offset 5.
  const std::string type(text + 5, size_t(open - text - 5));
  const int32_t tag = RefType_FindTag(type.c_str());
  if (tag == -1) return;
  const char* close = std::strchr(open + 1, ')');
  const std::string argument = close != nullptr ? std::string(open + 1, size_t(close - open - 1)) : std::string(open + 1);
  if ((uint32_t(tag) & 0xFF000000u) == 0x01000000u) {
    int32_t type = 0;
    const int32_t index = g_AssetFinder != nullptr ? g_AssetFinder(argument.c_str(), &type) : -1;
    // The name may belong to an asset of another type, so the type the finder reports, put under
    // the 0x01 family byte, must equal the whole tag. A miss still gives a reference of the
    // requested type, with index -1.
    const bool found = index >= 0 && (0x01000000 | type) == tag && Ref_IsValid(uint32_t(tag), index);
    RValue_SetRef(out, tag, found ? index : -1);
    return;
  }
  const int32_t index = std::atoi(argument.c_str());
  // An index that is no longer valid keeps its reference type but falls back to -4 for instances
  // and -1 for the rest.
  RValue_SetRef(out, tag, Ref_IsValid(uint32_t(tag), index) ? index : (tag == kRefTagInstance ? -4 : -1));
}

// Replaces the value by what the reviver returns for (key, value); without a callable reviver it
// stays as it is. The reviver gets a copy, and held[0] and held[1] must stay adjacent because they
// are passed as an argument array.
void CallReviver(RValue* out, const char* key) {
  const RValue* reviver = g_Settings.reviver;
  if (reviver == nullptr || !Code_IsCallable(reviver)) return;
  HeldValues<3> held;
  RValue_SetString(&held[0], key != nullptr ? key : "");
  RValue_CopyNew(&held[1], out);
  Method_CallIfCallable(GlobalSelf(), &held[2], reviver, 2, &held[0]);
  RValue_Free(out);
  RValue_CopyNew(out, &held[2]);
}

// Recurses through Json_ToRValue, so members are complete and revived before the struct itself
// goes to the reviver.
void Json_ObjectToStruct(RValue* out, json_object* object) {
  Struct_Construct(out);
  QkObjectBase* target = out->obj;
  target->m_className = "___struct___";
  // The struct is held by out, which the caller roots; members are added in
  // json-c's member order, each revived before it is stored.
  json_object_object_foreach(object, name, member) {
    HeldValues<1> value;
    Json_ToRValue(&value[0], name, member);
    target->AddValueMember(name, &value[0], MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
  }
}

void Json_ArrayToRValue(RValue* out, json_object* array) {
  ArrayRef* made = ArrayRef_Create();
  out->arr = made;
  out->flags = 0;
  out->kind = VALUE_ARRAY;
  if (made == nullptr) return;
  const ArrayOwnerTokenScope token(nullptr);
  // Last element first, so the array reaches its full length with one store.
  for (size_t i = json_object_array_length(array); i-- > 0;) {
    // The reviver's key for an element is its index in decimal; 24 bytes hold the 20 digits of the
    // largest 64-bit index and the terminator.
    char key[24];
    std::snprintf(key, sizeof key, "%zu", i);
    HeldValues<1> value;
    Json_ToRValue(&value[0], key, json_object_array_get_idx(array, i));
    ArrayRef_SetElement(out, &value[0], GlobalSelf(), int(i));
  }
}

// json-c keeps integers that overflow 64 bits saturated; a double of the
// integer is what scripts get.
double IntegerValue(json_object* value) {
  const int64_t v = json_object_get_int64(value);
  // For 9223372036854775808 the signed read saturates at 9223372036854775807 and the unsigned read
  // recovers the value. An integer that really is the signed maximum gives the same number both
  // ways.
  if (v == std::numeric_limits<int64_t>::max()) return double(json_object_get_uint64(value));
  return double(v);
}

}  // namespace

// The old settings are copied before the body overwrites them, so nested scopes restore correctly
// when they end in reverse order. The reviver is held by pointer and must outlive the scope.
JsonConvertScope::JsonConvertScope(const JsonConversionSettings& settings) : m_saved(g_Settings) {
  g_Settings = settings;
}
JsonConvertScope::~JsonConvertScope() { g_Settings = m_saved; }
const JsonConversionSettings& Json_CurrentSettings() { return g_Settings; }

// False tells the caller to keep the text as an ordinary string. Text starting with "@ref " is
// always consumed, even when it decodes to undefined.
bool Json_DecodeMarker(const char* text, RValue* out) {
  if (text[0] != '@') return false;
  if (std::strncmp(text, "@ref ", 5) == 0) {
    Json_DecodeRefString(text, out);
    return true;
  }
  const size_t length = std::strlen(text);
  // The shortest form is 11 characters: two markers of 5 around one hex digit.
  // "@i64@20000000000001$i64$" gives 9007199254740993, which a double cannot hold.
  if (length >= 11 && std::strncmp(text, "@i64@", 5) == 0 && std::strcmp(text + length - 5, "$i64$") == 0) {
    unsigned long long bits = 0;
    if (std::sscanf(text, "@i64@%llx", &bits) == 1) {
      // The digits are the two's complement bits, so sixteen f digits give -1.
      out->i64 = int64_t(bits);
      out->flags = 0;
      out->kind = VALUE_INT64;
      return true;
    }
    return false;
  }
  if (std::strcmp(text, "@@nan$$") == 0) {
    RValue_SetReal(out, std::numeric_limits<double>::quiet_NaN());
  } else if (std::strcmp(text, "@@infinity$$") == 0) {
    RValue_SetReal(out, std::numeric_limits<double>::infinity());
  } else if (std::strcmp(text, "@@-infinity$$") == 0) {
    RValue_SetReal(out, -std::numeric_limits<double>::infinity());
  } else {
    return false;
  }
  return true;
}

void Json_ToRValue(RValue* out, const char* key, json_object* value) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  // json-c represents JSON null as a null pointer, so the type is asked for only when there is an
  // object.
  switch (value != nullptr ? json_object_get_type(value) : json_type_null) {
    case json_type_null:
      break;
    case json_type_boolean:
      SetBool(out, json_object_get_boolean(value) != 0);
      break;
    case json_type_double:
      RValue_SetReal(out, json_object_get_double(value));
      break;
    case json_type_int:
      RValue_SetReal(out, IntegerValue(value));
      break;
    case json_type_object:
      Json_ObjectToStruct(out, value);
      break;
    case json_type_array:
      Json_ArrayToRValue(out, value);
      break;
    case json_type_string: {
      const char* text = json_object_get_string(value);
      if (g_Settings.keepStrings || !Json_DecodeMarker(text, out)) RValue_SetString(out, text);
      break;
    }
  }
  // Runs after the switch, so containers arrive here with their contents already revived, and null
  // arrives as undefined.
  CallReviver(out, key);
}

double Json_LeafReal(json_object* value) {
  return json_object_get_type(value) == json_type_int ? IntegerValue(value) : json_object_get_double(value);
}

// json-c counts the value inside the deepest container as a level of its own.
json_tokener* Json_NewTokener() { return json_tokener_new_ex(kJsonWriteDepthLimit + 1); }

// A null result means either a failure or the text "null"; callers cannot tell them apart. Text
// after the first value is not examined.
json_object* Json_ParseText(const char* text) {
  if (text == nullptr) return nullptr;
  json_tokener* tokener = Json_NewTokener();
  if (tokener == nullptr) return nullptr;
  json_object* parsed = json_tokener_parse_ex(tokener, text, -1);
  if (json_tokener_get_error(tokener) != json_tokener_success) {
    json_object_put(parsed);
    parsed = nullptr;
  }
  json_tokener_free(tokener);
  return parsed;
}

bool Json_Parse(RValue* out, const char* text) {
  RValue_Free(out);
  RValue_SetUndefined(out);
  if (text == nullptr) return true;
  const size_t length = std::strlen(text);
  // The length passed on includes the terminator and must fit an int: 2147483646 is the longest
  // accepted, becoming 2147483647.
  if (length >= size_t(std::numeric_limits<int>::max())) {
    g_LastError = "text too long";
    return false;
  }
  json_tokener* tokener = Json_NewTokener();
  if (tokener == nullptr) {
    g_LastError = "out of memory";
    return false;
  }
  // The terminator is part of the text: a number at the top level ends on it.
  JsonOwner parsed(json_tokener_parse_ex(tokener, text, int(length + 1)));
  const json_tokener_error error = json_tokener_get_error(tokener);
  size_t end = json_tokener_get_parse_end(tokener);
  // The error and end offset are read before this because they live in the tokener; the parsed
  // value does not.
  json_tokener_free(tokener);
  if (parsed.get() == nullptr) {
    if (error == json_tokener_success) return true;  // the text "null"
    g_LastError = json_tokener_error_desc(error);
    return false;
  }
  while (end < length && std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  // In {"a":1} x the scan stops at offset 8 of 9, so strict parsing rejects the text while lenient
  // parsing converts the object and ignores the x.
  if (Json_StrictParsing() && end < length) {
    g_LastError = "extra characters at the end of JSON";
    return false;
  }
  Json_ToRValue(out, "", parsed.get());
  return true;
}

const std::string& Json_LastError() { return g_LastError; }

bool Json_StrictParsing() { return !Options_Flag(kOptionLenientJson); }

void Json_SetStrictParsing(bool strict) {
  const uint64_t bit = uint64_t(1) << kOptionLenientJson;
  // The option bit means lenient, so strict clears it. The other option bits are preserved.
  g_Options.bits = strict ? g_Options.bits & ~bit : g_Options.bits | bit;
}
