// The engine's side of ds_maps: making, filling, finding and destroying maps
// from other subsystems, in particular the event maps that carry every
// asynchronous result to scripts as async_load.
//
// Producers on any thread build a map completely before they publish it in the
// table under "DsMutex", so scripts never see a half-built map.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/data/ds_tables.h"
#include "runtime/value/rvalue.h"

// A number-like value whose kind word carries one of these bits is the index of
// a ds_map or ds_list that belongs to its container.
constexpr uint32_t KIND_MARK_MAP = kDsMarkMap;
constexpr uint32_t KIND_MARK_LIST = kDsMarkList;

class CDS_Map;
class QkObjectBase;

// A new empty map (256 buckets) in the lowest free slot (holding "DsMutex").
int32_t DS_NewMapIndex();
// The index of a new map built from `count` triples (key text, number, text or
// null): the text when given, else the number. Any thread.
int32_t CreateDsMap(int count, ...);
// A new empty event map (no triples).
int32_t CreateDsMap();
// The map of an index, or null.
CDS_Map* DS_GetMap(int32_t index);
// Destroys a live map (as ds_map_destroy); otherwise, unless quiet, a console line.
void DestroyDsMap(int32_t index, bool quiet);

// Adds holding "DsMutex": a missing map raises "Data structure with index %d,
// does not exist" and gives false; else whether the pair was added.
bool DS_MapAdd(int32_t index, const RValue* key, const RValue* value);
// Unchecked adds for callers that own a valid index.
bool DS_MapAddReal(int32_t index, const char* key, double value);
bool DS_MapAddInt64(int32_t index, const char* key, int64_t value);
bool DS_MapAddValue(int32_t index, const char* key, const RValue* value);
bool DS_MapAddString(int32_t index, const char* key, const char* value);
bool DS_MapAddRealReal(int32_t index, double key, double value);
bool DS_MapAddRealString(int32_t index, double key, const char* value);
// Checked adds for callers that may hold a stale index: false for a null key,
// a missing map; otherwise true whether or not the key was new.
bool DS_MapTryAddReal(int32_t index, const char* key, double value);
bool DS_MapTryAddString(int32_t index, const char* key, const char* value);
bool DS_MapTryAddBool(int32_t index, const char* key, bool value);
bool DS_MapTryAddObject(int32_t index, const char* key, QkObjectBase* object);

// Adds under a text key, holding "DsMutex": true when the pair was added; false
// for a key already present, a null key or a missing map.
bool DsMap_AddValue(int32_t index, const char* key, const RValue* value);
bool DsMap_AddReal(int32_t index, const char* key, double value);
bool DsMap_AddString(int32_t index, const char* key, const char* value);
bool DsMap_AddInt64(int32_t index, const char* key, int64_t value);
bool DsMap_AddBool(int32_t index, const char* key, bool value);
// Empties a map (marked nested structures go with it).
void DsMap_Clear(int32_t index);

// Reading a map in its walking order: the pair count, pair i's key as text (the
// key's text form for keys that are not strings; valid until the next call) and
// its value; null outside. Walking i upwards costs one step per call.
bool DsMap_Exists(int32_t index);
int32_t DsMap_Size(int32_t index);
const char* DsMap_KeyAt(int32_t index, int32_t i);
const RValue* DsMap_ValueAt(int32_t index, int32_t i);
// The value under a text key, or null.
const RValue* DsMap_Find(int32_t index, const char* key);
// A key's number (0 when absent or not a number) or text ("" when absent or not
// a string), and the number of live maps.
double DsMap_GetReal(int32_t index, const char* key);
std::string DsMap_GetString(int32_t index, const char* key);
int32_t DsMap_LiveCount();

// Lists as other areas fill and read them: a new list's index, whether a list
// exists, an appended copy (false for a missing list), the count, element i (null
// outside), emptying and destroying (marked nested structures go with them).
int32_t DsList_Create();
bool DsList_Exists(int32_t index);
bool DsList_AddValue(int32_t index, const RValue* value);
int32_t DsList_Size(int32_t index);
const RValue* DsList_Get(int32_t index, int32_t i);
void DsList_Clear(int32_t index);
void DestroyDsList(int32_t index);
int32_t DsList_LiveCount();
