// The one numbering of asset types that scripts see, and the lookups that cross
// every kind: by name, by index, and the list of a kind. A reference value to
// an asset carries the tag 0x01000000 + type and the asset's index.
#pragma once

#include <cstdint>
#include <vector>

enum AssetType : int32_t {
  ASSET_OBJECT = 0,
  ASSET_SPRITE = 1,
  ASSET_SOUND = 2,
  ASSET_ROOM = 3,
  ASSET_PATH = 4,
  ASSET_SCRIPT = 5,
  ASSET_FONT = 6,
  ASSET_TIMELINE = 7,
  ASSET_SHADER = 8,
  ASSET_SEQUENCE = 9,
  ASSET_ANIMCURVE = 10,
  ASSET_PARTICLE_SYSTEM = 11,
  ASSET_NONE = 12,  // used by tilemap references, not an asset kind
  ASSET_TILESET = 13,
};

constexpr int32_t kAssetRefTagBase = 0x01000000;

// The printed name of a type ("object", ..., "tile set"); "unknown" outside 0..13.
const char* AssetType_Name(int32_t type);

// Index of the asset with exactly that name, its type in *type; -1 (type left
// alone) when none. Kinds are searched in a fixed order, so a name several
// kinds share resolves to the earliest.
int32_t Asset_FindByName(const char* name, int32_t* type);
// The asset's name, or null when the index names none of that type.
const char* Asset_GetName(int32_t index, int32_t type);
// Indices of every asset of the type (empty for 12 and unknown types).
void Asset_List(int32_t type, std::vector<int32_t>* out);
