// Collision tests against the tiles of a tilemap element of the target room: a
// point, a rectangle, the ellipse inscribed in a rectangle, a segment, and the
// calling instance moved to a place. Only the cells under the query's bounding
// rectangle are visited. A tile collides by its cell unless the tilemap's
// collision image (its collision-mask sprite, else the tile set's sprite) is
// precise, when frame 0's mask decides pixel by pixel. A tilemap without a tile
// set raises an error and collides with nothing; one without a collision image
// never collides. On a hit with a list, the tilemap's reference is appended.
#pragma once

#include <cstdint>

class CInstance;
class CollisionList;
class CSprite;

// One tile of a tilemap as the precise tests see it: the cell's rectangle in
// the room (right and bottom exclusive) and its four corners (top-left,
// top-right, bottom-right, bottom-left) in the pixels of the tile set's mask
// image, ordered so that mirror, flip and rotate are already applied.
struct TileQuad {
  float left = 0, top = 0, right = 0, bottom = 0;
  float u[4] = {}, v[4] = {};
};

// The tests that decide whether one tile is hit. A missing mask is solid.
// Whether a pixel centre of the overlap of the instance's box and the cell is
// set in both the instance's mask (its sprite placed at x, y with its scales
// and angle) and the tile's mask.
bool Tilemap_TestInstanceAgainstTile(const CSprite* sprite, float imageIndex, const float box[4],
                                     const TileQuad& cell, const uint8_t* tileMask, float x, float y, float xscale,
                                     float yscale, float angle, const CSprite* tileSprite);
// Whether the segment (x1 <= x2), sampled at unit steps along its longer axis,
// touches the cell's rectangle.
bool Tilemap_TestLineAgainstCell(const TileQuad& cell, float x1, float y1, float x2, float y2);
// Whether a sample of the segment (x1 <= x2) inside the cell lies on a set
// pixel of the tile's mask.
bool Tilemap_TestLineAgainstTileMask(const CSprite* tileSprite, const uint8_t* tileMask, const TileQuad& cell,
                                     float x1, float y1, float x2, float y2);

bool Tilemap_PointPlace(int32_t elementId, CollisionList* list, float x, float y);
bool Tilemap_CollisionRect(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2);
bool Tilemap_CollisionEllipse(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                              float y2);
bool Tilemap_CollisionLine(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2);
// The caller moved to (x, y) against the tiles its box covers; it is put back.
bool Tilemap_InstancePlace(CInstance* self, int32_t elementId, CollisionList* list, bool precise, float x, float y);
