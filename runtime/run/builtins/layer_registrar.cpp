// The "Orvo.." layer family of the builtin registration: layers, their elements
// of every kind, tilemaps and tiles.
#include "runtime/builtins/builtin_families.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/builtins/tilemap_builtins.h"

namespace {

// The sprite and text element rows in their fixed order, which puts the
// position and scale rows (kept apart for the UI-layer elements) among them.
BuiltinGroup Sprite(const char* first, const char* last) {
  return BuiltinGroup_Range(kLayerSpriteBuiltins, kLayerSpriteBuiltinCount, first, last);
}
BuiltinGroup Text(const char* first, const char* last) {
  return BuiltinGroup_Range(kLayerTextBuiltins, kLayerTextBuiltinCount, first, last);
}
BuiltinGroup Place(const char* first, const char* last) {
  return BuiltinGroup_Range(kLayerPlaceBuiltins, kLayerPlaceBuiltinCount, first, last);
}

}  // namespace

void Layer_RegisterBuiltins() {
  const BuiltinGroup groups[] = {
      {kLayerBuiltins, kLayerBuiltinCount},
      {kLayerTargetRoomBuiltins, kLayerTargetRoomBuiltinCount},
      {kLayerElementBuiltins, kLayerElementBuiltinCount},
      {kLayerBackgroundBuiltins, kLayerBackgroundBuiltinCount},
      Sprite("layer_sprite_get_id", "layer_sprite_index"),
      Place("layer_sprite_x", "layer_sprite_y"),
      Sprite("layer_sprite_get_sprite", "layer_sprite_get_alpha"),
      Place("layer_sprite_get_x", "layer_sprite_get_y"),
      Sprite("layer_sprite_get_blend", "layer_sprite_get_blend"),
      {kLayerActivationBuiltins, kLayerActivationBuiltinCount},
      {kTilemapBuiltins, kTilemapBuiltinCount},
      {kLayerTileBuiltins, kLayerTileBuiltinCount},
      {kLayerSequenceBuiltins, kLayerSequenceBuiltinCount},
      {kLayerParticleBuiltins, kLayerParticleBuiltinCount},
      Text("layer_text_get_id", "layer_text_destroy"),
      Place("layer_text_x", "layer_text_y"),
      Text("layer_text_angle", "layer_text_angle"),
      Place("layer_text_xscale", "layer_text_yscale"),
      Text("layer_text_blend", "layer_text_wrapmode"),
      Place("layer_text_get_x", "layer_text_get_yscale"),
      Text("layer_text_get_angle", "layer_text_get_wrapmode"),
  };
  Builtin_RegisterFamily("Layer", groups);
}
