// Layer builtins: lookup, the target room, layer properties, scripts and shader,
// enumeration and element moves, and the layer form of instance activation.
#pragma once

#include <cstddef>

#include "runtime/builtins/builtin_rows.h"

extern const BuiltinRow kLayerBuiltins[];
extern const size_t kLayerBuiltinCount;
extern const BuiltinRow kLayerTargetRoomBuiltins[];
extern const size_t kLayerTargetRoomBuiltinCount;
// Enumeration, element operations, depth and the forced draw depth.
extern const BuiltinRow kLayerElementBuiltins[];
extern const size_t kLayerElementBuiltinCount;
extern const BuiltinRow kLayerBackgroundBuiltins[];
extern const size_t kLayerBackgroundBuiltinCount;
// Sprite elements (create, find, destroy, animation and looks).
extern const BuiltinRow kLayerSpriteBuiltins[];
extern const size_t kLayerSpriteBuiltinCount;
// Position and scale of sprite and text elements (UI-layer ones through their UI element).
extern const BuiltinRow kLayerPlaceBuiltins[];
extern const size_t kLayerPlaceBuiltinCount;
extern const BuiltinRow kLayerActivationBuiltins[];
extern const size_t kLayerActivationBuiltinCount;
// Legacy tile elements, with layer_instance_get_instance.
extern const BuiltinRow kLayerTileBuiltins[];
extern const size_t kLayerTileBuiltinCount;
// Text elements apart from their position and scale.
extern const BuiltinRow kLayerTextBuiltins[];
extern const size_t kLayerTextBuiltinCount;
// Particle-system elements: the rows live with the particles (runtime/particle/builtins).
extern const BuiltinRow kLayerParticleBuiltins[];
extern const size_t kLayerParticleBuiltinCount;
// Sequence elements: the rows live with the sequences (runtime/sequence/builtins).
extern const BuiltinRow kLayerSequenceBuiltins[];
extern const size_t kLayerSequenceBuiltinCount;
