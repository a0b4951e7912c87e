// Tilemap elements and tile data: find, create and destroy tilemaps, read and
// write cells by cell or by pixel, resize and clear maps, the tile masks, and
// building and taking apart tile data, drawing maps and single tiles, and the
// collision-mask sprite.
#include "runtime/run/builtins/tilemap_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/world/builtins/tileset_builtins.h"
#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/run/tilemap_draw.h"
#include "runtime/script/arguments.h"
#include "runtime/sprite/builtins/sprite_args.h"
#include "runtime/sprite/sprite.h"
#include "runtime/world/background.h"
#include "runtime/value/instance.h"
#include "runtime/run/tilemap_access.h"

namespace {

// Serves script calls on tilemaps, tile data and drawing. The usual path writes a default into
// result, checks the argument count, finds the element in the target room and then acts on it, so
// an early return leaves the default as the answer. Code that reads or writes cells calls
// Tilemap_EnsureCells first, then checks or clamps the position and indexes the array row by row.
// The pixel builtins share CellAtPixel, which turns a room position into a cell. The tile data
// builtins need no map: they change bits of the number they are given. The table at the end ties
// script names to these functions.
constexpr uint32_t kMirrorBit = 0x10000000u, kFlipBit = 0x20000000u, kRotateBit = 0x40000000u;
constexpr const char* kBuiltinFile = "tilemap_builtins";

CRoom* Target() { return Layer_GetTargetRoom(); }
// Takes the element id from argument 0, so callers check the argument count before they call this.
// They test the result for null and keep their default answer when nothing was found.
CLayerTilemapElement* Map(const RValue* args) { return Tilemap_Find(Target(), QkGetInt32(args, 0)); }
// The collision-mask builtins read the map as a 64-bit number; its low 32 bits
// name the element.
CLayerTilemapElement* MapOf64(const RValue* args) {
  // The cast to uint32_t drops the upper half: 0x0000000500000007 names element 7.
  return Tilemap_Find(Target(), int32_t(uint32_t(uint64_t(QkGetInt64(args, 0)))));
}

void SetTilemapRef(RValue& result, int32_t id) { RValue_SetRef(&result, world_ref::kTilemap, id); }
// For cells, masks and indices, which read back without a sign: 0x80000001 gives 2147483649 here,
// while SetSigned gives -2147483647 for the same bits.
void SetUnsigned(RValue& result, uint32_t value) { RValue_SetReal(&result, double(value)); }
// A made tile datum reads back as the int32 it was read as: bit 31 gives a
// negative number.
void SetSigned(RValue& result, uint32_t value) { RValue_SetReal(&result, double(int32_t(value))); }

// A script asks for the size: one the game data could not hold either is refused
// with the builtin's own name, before anything is made.
bool SizeRefused(const char* name, int32_t width, int32_t height) {
  // The product is taken in 64 bits because 100000 by 100000 is 10000000000, which an int32 can't
  // hold. A map of exactly kTilemapMaxCells cells is still accepted.
  if (int64_t(width) * int64_t(height) <= kTilemapMaxCells) return false;
  Code_Error("%s() - %d by %d cells are more than a tilemap may hold (%lld)", name, width, height,
             static_cast<long long>(kTilemapMaxCells));
  return true;
}

// Cleared cells; null for a size of no cells.
uint32_t* NewCells(int32_t width, int32_t height) {
  // Both callers have already raised negative sizes to 0 or 1. That matters here: -2 by -3 would
  // multiply to a positive count of 6 and pass the test below.
  const int64_t count = int64_t(width) * int64_t(height);
  if (count <= 0 || count > kTilemapMaxCells) return nullptr;
  // Four bytes for each cell, as a cell is one uint32_t. The caller owns the array and gives it up
  // through FreeCells.
  return static_cast<uint32_t*>(MemoryManager::Alloc(size_t(count) * 4, kBuiltinFile, __LINE__, true));
}

void FreeCells(uint32_t* cells) {
  // A map's cells may still lie inside the loaded game data, which the memory manager did not hand
  // out as a block of its own. Such an array is left alone and only the others are freed.
  if (cells != nullptr && !GameData_Contains(cells)) MemoryManager::Free(cells);
}

// The tile index a datum names once both masks apply is one the tile set has.
bool IndexInSet(const CLayerTilemapElement* map, uint32_t datum) {
  const TilesetAnimation* tileset = Background_Get(map->tileset);
  // With a tile set of 100 tiles, indices 0 to 99 pass. A negative tileCount counts as 0 and
  // refuses every index, while a map whose tile set can't be found accepts any datum. The masks
  // serve this test alone: callers store the datum unmasked.
  return tileset == nullptr || Tile_GetIndex(Tilemap_MaskedCell(map, datum)) < uint32_t(std::max(tileset->tileCount, 0));
}

void F_LayerTilemapGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // The default goes in before the first check, so each return below answers with a tilemap
  // reference of -1.
  SetTilemapRef(result, -1);
  if (Builtin_WrongCount(argc, 1, "layer_tilemap_get_id")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_tilemap_get_id() - specified tilemap not found\n");
    return;
  }
  // The cast relies on the kind passed in: the lookup is asked for tilemap elements, so what comes
  // back can be treated as one.
  auto* map = static_cast<CLayerTilemapElement*>(LayerBuiltin_NamedOrLast(layer, LAYER_ELEMENT_TILEMAP));
  if (map == nullptr) return;
  // The outcome is not tested: a map that has no cells still has an id to give back.
  Tilemap_EnsureCells(map);
  SetTilemapRef(result, map->id);
}

void F_LayerTilemapExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (Builtin_WrongCount(argc, 2, "layer_tilemap_exists")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_tilemap_exists() - specified tilemap not found\n");
    return;
  }
  const int32_t id = QkGetInt32(args, 1);
  // Only this layer's list is walked, so a tilemap that sits on another layer answers 0. The walk
  // ends at the first matching id, and an element of another kind with that id also answers 0.
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (e->id != id) continue;
    RValue_SetReal(&result, e->kind == LAYER_ELEMENT_TILEMAP ? 1 : 0);
    return;
  }
}

void F_LayerTilemapCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetTilemapRef(result, -1);
  if (Builtin_WrongCount(argc, 6, "layer_tilemap_create")) return;
  CRoom* room = Target();
  if (room == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Error("layer_tilemap_create() - could not find specified layer in current room\n");
    return;
  }
  // The arguments first: one that raises must not cost the pool a record.
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2);
  // Kept as a plain number without a lookup. Builtins that need the tile set fetch it by this
  // number when they are called, so a number that names none shows up there and not here.
  const int32_t tileset = QkGetInt32(args, 3);
  // A map of no cells (or a negative size) keeps no cells: its cell builtins say so.
  const int32_t width = std::max(QkGetInt32(args, 4), 0);
  // A request for -4 by 10 becomes 0 by 10, whose product of 0 passes the size test below and
  // makes NewCells return null.
  const int32_t height = std::max(QkGetInt32(args, 5), 0);
  if (SizeRefused("layer_tilemap_create", width, height)) return;
  // Taken only once the layer, the arguments and the size have all passed, as no path below gives
  // the record back.
  CLayerTilemapElement* map = Layer_NewTilemapElement();
  map->x = x;
  map->y = y;
  map->tileset = tileset;
  map->width = width;
  map->height = height;
  map->cells = NewCells(map->width, map->height);
  map->id = Layer_NextElementId();
  // Comes after the fields, the cells and the id are filled in, so the element is complete when
  // the layer's list starts to show it.
  room->LinkElementToLayer(layer, map, false);
  // The target room need not be the running one. An element added to another room is linked but
  // not started here.
  if (room == g_RunRoom) room->StartElement(layer, map);
  SetTilemapRef(result, map->id);
}

void F_LayerTilemapDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "layer_tilemap_destroy")) return;
  // The result stays -1 whether or not an element was destroyed, so a script can't tell the two
  // apart from the answer.
  LayerBuiltin_DestroyElement(Target(), QkGetInt32(args, 0));
}

void F_TilemapTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "tilemap_tileset")) return;
  // Only the number changes. The cells stay as they are, so an index that was within the old tile
  // set may lie outside the new one. The answer is -1 on success too.
  if (CLayerTilemapElement* map = Map(args)) map->tileset = QkGetInt32(args, 1);
}

// The member pointer picks x or y at compile time, so one body serves both setters. The result is
// -1 even when the position was stored.
template <float CLayerTilemapElement::*Field>
void SetPosition(RValue& result, int argc, RValue* args, const char* name) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, name)) return;
  if (CLayerTilemapElement* map = Map(args)) map->*Field = QkGetFloat(args, 1);
}
// Gives the map's own offset without its layer's, though CellAtPixel adds the two. A map placed at
// -1 gives the same answer as a map that was not found.
template <float CLayerTilemapElement::*Field>
void GetPosition(RValue& result, int argc, RValue* args, const char* name) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, name)) return;
  if (CLayerTilemapElement* map = Map(args)) RValue_SetReal(&result, map->*Field);
}
void F_TilemapX(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  SetPosition<&CLayerTilemapElement::x>(r, argc, a, "tilemap_x");
}
void F_TilemapY(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  SetPosition<&CLayerTilemapElement::y>(r, argc, a, "tilemap_y");
}
void F_TilemapGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetPosition<&CLayerTilemapElement::x>(r, argc, a, "tilemap_get_x");
}
void F_TilemapGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetPosition<&CLayerTilemapElement::y>(r, argc, a, "tilemap_get_y");
}

// A tilemap's own collision shapes: a sprite the size of its tile set's sprite.
void F_LayerTilemapSetColmask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetReal(&result, -1);
  CLayerTilemapElement* map = MapOf64(args);
  // A map that is on no layer, or whose cells can't be had, keeps its present mask and answers -1.
  if (map == nullptr || map->layer == nullptr || !Tilemap_EnsureCells(map)) return;
  const int32_t sprite = SpriteArg(args, 1, false);  // a deleted sprite is an invalid reference too
  const CSprite* mask = Sprite_Get(sprite);
  const CBackground* tileset = Background_Get(map->tileset);
  // The expected size is that of the sprite behind the tile set, not of a single tile, so the mask
  // sprite has to cover the whole tile sheet.
  const CSprite* tiles = tileset != nullptr ? Sprite_Get(tileset->spriteIndex) : nullptr;
  if (mask == nullptr || tiles == nullptr) return;
  if (mask->width != tiles->width || mask->height != tiles->height) {
    Code_Error("layer_tilemap_set_colmask size mismatch, expecting %d by %d and received %d by %d\n", tiles->width,
               tiles->height, mask->width, mask->height);
  }
  map->collisionMask = sprite;
  // Reports success, which sets it apart from the -1 that the early returns leave.
  RValue_SetReal(&result, 0);
}

void F_LayerTilemapGetColmask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetRef(&result, kRefTagSprite, -1);
  CLayerTilemapElement* map = MapOf64(args);
  if (map == nullptr || map->layer == nullptr || !Tilemap_EnsureCells(map)) return;
  // A collisionMask of -1 means the map has no mask of its own. The tile set's sprite then stands
  // in, and if the tile set is gone too, the reference stays -1.
  if (map->collisionMask != -1) {
    RValue_SetRef(&result, kRefTagSprite, map->collisionMask);
  } else if (const CBackground* tileset = Background_Get(map->tileset)) {
    RValue_SetRef(&result, kRefTagSprite, tileset->spriteIndex);
  }
}

void F_TilemapGetTileset(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetRef(&result, world_ref::kTileset, -1);
  if (Builtin_WrongCount(argc, 1, "tilemap_get_tileset")) return;
  // Hands back the stored number without looking the tile set up, so the reference may name one
  // that no longer exists.
  if (CLayerTilemapElement* map = Map(args)) RValue_SetRef(&result, world_ref::kTileset, map->tileset);
}

// Shared by the width and height getters, with the flag choosing the field. A map that isn't found
// leaves -1 without a message, but a map whose tile set isn't found raises an error under the
// caller's name.
void TileSize(RValue& result, int argc, RValue* args, const char* name, bool width) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, name)) return;
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) return;
  const TilesetAnimation* tileset = Background_Get(map->tileset);
  if (tileset == nullptr) {
    Code_Error("%s() - could not find tileset for this map", name);
    return;
  }
  RValue_SetReal(&result, width ? tileset->tileWidth : tileset->tileHeight);
}
void F_TilemapGetTileWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  TileSize(r, argc, a, "tilemap_get_tile_width", true);
}
void F_TilemapGetTileHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  TileSize(r, argc, a, "tilemap_get_tile_height", false);
}

// Works as GetPosition does, but for the int32 sizes. These count cells; multiply by the tile
// width or height to get pixels.
template <int32_t CLayerTilemapElement::*Field>
void GetSize(RValue& result, int argc, RValue* args, const char* name) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, name)) return;
  if (CLayerTilemapElement* map = Map(args)) RValue_SetReal(&result, map->*Field);
}
void F_TilemapGetWidth(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetSize<&CLayerTilemapElement::width>(r, argc, a, "tilemap_get_width");
}
void F_TilemapGetHeight(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetSize<&CLayerTilemapElement::height>(r, argc, a, "tilemap_get_height");
}

// Keeps the cells that lie in both the old and the new size; new cells are empty.
void Resize(CLayerTilemapElement* map, int32_t width, int32_t height, const char* name) {
  // Compared before the clamping below, so asking for width 0 on a map that is already 0 wide
  // changes nothing. Otherwise both sizes are raised to at least 1: setting width 5 on a 0 by 0
  // map gives 5 by 1.
  if (width == map->width && height == map->height) return;
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (SizeRefused(name, width, height)) return;
  // Has to run before the copy, which reads map->cells. When it yields no cells the copy is
  // skipped and the new map is entirely empty.
  Tilemap_EnsureCells(map);
  uint32_t* cells = NewCells(width, height);
  // Until this point the map has kept its old array and size, so a refused or failed request
  // leaves it usable.
  if (cells == nullptr) return;
  if (map->cells != nullptr) {
    const int32_t rows = std::min(height, map->height), columns = std::min(width, map->width);
    for (int32_t y = 0; y < rows; ++y) {
      // The two arrays have different row lengths, so rows are copied one at a time. Going from 4
      // by 3 to 6 by 2 copies 2 rows of 4 cells, and row 1 moves from old cell 4 to new cell 6.
      std::memcpy(cells + size_t(y) * size_t(width), map->cells + size_t(y) * size_t(map->width), size_t(columns) * 4);
    }
  }
  // Freed only after the copy has read from it. The pointer and both sizes are then replaced
  // together, since every cell lookup relies on width matching the array's row length.
  FreeCells(map->cells);
  map->cells = cells;
  map->width = width;
  map->height = height;
}
void F_TilemapSetWidth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "tilemap_set_width")) return;
  // Passes the map's present height along so that only the width changes. The answer is -1 whether
  // or not the map was resized.
  if (CLayerTilemapElement* map = Map(args)) Resize(map, QkGetInt32(args, 1), map->height, "tilemap_set_width");
}
void F_TilemapSetHeight(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "tilemap_set_height")) return;
  if (CLayerTilemapElement* map = Map(args)) Resize(map, map->width, QkGetInt32(args, 1), "tilemap_set_height");
}

void F_TilemapSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  World_SetBool(result, false);
  if (Builtin_CountError(argc != 4, "tilemap_set() - wrong number of arguments\n")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) {
    Code_Warning("tilemap_set() - couldn't find specified tilemap\n");
    return;
  }
  if (!Tilemap_EnsureCells(map)) {
    Code_Warning("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    return;
  }
  const uint32_t datum = uint32_t(QkGetInt32(args, 1));
  const int32_t x = QkGetInt32(args, 2), y = QkGetInt32(args, 3);
  // A position outside the map is not worth a warning: the script just gets false. This test is
  // also what keeps the index below within the array.
  if (x < 0 || y < 0 || x >= map->width || y >= map->height) return;
  // Tested before the write, so a refused datum leaves the cell as it was.
  if (!IndexInSet(map, datum)) {
    Code_Warning("tilemap_set() - tile index outside tile set size\n");
    return;
  }
  // Cells are stored row by row: on a map 10 wide, cell (3, 2) is 2 * 10 + 3 = 23. The sum is done
  // in size_t so that a large map can't overflow an int32.
  map->cells[size_t(y) * size_t(map->width) + size_t(x)] = datum;
  World_SetBool(result, true);
}

void F_TilemapGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 3, "tilemap_get")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) {
    Code_Warning("tilemap_get() - couldn't find specified tilemap\n");
    return;
  }
  if (!Tilemap_EnsureCells(map)) {
    Code_Error("tilemap_get() - tilemap element corrupted");
    return;
  }
  const int32_t x = QkGetInt32(args, 1), y = QkGetInt32(args, 2);
  if (x < 0 || y < 0 || x >= map->width || y >= map->height) return;
  // Read without a sign, so a cell with all bits set gives 4294967295 and can't be mistaken for
  // the -1 that means failure.
  SetUnsigned(result, map->cells[size_t(y) * size_t(map->width) + size_t(x)]);
}

// The cell under a room position; false (and the builtin's default) outside the
// map or when the map cannot be read, with the builtin's own messages (whose
// errors end in a line feed for tilemap_set_at_pixel alone).
struct PixelCell {
  // Borrowed from the room, not owned. Resizing or destroying the map makes a kept PixelCell
  // stale.
  CLayerTilemapElement* map;
  // Straight from the division by the tile size and not yet clamped. Use ClampedCell to reach the
  // cell itself.
  int32_t cx, cy;
};
// The position is read from arguments xArg and yArg, so that a getter's error
// names the argument the script gave.
bool CellAtPixel(const char* name, const RValue* args, int xArg, int yArg, PixelCell* out) {
  const char* end = std::strcmp(name, "tilemap_set_at_pixel") == 0 ? "\n" : "";
  if (Target() == nullptr) return false;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  // The layer is needed as well as the map, because its offsets enter the position below.
  if (map == nullptr || map->layer == nullptr) {
    Code_Warning("%s() - couldn't find specified tilemap\n", name);
    return false;
  }
  if (!Tilemap_EnsureCells(map)) {
    Code_Error("%s() - tilemap element corrupted%s", name, end);
    return false;
  }
  const TilesetAnimation* tileset = Background_Get(map->tileset);
  if (tileset == nullptr) {
    Code_Error("%s() - could not find tileset for this map%s", name, end);
    return false;
  }
  // Moves the room position into the map's own space. With x 100, a map at 20 and a layer at 16,
  // lx is 64, which is column 2 for tiles 32 wide.
  const float lx = QkGetFloat(args, xArg) - (map->x + map->layer->x);
  const float ly = QkGetFloat(args, yArg) - (map->y + map->layer->y);
  // Tiles of no size (or a negative one) hold no point. The sizes multiply in
  // 64 bits: two int32 sizes can overflow int32.
  if (lx < 0 || ly < 0 || lx >= float(int64_t(tileset->tileWidth) * map->width) ||
      ly >= float(int64_t(tileset->tileHeight) * map->height)) {
    return false;
  }
  // Filled in only on the way to true. Callers declare their PixelCell without initial values, so
  // they must not read it after false.
  out->map = map;
  // A NaN position passes the test above: it lands on cell 0.
  out->cx = Real_ToInt32(std::floor(lx * (1.0f / float(tileset->tileWidth))));
  // Rounds down within the tile: ly 95 with tiles 32 high is about 2.97, which is row 2.
  out->cy = Real_ToInt32(std::floor(ly * (1.0f / float(tileset->tileHeight))));
  return true;
}
// Returns a reference so that the setter can assign through it and the getter can read it. The
// indexes come from float arithmetic and are pulled back into the map before the access. The map
// needs at least one column and one row, as std::clamp requires its upper bound not to lie below
// its lower one.
uint32_t& ClampedCell(const PixelCell& at) {
  const int32_t cx = std::clamp(at.cx, 0, at.map->width - 1), cy = std::clamp(at.cy, 0, at.map->height - 1);
  return at.map->cells[size_t(cy) * size_t(at.map->width) + size_t(cx)];
}

void F_TilemapSetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  World_SetBool(result, false);
  if (Builtin_WrongCount(argc, 4, "tilemap_set_at_pixel")) return;
  // The datum is the second argument: the position follows it.
  PixelCell at;
  if (!CellAtPixel("tilemap_set_at_pixel", args, 2, 3, &at)) return;
  const uint32_t datum = uint32_t(QkGetInt32(args, 1));
  // Needs the map that CellAtPixel found, since the tile set and the mask belong to it. A refused
  // datum leaves the cell alone and the answer false.
  if (!IndexInSet(at.map, datum)) {
    Code_Warning("tilemap_set_at_pixel() - tile index outside tile set count\n");
    return;
  }
  ClampedCell(at) = datum;
  World_SetBool(result, true);
}

void F_TilemapGetAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 3, "tilemap_get_at_pixel")) return;
  PixelCell at;
  if (CellAtPixel("tilemap_get_at_pixel", args, 1, 2, &at)) SetUnsigned(result, ClampedCell(at));
}

void F_TilemapGetCellXAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 3, "tilemap_get_cell_x_at_pixel")) return;
  PixelCell at;
  // Both coordinates have to lie within the map even though one is returned: a y below the last
  // row gives -1 here too.
  if (CellAtPixel("tilemap_get_cell_x_at_pixel", args, 1, 2, &at)) RValue_SetReal(&result, at.cx);
}

void F_TilemapGetCellYAtPixel(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 3, "tilemap_get_cell_y_at_pixel")) return;
  PixelCell at;
  if (CellAtPixel("tilemap_get_cell_y_at_pixel", args, 1, 2, &at)) RValue_SetReal(&result, at.cy);
}

void F_TilemapClear(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "tilemap_clear")) return;
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr || map->layer == nullptr) return;
  if (!Tilemap_EnsureCells(map)) {
    Code_Error("tilemap_clear() - tilemap element corrupted");
    return;
  }
  // Writes the same datum to each cell without the tile index test that tilemap_set makes. The
  // answer stays -1 after a successful clear.
  std::fill_n(map->cells, size_t(map->width) * size_t(map->height), uint32_t(QkGetInt32(args, 1)));
}

void F_TilemapSetGlobalMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "tilemap_set_global_mask")) return;
  // One mask shared by all tilemaps, not stored in any of them, so a change takes effect for every
  // map at once.
  g_TilemapGlobalMask = QkGetUint32(args, 0);
}
void F_TilemapGetGlobalMask(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Needs no room and no map. A mask with all bits set reads back as 4294967295, not -1.
  SetUnsigned(result, g_TilemapGlobalMask);
}

void F_TilemapSetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "tilemap_set_mask")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) {
    Code_Warning("tilemap_set_mask() - couldn't find specified tilemap\n");
    return;
  }
  // The cells are not rewritten, so setting a wider mask later brings back what a narrower one
  // hid. The mask also affects which data tilemap_set accepts.
  map->tileMask = QkGetUint32(args, 1);
}
void F_TilemapGetMask(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "tilemap_get_mask")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) {
    Code_Warning("tilemap_get_mask() - couldn't find specified tilemap\n");
    return;
  }
  SetUnsigned(result, map->tileMask);
}

void F_TilemapGetFrame(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "tilemap_get_frame")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) {
    Code_Warning("tilemap_get_frame() - couldn't find specified tilemap\n");
    return;
  }
  // Needs no cells, so Tilemap_EnsureCells isn't called and a map of no cells gives an answer too.
  RValue_SetReal(&result, map->animFrame);
}

// ---- Tile data ----

uint32_t Datum(const RValue* args) { return uint32_t(QkGetInt32(args, 0)); }

void F_TileSetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "tile_set_empty")) return;
  // Clears the index bits only: flags such as mirror or flip stay in the result. The script has to
  // store the returned number itself, as no map is changed.
  SetSigned(result, Datum(args) & ~uint32_t(TILE_CELL_INDEX));
}
void F_TileSetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "tile_set_index")) return;
  // The index is not masked: a large one spills into the flag bits.
  SetSigned(result, (Datum(args) & ~uint32_t(TILE_CELL_INDEX)) | uint32_t(QkGetInt32(args, 1)));
}
// Sets or clears one flag and leaves the other bits alone, so repeating a call changes nothing. A
// value above 0.5 means on, so 0.5 itself and negative values mean off. Switching mirror on for
// datum 5 gives 0x10000005, or 268435461, and switching it off again gives 5.
void SetBit(RValue& result, int argc, RValue* args, const char* name, uint32_t bit) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, name)) return;
  const bool on = QkGetFloat(args, 1) > 0.5f;
  SetSigned(result, on ? Datum(args) | bit : Datum(args) & ~bit);
}
void F_TileSetMirror(RValue& r, CInstance*, CInstance*, int argc, RValue* a) { SetBit(r, argc, a, "tile_set_mirror", kMirrorBit); }
void F_TileSetFlip(RValue& r, CInstance*, CInstance*, int argc, RValue* a) { SetBit(r, argc, a, "tile_set_flip", kFlipBit); }
void F_TileSetRotate(RValue& r, CInstance*, CInstance*, int argc, RValue* a) { SetBit(r, argc, a, "tile_set_rotate", kRotateBit); }

// The getters' count messages carry the older "tilemap_" names.
void F_TileGetEmpty(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "tilemap_tile_get_empty() - wrong number of arguments")) return;
  RValue_SetReal(&result, Tile_IsEmpty(Datum(args)) ? 1 : 0);
}
void F_TileGetIndex(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "tilemap_tile_get_index() - wrong number of arguments")) return;
  SetUnsigned(result, Tile_GetIndex(Datum(args)));
}
// Takes the whole message rather than a builtin name, because the name in the text differs from
// the one the script calls.
void GetBit(RValue& result, int argc, RValue* args, const char* message, uint32_t bit) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, message)) return;
  // Gives 1 or 0 and not the bit's own value: datum 0x30000005 answers 1 for mirror and for flip,
  // and 0 for rotate.
  RValue_SetReal(&result, (Datum(args) & bit) != 0 ? 1 : 0);
}
void F_TileGetFlip(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetBit(r, argc, a, "tilemap_tile_get_flip() - wrong number of arguments", kFlipBit);
}
void F_TileGetMirror(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetBit(r, argc, a, "tilemap_tile_get_mirror() - wrong number of arguments", kMirrorBit);
}
void F_TileGetRotate(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
  GetBit(r, argc, a, "tilemap_tile_get_rotate() - wrong number of arguments", kRotateBit);
}

// ---- drawing ----

// The view the drawing builtins cull against.
void CullArea(float area[4]) { GR_D3D_GetCullArea(&area[0], &area[1], &area[2], &area[3]); }

void F_DrawTilemap(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 3, "draw_tilemap")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayerTilemapElement* map = Map(args);
  if (map == nullptr) {
    Code_Warning("draw_tilemap() - couldn't find specified tilemap\n");
    return;
  }
  // Drawing reads the cells, so they have to be there first. Unlike tilemap_set, which only warns,
  // a map without cells raises an error here.
  if (!Tilemap_EnsureCells(map)) {
    Code_Error("draw_tilemap() - tilemap element corrupted");
    return;
  }
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2);
  // A forced layer depth wins and is used as it is. Only the current draw depth goes through the
  // clamp.
  const float depth = Layer_IsDrawDepthForced() ? Layer_GetForcedDrawDepth() : GR_ClampDepth(GR_Draw_GetDepth());
  float area[4];
  CullArea(area);
  // At (x, y): the map's own position and its layer's offsets are not used.
  Tilemap_Draw(area, nullptr, map, x, y, depth);
}

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 5, "draw_tile")) return;
  // The tile set comes straight from the arguments, so this works without a map or a target room.
  const CBackground* tileset = Background_Get(QkGetInt32(args, 0));
  const uint32_t datum = uint32_t(QkGetInt32(args, 1));
  const int32_t frame = QkGetInt32(args, 2);
  const float x = QkGetFloat(args, 3), y = QkGetFloat(args, 4);
  if (tileset == nullptr) {
    Code_Warning("draw_tile() - couldn't find specified tilemap\n");
    return;
  }
  // Stands after the null test because it reads tileCount. No masks apply, as there is no map to
  // take one from: the raw index must be below the count, so a set of 10 tiles accepts 0 to 9.
  if (Tile_GetIndex(datum) >= uint32_t(std::max(tileset->tileCount, 0))) {
    Code_Warning("draw_tile() - tile index outside tile set count\n");
    return;
  }
  float depth = Layer_GetForcedDrawDepth();
  // Without a forced depth, the calling instance's own draw depth is preferred, and the current
  // draw depth is used only when there is no instance. draw_tilemap doesn't look at the instance.
  if (!Layer_IsDrawDepthForced()) depth = GR_ClampDepth(self != nullptr ? Object_GetDrawDepth(self) : GR_Draw_GetDepth());
  float area[4];
  CullArea(area);
  Tilemap_DrawTileValue(area, tileset, datum, frame, x, y, depth);
}

}  // namespace

// The tilemap functions above have internal linkage, so they are reached through this table. A
// const array at namespace scope is internal as well unless an earlier declaration makes it
// extern, so the table and its count depend on such a declaration to be seen elsewhere.
const BuiltinRow kTilemapBuiltins[] = {
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"layer_tilemap_set_colmask", F_LayerTilemapSetColmask, 2},
    {"layer_tilemap_get_colmask", F_LayerTilemapGetColmask, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_uvs", F_TilesetGetUvs, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"tileset_get_info", F_TilesetGetInfo, 1},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 1},
    {"tilemap_set_height", F_TilemapSetHeight, 1},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"draw_tilemap", F_DrawTilemap, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},
};
// Worked out from the array itself, so a new row is counted without a change here. It has to stay
// where the full array is visible, since sizeof needs its length.
const size_t kTilemapBuiltinCount = sizeof(kTilemapBuiltins) / sizeof(kTilemapBuiltins[0]);
