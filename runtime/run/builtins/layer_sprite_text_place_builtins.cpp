// Where sprite and text layer elements sit and how large they are drawn. An
// element that a UI layer made is placed by that layer's layout at every pass, so
// a move or scale goes to its UI element (through the UI hooks) and shows once the
// layout runs; any other element is changed directly.
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/ui_layer_hooks.h"

namespace {

template <typename T>
T* Element(const RValue* args, int32_t kind) {
  return static_cast<T*>(LayerBuiltin_Element(Layer_GetTargetRoom(), QkGetInt32(args, 0), kind));
}

bool OnUILayer(const CLayerElementBase* e) { return e->owner != nullptr && e->layer && e->layer->type != LAYER_TYPE_ROOM; }

// layer_sprite_x / _y and layer_text_x / _y check no count; fewer than two
// arguments change nothing.
template <typename T, int32_t Kind, int Axis>
void F_Move(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (argc < 2) return;
  T* e = Element<T>(args, Kind);
  const float value = QkGetFloat(args, 1);
  if (e == nullptr) return;
  if (OnUILayer(e) && g_UILayerHooks.moveElement && g_UILayerHooks.moveElement(e, Axis, value)) return;
  (Axis == 0 ? e->x : e->y) = value;
}

template <int Axis>
void F_TextScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (argc < 2) return;
  auto* e = Element<CLayerTextElement>(args, LAYER_ELEMENT_TEXT);
  const float value = QkGetFloat(args, 1);
  if (e == nullptr) return;
  if (OnUILayer(e) && g_UILayerHooks.scaleElement && g_UILayerHooks.scaleElement(e, Axis, value)) return;
  (Axis == 0 ? e->xscale : e->yscale) = value;
}

template <int Axis>
void F_SpriteGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, Function_GetName(g_CurrentBuiltin))) return;
  if (auto* e = Element<CLayerSpriteElement>(args, LAYER_ELEMENT_SPRITE)) RValue_SetReal(&result, Axis == 0 ? e->x : e->y);
}

template <int Axis>
void F_TextGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (argc < 1) return;
  if (auto* e = Element<CLayerTextElement>(args, LAYER_ELEMENT_TEXT)) RValue_SetReal(&result, Axis == 0 ? e->x : e->y);
}

template <int Axis>
void F_TextGetScale(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, Function_GetName(g_CurrentBuiltin))) return;
  RValue_SetReal(&result, 1);
  if (auto* e = Element<CLayerTextElement>(args, LAYER_ELEMENT_TEXT))
    RValue_SetReal(&result, Axis == 0 ? e->xscale : e->yscale);
}

using S = CLayerSpriteElement;
using T = CLayerTextElement;

}  // namespace

extern const BuiltinRow kLayerPlaceBuiltins[] = {
    {"layer_sprite_x", F_Move<S, LAYER_ELEMENT_SPRITE, 0>, 2},
    {"layer_sprite_y", F_Move<S, LAYER_ELEMENT_SPRITE, 1>, 2},
    {"layer_sprite_get_x", F_SpriteGet<0>, 1},
    {"layer_sprite_get_y", F_SpriteGet<1>, 1},
    {"layer_text_x", F_Move<T, LAYER_ELEMENT_TEXT, 0>, 2},
    {"layer_text_y", F_Move<T, LAYER_ELEMENT_TEXT, 1>, 2},
    {"layer_text_xscale", F_TextScale<0>, 2},
    {"layer_text_yscale", F_TextScale<1>, 2},
    {"layer_text_get_x", F_TextGet<0>, 1},
    {"layer_text_get_y", F_TextGet<1>, 1},
    {"layer_text_get_xscale", F_TextGetScale<0>, 1},
    {"layer_text_get_yscale", F_TextGetScale<1>, 1},
};
extern const size_t kLayerPlaceBuiltinCount = sizeof(kLayerPlaceBuiltins) / sizeof(kLayerPlaceBuiltins[0]);
