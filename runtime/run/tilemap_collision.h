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

bool Tilemap_PointPlace(int32_t elementId, CollisionList* list, float x, float y);
bool Tilemap_CollisionRect(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2);
bool Tilemap_CollisionEllipse(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                              float y2);
bool Tilemap_CollisionLine(int32_t elementId, CollisionList* list, bool precise, float x1, float y1, float x2,
                           float y2);
// The caller moved to (x, y) against the tiles its box covers; it is put back.
bool Tilemap_InstancePlace(CInstance* self, int32_t elementId, CollisionList* list, bool precise, float x, float y);
