// Asset names by index and type. Stub until the asset tables land: names come
// from a small table that tests fill.
#pragma once

#include <cstdint>

// Name of asset `index` of asset type `type` (low 24 bits of an asset ref tag), or null.
const char* Asset_GetName(int32_t index, int32_t type);
// Stub only: registers a name (the text must outlive its use).
void Asset_StubSetName(int32_t index, int32_t type, const char* name);
