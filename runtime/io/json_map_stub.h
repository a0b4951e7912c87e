// The JSON form of ds_maps as the secure map save and load use it. Stub until
// the JSON builtins land: flat maps of numbers, strings and bools only.
#pragma once

#include <cstdint>

// When the index names a map, *text is freed and replaced by a new copy of the
// map's JSON text (memory-manager memory); otherwise it is left alone.
void DsMap_ToJsonText(int32_t map, char** text);
// Parses the text; with map -1 a new map is made from its top-level object and
// its index returned, otherwise the members are added to that map and -1 is
// returned. -1 when the text does not parse.
int32_t Json_TextToDsMap(const char* text, int32_t map);
