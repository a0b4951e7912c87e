// The "Orvo.." layer family of the builtin registration: the layer builtins that
// are built, then the names of those still to come.
#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/builtins/tilemap_builtins.h"

void Layer_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      {kLayerBuiltins, kLayerBuiltinCount, nullptr},
      {kLayerTargetRoomBuiltins, kLayerTargetRoomBuiltinCount, nullptr},
      {kLayerElementBuiltins, kLayerElementBuiltinCount, nullptr},
      {kLayerBackgroundBuiltins, kLayerBackgroundBuiltinCount, nullptr},
      {kLayerPlaceBuiltins, kLayerPlaceBuiltinCount, nullptr},
      {kLayerActivationBuiltins, kLayerActivationBuiltinCount, nullptr},
      {kTilemapBuiltins, kTilemapBuiltinCount, nullptr},
      {kLayerSequenceBuiltins, kLayerSequenceBuiltinCount, nullptr},
      BuiltinGroup_Stubs(kStubNamesLayer),
  };
  Builtin_RegisterFamily("Layer", groups);
}
