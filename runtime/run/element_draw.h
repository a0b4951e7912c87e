// Drawing of background, instance, tile-batch, sprite and legacy-tile layer
// elements, as the layer draw pass calls it. Instances without a Draw event
// draw their sprite; a background without a sprite fills the target with its
// colour. Tile batches draw nothing yet.
#pragma once

struct CLayer;
struct CLayerBackgroundElement;
struct CLayerInstanceElement;
struct CLayerTileBatchElement;
struct CLayerSpriteElement;
struct CLayerTileElement;

// area: left, top, right, bottom of the current view.
void Layer_DrawBackground(const float area[4], const CLayer* layer, CLayerBackgroundElement* element);
void Layer_DrawInstance(CLayerInstanceElement* element);
void Layer_DrawTileBatch(const float area[4], const CLayer* layer, CLayerTileBatchElement* element);
void Layer_DrawSprite(const CLayer* layer, CLayerSpriteElement* element);
void Layer_DrawTile(const float area[4], const CLayer* layer, CLayerTileElement* element);
