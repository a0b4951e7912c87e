// Stub of the tile-set table until tilesets land.
#include "runtime/run/tilemap_tileset_stub.h"

#include <map>

namespace {
std::map<int32_t, TilesetAnimation>& Table() {
  // Never destroyed, so late callers still find it.
  static auto* table = new std::map<int32_t, TilesetAnimation>();
  return *table;
}
}  // namespace

// The pointer stays valid while other indices are added; setting the same index overwrites the
// entry behind it.
const TilesetAnimation* Background_Get(int32_t index) {
  auto it = Table().find(index);
  return it != Table().end() ? &it->second : nullptr;
}
void TilesetStub_Set(int32_t index, const TilesetAnimation& animation) { Table()[index] = animation; }
void TilesetStub_Reset() { Table().clear(); }
