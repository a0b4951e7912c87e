// Stub of the tile-set table until backgrounds and tile sets land.
#include "runtime/run/tilemap_tileset_stub.h"

#include <map>

namespace {
std::map<int32_t, CBackground>& Table() {
  static auto* table = new std::map<int32_t, CBackground>();
  return *table;
}
}  // namespace

CBackground* Background_Get(int32_t index) {
  auto it = Table().find(index);
  return it != Table().end() ? &it->second : nullptr;
}
void TilesetStub_Set(int32_t index, const CBackground& tileset) { Table()[index] = tileset; }
void TilesetStub_Reset() { Table().clear(); }
