// Data-structure functions for native callers (the runner interface table of
// native extensions, the networking code): plain integers and texts in, the
// builtins' behaviour (and their errors) out.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

void DsExt_MapClear(int32_t map);
// True when the pair was added. A map index that names no map answers false
// instead of raising (the builtin's error would unwind through the caller's C
// frames), as does a key already present.
bool DsExt_MapAddValue(int32_t map, const char* key, const RValue* value);
bool DsExt_MapAddList(int32_t map, const char* key, int32_t list);
int32_t DsExt_ListCreate();
void DsExt_ListClear(int32_t list);
void DsExt_ListAddInt64(int32_t list, int64_t value);
// Appends the map index as a number marked as a nested map.
void DsExt_ListAddMap(int32_t list, int32_t map);
