// Legacy tile elements: one rectangular region of a sprite drawn at a position
// with scale, colour and alpha; and layer_instance_get_instance, which reads an
// instance element and is registered with them.
#include <cmath>
#include <string>
#include <type_traits>

#include "runtime/builtins/builtin_support.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/script_table.h"

namespace {

// The tile counterpart of a checked cast: the kind passed to the lookup is what makes the
// static_cast valid. It returns null when the lookup finds nothing, and callers test for that.
CLayerTileElement* Tile(const RValue* args) {
  return static_cast<CLayerTileElement*>(
      LayerBuiltin_Element(Layer_GetTargetRoom(), QkGetInt32(args, 0), LAYER_ELEMENT_TILE));
}

// The setters and getters name themselves in double quotes in their count error.
bool QuotedCount(RValue& result, double initial, int argc, int expected) {
  // The initial result goes in before the count is checked, so it is what remains after an error.
  RValue_SetReal(&result, initial);
  if (argc == expected) return true;
  Code_Error("\"%s\"() - wrong number of arguments", Function_GetName(g_CurrentBuiltin));
  return false;
}

// Does the same job as QuotedCount, storing the result first and returning true to go on, but
// reports through Builtin_WrongCount.
bool PlainCount(RValue& result, double initial, int argc, int expected) {
  RValue_SetReal(&result, initial);
  return !Builtin_WrongCount(argc, expected, Function_GetName(g_CurrentBuiltin));
}

// Takes one or two arguments although its row says 2. With two, a layer and an element are given
// and the element must be a tile; with one, the id alone is looked up.
void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (Builtin_CountError(argc != 1 && argc != 2, "layer_tile_exists() - takes one or two parameters")) return;
  if (argc == 1) {
    // Any element with that id, whatever its kind.
    CRoom* room = Layer_GetTargetRoom();
    const int32_t id = QkGetInt32(args, 0);
    // Without a target room the answer is 0, and the null test must come first because the lookup
    // goes through the room.
    RValue_SetReal(&result, room != nullptr && room->GetElementFromID(id) != nullptr ? 1 : 0);
    return;
  }
  RValue_SetReal(&result, LayerBuiltin_Holds(args, LAYER_ELEMENT_TILE) ? 1 : 0);
}

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!PlainCount(result, -1, argc, 8)) return;
  CRoom* room = Layer_GetTargetRoom();
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    // A missing layer only warns here, and the script gets the -1 stored by PlainCount.
    Code_Warning("layer_tile_create() - could not find specified layer in current room\n");
    return;
  }
  // The arguments first: one that raises must not cost the pool a record.
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2);
  int32_t fields[5];
  // Arguments 3 to 7 land in fields[0] to fields[4], in the order background, left, top, width,
  // height used below.
  for (int i = 0; i < 5; ++i) fields[i] = QkGetInt32(args, 3 + i);
  CLayerTileElement* tile = Layer_NewTileElement();
  tile->x = x;
  tile->y = y;
  tile->backgroundIndex = fields[0];
  tile->left = fields[1];
  tile->top = fields[2];
  tile->width = fields[3];
  tile->height = fields[4];
  // A new tile is made visible explicitly. Scale, blend and alpha are not set in this function, so
  // they start as Layer_NewTileElement leaves them.
  tile->tileVisible = 1;
  tile->id = Layer_NextElementId();
  // Linked after the fields and the id are filled in, so neither the room nor StartElement is
  // handed a half-built tile.
  room->LinkElementToLayer(layer, tile, false);
  if (room == g_RunRoom) room->StartElement(layer, tile);
  RValue_SetReal(&result, tile->id);
}

// The result is -1 whether or not an element was there to destroy.
void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!PlainCount(result, -1, argc, 1)) return;
  LayerBuiltin_DestroyElement(Layer_GetTargetRoom(), QkGetInt32(args, 0));
}

// Writes one member chosen by the table row, and returns -1 in all cases. The value is read before
// the null test, so its conversion happens even for an unknown id.
template <auto Field, auto Read>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!QuotedCount(result, -1, argc, 2)) return;
  CLayerTileElement* tile = Tile(args);
  const auto value = Read(args, 1);
  if (tile != nullptr) tile->*Field = static_cast<std::remove_reference_t<decltype(tile->*Field)>>(value);
}

// Visible for any value but 0 (NaN too).
uint8_t ReadVisible(const RValue* args, int index) { return QkGetFloat(args, index) != 0.0f ? 1 : 0; }

void F_Region(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!PlainCount(result, -1, argc, 5)) return;
  CLayerTileElement* tile = Tile(args);
  // All four numbers are read before the first write, so an argument that raises can't leave the
  // region half changed.
  const int32_t left = QkGetInt32(args, 1), top = QkGetInt32(args, 2);
  const int32_t width = QkGetInt32(args, 3), height = QkGetInt32(args, 4);
  if (tile == nullptr) return;
  tile->left = left;
  tile->top = top;
  tile->width = width;
  tile->height = height;
}

// A wrong count gives -1 and a missing tile gives Default. The rows choose -1 for the sprite and 1
// for the two scales, while the other fields fall back to 0.
template <auto Field, int Default>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!QuotedCount(result, -1, argc, 1)) return;
  RValue_SetReal(&result, Default);
  if (const CLayerTileElement* tile = Tile(args)) RValue_SetReal(&result, double(tile->*Field));
}

void F_GetRegion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!PlainCount(result, -1, argc, 1)) return;
  const CLayerTileElement* tile = Tile(args);
  // A missing tile leaves the number -1, so a script must check for that before indexing the
  // result.
  if (tile == nullptr) return;
  ArrayRef* array = Array_NewValue(&result, 4);
  if (array == nullptr) return;
  // The order is left, top, width, height, the same as arguments 1 to 4 of layer_tile_region, so
  // the array can be fed back item by item.
  const int32_t values[4] = {tile->left, tile->top, tile->width, tile->height};
  for (int i = 0; i < 4; ++i) RValue_SetReal(&array->items[i], values[i]);
}

// Starts from a reference to kInstanceNoone, so a wrong count, an unknown id and an element of
// another kind all yield an instance reference and not a plain number.
void F_InstanceGetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetRef(&result, world_ref::kInstance, kInstanceNoone);
  if (Builtin_WrongCount(argc, 1, "layer_instance_get_instance")) return;
  const auto* e = static_cast<const CLayerInstanceElement*>(
      LayerBuiltin_Element(Layer_GetTargetRoom(), QkGetInt32(args, 0), LAYER_ELEMENT_INSTANCE));
  if (e != nullptr) RValue_SetRef(&result, world_ref::kInstance, e->instanceId);
}

using T = CLayerTileElement;

}  // namespace

// The second template argument of F_Get is the missing-tile fallback. ReadVisible stands in for a
// QkGet reader in the visible row, turning the argument into 0 or 1.
extern const BuiltinRow kLayerTileBuiltins[] = {
    {"layer_tile_exists", F_Exists, 2},
    {"layer_tile_create", F_Create, 8},
    {"layer_tile_destroy", F_Destroy, 1},
    {"layer_tile_change", F_Set<&T::backgroundIndex, QkGetInt32>, 2},
    {"layer_tile_xscale", F_Set<&T::xscale, QkGetFloat>, 2},
    {"layer_tile_yscale", F_Set<&T::yscale, QkGetFloat>, 2},
    {"layer_tile_blend", F_Set<&T::blend, QkGetInt32>, 2},
    {"layer_tile_alpha", F_Set<&T::alpha, QkGetFloat>, 2},
    {"layer_tile_x", F_Set<&T::x, QkGetFloat>, 2},
    {"layer_tile_y", F_Set<&T::y, QkGetFloat>, 2},
    {"layer_tile_region", F_Region, 5},
    {"layer_tile_visible", F_Set<&T::tileVisible, ReadVisible>, 2},
    {"layer_tile_get_sprite", F_Get<&T::backgroundIndex, -1>, 1},
    {"layer_tile_get_xscale", F_Get<&T::xscale, 1>, 1},
    {"layer_tile_get_yscale", F_Get<&T::yscale, 1>, 1},
    {"layer_tile_get_blend", F_Get<&T::blend, 0>, 1},
    {"layer_tile_get_alpha", F_Get<&T::alpha, 0>, 1},
    {"layer_tile_get_x", F_Get<&T::x, 0>, 1},
    {"layer_tile_get_y", F_Get<&T::y, 0>, 1},
    {"layer_tile_get_region", F_GetRegion, 1},
    {"layer_tile_get_visible", F_Get<&T::tileVisible, 0>, 1},
    {"layer_instance_get_instance", F_InstanceGetInstance, 1},
};
// Computed from the array so that it can't drift from the rows.
extern const size_t kLayerTileBuiltinCount = sizeof(kLayerTileBuiltins) / sizeof(kLayerTileBuiltins[0]);
