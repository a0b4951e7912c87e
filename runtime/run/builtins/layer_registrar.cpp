// The "Orvo.." layer family of the builtin registration: layers, their elements
// of every kind, tilemaps and tiles.
#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/builtins/tilemap_builtins.h"

void Layer_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      {kLayerBuiltins, kLayerBuiltinCount, nullptr},
      {kLayerTargetRoomBuiltins, kLayerTargetRoomBuiltinCount, nullptr},
      {kLayerElementBuiltins, kLayerElementBuiltinCount, nullptr},
      {kLayerBackgroundBuiltins, kLayerBackgroundBuiltinCount, nullptr},
      {kLayerSpriteBuiltins, kLayerSpriteBuiltinCount, nullptr},
      {kLayerPlaceBuiltins, kLayerPlaceBuiltinCount, nullptr},
      {kLayerActivationBuiltins, kLayerActivationBuiltinCount, nullptr},
      {kTilemapBuiltins, kTilemapBuiltinCount, nullptr},
      {kLayerTileBuiltins, kLayerTileBuiltinCount, nullptr},
      {kLayerSequenceBuiltins, kLayerSequenceBuiltinCount, nullptr},
      {kLayerParticleBuiltins, kLayerParticleBuiltinCount, nullptr},
      {kLayerTextBuiltins, kLayerTextBuiltinCount, nullptr},
  };
  Builtin_RegisterFamily("Layer", groups);
}
