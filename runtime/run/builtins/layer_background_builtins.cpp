// Background layer elements: one sprite filling a layer, optionally tiled,
// stretched, scaled, tinted, faded and animated. Room drawing and the layer step
// read the fields these builtins write.
#include <type_traits>

#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/script_table.h"

namespace {

constexpr int32_t kSpriteTag = 0x01000001;

// The background record of the element with that id in the target room, or null;
// one queued by layer_background_destroy is still found until the event pass ends.
LayerBackground* Background(const RValue* args) {
  auto* e = static_cast<CLayerBackgroundElement*>(
      LayerBuiltin_ElementOfType(Layer_GetTargetRoom(), QkGetInt32(args, 0), LAYER_ELEMENT_BACKGROUND));
  return e != nullptr ? e->background : nullptr;
}

// Every builtin starts from -1 and checks its count with its own name
// (layer_background_change too, though it shares layer_background_sprite's body).
bool Start(RValue& result, int argc, int expected) {
  RValue_SetReal(&result, -1);
  return !Builtin_WrongCount(argc, expected, Function_GetName(g_CurrentBuiltin));
}

void F_GetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  const CLayer* layer = LayerBuiltin_Layer(Layer_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  if (const CLayerElementBase* e = LayerBuiltin_NamedOrLast(layer, LAYER_ELEMENT_BACKGROUND, true)) {
    RValue_SetReal(&result, e->id);
  }
}

void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  const CLayer* layer = LayerBuiltin_Layer(Layer_GetTargetRoom(), args, 0);
  const int32_t id = QkGetInt32(args, 1);
  if (layer == nullptr) return;
  bool found = false;
  for (const CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (e->id != id) continue;
    found = LayerElement_Kind(e->kind) == LAYER_ELEMENT_BACKGROUND;
    break;
  }
  RValue_SetReal(&result, found ? 1 : 0);
}

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  CRoom* room = Layer_GetTargetRoom();
  if (room == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Error("layer_background_create() - could not find specified layer in current room");
    return;
  }
  // The sprite first: an argument that raises must not lose the block.
  const int32_t sprite = QkGetInt32(args, 1);
  auto* bg = static_cast<LayerBackground*>(MemoryManager::Alloc(sizeof(LayerBackground), __FILE__, __LINE__, false));
  if (bg == nullptr) return;
  *bg = LayerBackground();
  bg->spriteIndex = sprite;
  bg->blend = 0xFFFFFFFFu;
  bg->imageSpeed = 1;
  CLayerBackgroundElement* element = Layer_NewBackgroundElement();
  element->background = bg;
  element->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, element, false);
  if (room == g_RunRoom) room->StartElement(layer, element);
  RValue_SetReal(&result, element->id);
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  // Whatever the element's kind.
  LayerBuiltin_DestroyElement(Layer_GetTargetRoom(), QkGetInt32(args, 0));
}

// Setters: element id, value; silent when the element is not a background.
template <auto Field, auto Read>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  LayerBackground* bg = Background(args);
  const auto value = Read(args, 1);
  if (bg != nullptr) bg->*Field = static_cast<std::remove_reference_t<decltype(bg->*Field)>>(value);
}

int32_t ReadSprite(const RValue* args, int index) {
  // A sprite reference or a number; the index is not checked.
  return QkGetRefChecked(args, index, kSpriteTag, nullptr, true, false);
}

void F_Index(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 2)) return;
  LayerBackground* bg = Background(args);
  const float value = QkGetFloat(args, 1);
  if (bg != nullptr) bg->imageIndex = Math_FModPositive(value, float(Layer_SpriteFrameCount(bg->spriteIndex)));
}

// Getters: the field as a real, -1 when the element is not a background.
template <auto Field>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  if (const LayerBackground* bg = Background(args)) RValue_SetReal(&result, double(bg->*Field));
}

void F_GetSprite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, argc, 1)) return;
  const LayerBackground* bg = Background(args);
  RValue_SetRef(&result, kSpriteTag, bg != nullptr ? bg->spriteIndex : -1);
}

using B = LayerBackground;

}  // namespace

extern const BuiltinRow kLayerBackgroundBuiltins[] = {
    {"layer_background_get_id", F_GetId, 1},
    {"layer_background_exists", F_Exists, 2},
    {"layer_background_create", F_Create, 2},
    {"layer_background_destroy", F_Destroy, 1},
    {"layer_background_visible", F_Set<&B::visible, QkGetBool>, 2},
    {"layer_background_htiled", F_Set<&B::htiled, QkGetBool>, 2},
    {"layer_background_vtiled", F_Set<&B::vtiled, QkGetBool>, 2},
    {"layer_background_stretch", F_Set<&B::stretch, QkGetBool>, 2},
    {"layer_background_xscale", F_Set<&B::xscale, QkGetFloat>, 2},
    {"layer_background_yscale", F_Set<&B::yscale, QkGetFloat>, 2},
    {"layer_background_blend", F_Set<&B::blend, QkGetInt32>, 2},
    {"layer_background_alpha", F_Set<&B::alpha, QkGetFloat>, 2},
    {"layer_background_speed", F_Set<&B::imageSpeed, QkGetFloat>, 2},
    {"layer_background_sprite", F_Set<&B::spriteIndex, ReadSprite>, 2},
    {"layer_background_change", F_Set<&B::spriteIndex, ReadSprite>, 2},
    {"layer_background_index", F_Index, 2},
    {"layer_background_get_visible", F_Get<&B::visible>, 1},
    {"layer_background_get_htiled", F_Get<&B::htiled>, 1},
    {"layer_background_get_vtiled", F_Get<&B::vtiled>, 1},
    {"layer_background_get_stretch", F_Get<&B::stretch>, 1},
    {"layer_background_get_sprite", F_GetSprite, 1},
    {"layer_background_get_xscale", F_Get<&B::xscale>, 1},
    {"layer_background_get_yscale", F_Get<&B::yscale>, 1},
    {"layer_background_get_alpha", F_Get<&B::alpha>, 1},
    {"layer_background_get_index", F_Get<&B::imageIndex>, 1},
    {"layer_background_get_speed", F_Get<&B::imageSpeed>, 1},
    {"layer_background_get_blend", F_Get<&B::blend>, 1},
};
extern const size_t kLayerBackgroundBuiltinCount = sizeof(kLayerBackgroundBuiltins) / sizeof(kLayerBackgroundBuiltins[0]);
