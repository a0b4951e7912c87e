/*
 * Turns an element id into a tilemap whose cells can be indexed, and a cell into the tile it shows
 * and that tile's rectangle in the image. Cells may still lie packed in the game data, so
 * Tilemap_EnsureCells has to succeed before they are read as an array. A cell word then goes
 * through the masks and the animation table to a tile number, from which Tileset_TileSource works
 * out the pixels.
 */
#include "runtime/run/tilemap_access.h"

#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/world/background.h"

CLayerTilemapElement* Tilemap_Find(CRoom* room, int32_t elementId) {
  if (room == nullptr) return nullptr;
  CLayerElementBase* element = room->GetElementFromID(elementId);
  // The kind is checked before the downcast, which checks nothing itself.
  if (element == nullptr || element->kind != LAYER_ELEMENT_TILEMAP) return nullptr;
  return static_cast<CLayerTilemapElement*>(element);
}

bool Tilemap_EnsureCells(CLayerTilemapElement* tilemap) {
  if (tilemap == nullptr || tilemap->cells == nullptr) return false;
  // Cells outside the game data are already unpacked, so repeated calls return here.
  if (!GameData_Contains(tilemap->cells)) return true;
  // Multiplied in 64 bits: 65536 by 65536 would not fit in 32. The limit below also keeps the
  // count within the int32_t passed on.
  const int64_t count = int64_t(tilemap->width) * int64_t(tilemap->height);
  if (count <= 0 || count > kTilemapMaxCells) return false;
  auto* cells = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(count) * 4, __FILE__, __LINE__, true));
  if (cells == nullptr) return false;
  const uint8_t* end = GameData_RememberedBlock() + GameData_RememberedSize();
  Tilemap_UnpackCells(reinterpret_cast<const uint8_t*>(tilemap->cells), cells, int32_t(count), end);
  // The packed pointer is replaced without being freed, as it points into the game data block.
  tilemap->cells = cells;
  return true;
}

uint32_t Tilemap_MaskedCell(const CLayerTilemapElement* tilemap, uint32_t cell) {
  return cell & tilemap->tileMask & g_TilemapGlobalMask;
}

uint32_t Tilemap_ShownTile(const CLayerTilemapElement* tilemap, const TilesetAnimation* tileset, uint32_t cell) {
  const uint32_t index = Tile_GetIndex(Tilemap_MaskedCell(tilemap, cell));
  if (index == 0) return 0;
  // A tile beyond the set draws and collides as nothing.
  const bool beyond = index >= uint32_t(tileset->tileCount > 0 ? tileset->tileCount : 0);
  // Without a frame table the index is itself the tile; a tileCount of 0 or less then sets no
  // limit.
  if (tileset->tileFrames == nullptr || tileset->frameCount < 1) return beyond && tileset->tileCount > 0 ? 0 : index;
  if (beyond) return 0;
  int32_t frame = Real_ToInt32(tilemap->animFrame);
  if (frame < 0 || frame >= tileset->frameCount) frame = 0;
  // Each tile has frameCount entries in a row: tile 5 in frame 2 of 4 reads entry 22.
  return tileset->tileFrames[size_t(index) * size_t(tileset->frameCount) + size_t(frame)];
}

void Tilemap_Origin(const CLayerTilemapElement* tilemap, float* x, float* y) {
  *x = tilemap->x + (tilemap->layer != nullptr ? tilemap->layer->x : 0.0f);
  *y = tilemap->y + (tilemap->layer != nullptr ? tilemap->layer->y : 0.0f);
}

TileSource Tileset_TileSource(const TilesetAnimation* tileset, int32_t imageWidth, uint32_t tile) {
  // Tiles lie in rows of `columns`, each framed by its border on every side, as drawing reads them.
  const int32_t stepX = tileset->tileWidth + 2 * tileset->borderX;
  const int32_t stepY = tileset->tileHeight + 2 * tileset->borderY;
  uint32_t columns = tileset->columns;
  // At least one column, so the divisions below are defined. Width 16 and border 2 give a step of
  // 20, and a 200-pixel image 10 columns; tile 23 is then in column 3, row 2, with left 62 and
  // right 78.
  if (columns == 0) columns = stepX > 0 && imageWidth >= stepX ? uint32_t(imageWidth / stepX) : 1;
  TileSource s;
  s.left = int32_t(tile % columns) * stepX + tileset->borderX;
  s.top = int32_t(tile / columns) * stepY + tileset->borderY;
  s.right = s.left + tileset->tileWidth;
  s.bottom = s.top + tileset->tileHeight;
  return s;
}
