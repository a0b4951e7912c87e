// Drawing tilemaps: the visible cells as batched quads while the tile set's image
// sits uncropped on its page, tile by tile through the page-entry drawing
// otherwise; mirror, flip and rotate per cell; culled to the view.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerTilemapElement;
class CBackground;
struct TilesetAnimation;
class Texture;

// Where a tile set's tiles lie on their texture (texture coordinates 0..1).
struct TileTextureParams {
  Texture* texture = nullptr;
  float uOffset = 0, vOffset = 0;
  float tileU = 1, tileV = 1;
  float uStride = 1, vStride = 1;
  float xRatio = 1, yRatio = 1;  // page pixels per image pixel
  bool batchable = false;
};

TileTextureParams Tileset_GetTextureParams(const TilesetAnimation* tileset);
// area: left, top, right, bottom of the current view. With a layer the element's
// position is offset by the layer's; without one x, y and depth are used.
void Tilemap_Draw(const float area[4], const CLayer* layer, const CLayerTilemapElement* element, float x, float y,
                  float depth);
// One cell value at (x, y) in the current draw colour and alpha.
void Tilemap_DrawTileValue(const float area[4], const CBackground* tileset, uint32_t cell, int32_t frame, float x,
                           float y, float depth);
