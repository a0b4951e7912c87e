// ds_maps as the asynchronous events hand them to scripts. Stub until data
// structures land: a table of maps from key text to a number or a text.
#pragma once

#include <cstdint>
#include <string>

// A new empty map; its index.
int32_t CreateDsMap();
void DsMap_AddReal(int32_t map, const char* key, double value);
void DsMap_AddString(int32_t map, const char* key, const char* value);
// Destroys a map (quiet: no message for a missing one).
void DestroyDsMap(int32_t map, bool quiet);
// Inspection (tests): whether the map exists, and a key's number or text.
bool DsMap_Exists(int32_t map);
double DsMap_GetReal(int32_t map, const char* key);
std::string DsMap_GetString(int32_t map, const char* key);
int32_t DsMap_LiveCount();
