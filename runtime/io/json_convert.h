// The mapping between script values (and ds_map/ds_list structures) and JSON
// text, parsed and written by json-c. Values JSON cannot hold travel as marker
// strings: "@@nan$$", "@@infinity$$", "@@-infinity$$", "@i64@<hex>$i64$" for
// 64-bit integers and "@ref <type>(<name or index>)" for references.
//
// Main thread. The replacer, reviver and keep-strings flag are installed by the
// builtin that uses them for the length of its call (see JsonConvertScope).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value/rvalue.h"

struct json_object;
struct json_tokener;

// Text after a complete value is an error unless the game data's option bit 30
// turns strict parsing off.
// The switch is that bit itself, so a new game's data sets it afresh.
constexpr int kOptionLenientJson = 30;
bool Json_StrictParsing();
void Json_SetStrictParsing(bool strict);

// Containers nested deeper than this are written as null (as repeated ones are),
// so a script structure can never exhaust the stack of the writer.
constexpr int kJsonWriteDepthLimit = 1000;

// A json-c tokenizer that takes every level the writer writes (json-c's own
// default stops far sooner, so the system's texts would not read back).
json_tokener* Json_NewTokener();
// The whole text parsed as json-c's plain parser does, to that depth; null when
// it does not parse (the text null included).
json_object* Json_ParseText(const char* text);

// What one conversion call may use: installed for its duration, the previous
// settings restored afterwards (a replacer may call json_stringify again).
struct JsonConversionSettings {
  const RValue* replacer = nullptr;
  const RValue* reviver = nullptr;
  bool keepStrings = false;
};
class JsonConvertScope {
 public:
  explicit JsonConvertScope(const JsonConversionSettings& settings);
  ~JsonConvertScope();
  JsonConvertScope(const JsonConvertScope&) = delete;
  JsonConvertScope& operator=(const JsonConvertScope&) = delete;

 private:
  JsonConversionSettings m_saved;
};
const JsonConversionSettings& Json_CurrentSettings();

// Script value -> json-c value (null pointer = JSON null). The key is only
// handed to the replacer (null: the empty string).
json_object* Json_FromRValue(const char* key, const RValue* value);
// A ds_map's members in the map's order.
json_object* DsMap_ToJsonObject(int32_t map);
// text becomes a new copy of the map's JSON text (spaced layout) when the index
// names a map; otherwise it is left as it is.
void DsMap_ToJsonText(int32_t map, std::string* text);

// json-c value -> script value in out (whose old value is released), then the
// reviver; the key is what the reviver is told.
void Json_ToRValue(RValue* out, const char* key, json_object* value);
// Parses text into out (undefined first). False with the error text set when
// the text is not JSON; a null text, and the text "null", give undefined.
bool Json_Parse(RValue* out, const char* text);
const std::string& Json_LastError();
// The value of a marker string, or false when the text is none (a malformed
// "@i64@" text stays a string).
bool Json_DecodeMarker(const char* text, RValue* out);

// The number of a JSON integer or double (integers beyond 64 bits arrive
// saturated from json-c).
double Json_LeafReal(json_object* value);

// ds structures from JSON: a new map from a JSON object; the members of an
// object added to a map and the elements of an array appended to a list.
int32_t Json_ToNewDsMap(json_object* object);
void Json_FillDsMap(json_object* object, int32_t map);
void Json_FillDsList(json_object* array, int32_t list);
// Parses text: with map -1 a new map from the top-level object (its index);
// otherwise the members are added to that map and -1 is answered. -1 when the
// text does not parse.
int32_t Json_TextToDsMap(const char* text, int32_t map);
