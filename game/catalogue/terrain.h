// Generated placeholder terrain for the map rooms (floors, slopes both ways, one-way
// platforms, walls and a ceiling, all descending from the terrain parent) and the
// layout of every room's placed instances.
#pragma once

#include <string>
#include <vector>

#include "game/catalogue/catalogue.h"

namespace orvgame {

enum class PieceKind { Block, SlopeUp, SlopeDown, Platform };

struct TerrainPiece {
  PieceKind kind;
  int x, y, width, height;  // the area it covers in the room
};

struct Terrain {
  int width = 0, height = 0;
  int floor_y = 0;  // top of the main floor
  std::vector<TerrainPiece> pieces;
  // The object whose 32 x 32 tiles make the blocks, each drawing itself, in a
  // room whose creation code cuts no level image (empty: the level image draws
  // the ground). Such a room's ground is blocks only.
  std::string tile_object;
};

// Sizes of the terrain sprites (the instances scale them to their piece).
constexpr int kBlockSprite = 32;
constexpr int kSlopeSpriteW = 64, kSlopeSpriteH = 32;
constexpr int kPlatformSpriteW = 32, kPlatformSpriteH = 8;

Terrain MakeTerrain(const Catalogue& catalogue, const RoomEntry& room);
// A ground tile of the rooms built of self-drawn tiles: a block of stone with a
// light top and left edge and a dark bottom and right one, so the tiles read
// as ground and the terrain's edge shows against any backdrop.
orvbuild::Image GroundTile(int width, int height);
// Picture of the terrain's rectangle from (left, top), width x height pixels.
orvbuild::Image DrawTerrain(const Terrain& terrain, int left, int top, int width, int height);
// Places the instances of instances.tsv, the map furniture and the terrain.
void PlaceRoomInstances(const Catalogue& catalogue, const RoomEntry& room, const Terrain* terrain, orvbuild::Room& out);

}  // namespace orvgame
