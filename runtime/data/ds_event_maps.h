// The engine's side of ds_maps: making, filling, finding and destroying maps
// from other subsystems, in particular the event maps that carry every
// asynchronous result to scripts as async_load.
//
// Producers on any thread build a map completely before they publish it in the
// table under "DsMutex", so scripts never see a half-built map.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value/rvalue.h"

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

// Checked adds under the names other areas call them by.
void DsMap_AddReal(int32_t index, const char* key, double value);
void DsMap_AddString(int32_t index, const char* key, const char* value);
void DsMap_AddInt64(int32_t index, const char* key, int64_t value);
void DsMap_AddBool(int32_t index, const char* key, bool value);

// Inspection: whether a map exists, a key's number (0 when absent or not a
// number) or text ("" when absent or not a string), live maps.
bool DsMap_Exists(int32_t index);
double DsMap_GetReal(int32_t index, const char* key);
std::string DsMap_GetString(int32_t index, const char* key);
int32_t DsMap_LiveCount();
