// Drawing of background, instance, tile-batch, sprite and legacy-tile layer
// elements, as the layer draw pass calls it. Instances without a Draw event
// draw their sprite; a background without a sprite fills the target with its
// colour; tiles are culled against the view area where they stand in the room.
#pragma once

class CInstance;
struct CLayer;
struct CLayerBackgroundElement;
struct CLayerInstanceElement;
struct CLayerTileBatchElement;
struct CLayerSpriteElement;
struct CLayerTileElement;

// area: left, top, right, bottom of the current view.
void Layer_DrawBackground(const float area[4], const CLayer* layer, CLayerBackgroundElement* element);
// Nothing for an instance a sequence draws (flags 0x800000 and 0x1000000).
void Layer_DrawInstance(CLayerInstanceElement* element);
// An instance drawn as its element would be (sequences draw theirs through it):
// when visible, alive and of an object, its Draw event, else its sprite.
void Layer_DrawInstanceSelf(CInstance* instance);
// The instance whose Draw event the layer is running, or null.
CInstance* Layer_GetDrawingInstance();
void Layer_DrawTileBatch(const float area[4], const CLayer* layer, CLayerTileBatchElement* element);
void Layer_DrawSprite(const CLayer* layer, CLayerSpriteElement* element);
void Layer_DrawTile(const float area[4], const CLayer* layer, CLayerTileElement* element);
