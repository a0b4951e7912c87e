// ds_maps and ds_lists as the asynchronous events, the JSON conversions and the
// native-extension interface use them. Stub until data structures land: tables
// of maps (text keys in insertion order) and lists holding script values.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/value/rvalue.h"

// A real whose kind word carries one of these bits is the index of a ds_map or
// ds_list that belongs to its container (destroying the container destroys it).
constexpr uint32_t KIND_MARK_MAP = 0x80000000u;
constexpr uint32_t KIND_MARK_LIST = 0x40000000u;

// The recursive data-structure lock "DsMutex" (made on first use).
void DsMutex_Lock();
void DsMutex_Unlock();

// A new empty map; its index.
int32_t CreateDsMap();
// Adds a copy of the value under the key when the key is absent; false when it
// is present or the map does not exist.
bool DsMap_AddValue(int32_t map, const char* key, const RValue* value);
bool DsMap_AddReal(int32_t map, const char* key, double value);
bool DsMap_AddString(int32_t map, const char* key, const char* value);
// Destroys a map and the maps and lists marked as belonging to it (quiet: no
// message for a missing one).
void DestroyDsMap(int32_t map, bool quiet);
bool DsMap_Exists(int32_t map);
// Removes every entry (marked maps and lists go with their entries).
void DsMap_Clear(int32_t map);
// Entries in the map's order: count, and entry i's key and value (null outside).
int32_t DsMap_Size(int32_t map);
const char* DsMap_KeyAt(int32_t map, int32_t i);
const RValue* DsMap_ValueAt(int32_t map, int32_t i);
// The value under a key, or null.
const RValue* DsMap_Find(int32_t map, const char* key);
// Inspection (tests): a key's number or text, and the number of live maps.
double DsMap_GetReal(int32_t map, const char* key);
std::string DsMap_GetString(int32_t map, const char* key);
int32_t DsMap_LiveCount();

// A new empty list; its index.
int32_t DsList_Create();
bool DsList_Exists(int32_t list);
// Appends a copy of the value; false when the list does not exist.
bool DsList_AddValue(int32_t list, const RValue* value);
int32_t DsList_Size(int32_t list);
// Element i, or null outside the list.
const RValue* DsList_Get(int32_t list, int32_t i);
void DsList_Clear(int32_t list);
void DestroyDsList(int32_t list);
int32_t DsList_LiveCount();
