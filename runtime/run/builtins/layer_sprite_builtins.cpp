// Sprite layer elements: one animated sprite placed on a layer with scale,
// rotation, tint and opacity and no instance behind it. Elements are addressed
// by plain numeric ids; the setters and getters act only on sprite elements.
#include <type_traits>

#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/script_table.h"
#include "runtime/sprite/sprite.h"

namespace {

// The cast itself checks nothing and relies on the lookup being asked for the sprite kind. Callers
// take null to mean there is nothing to act on.
CLayerSpriteElement* Element(const RValue* args) {
  return static_cast<CLayerSpriteElement*>(
      LayerBuiltin_Element(Layer_GetTargetRoom(), QkGetInt32(args, 0), LAYER_ELEMENT_SPRITE));
}

// Writes the default result before checking the count, so a caller that returns on false leaves a
// valid value behind. The name for the message comes from the builtin being run, which lets one
// template body serve many rows and still report the right one.
bool Start(RValue& result, double initial, int argc, int expected) {
  RValue_SetReal(&result, initial);
  return !Builtin_WrongCount(argc, expected, Function_GetName(g_CurrentBuiltin));
}

void F_GetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, -1, argc, 2)) return;
  const CLayer* layer = LayerBuiltin_Layer(Layer_GetTargetRoom(), args, 0);
  const char* name = QkGetString(args, 1);
  if (layer == nullptr || name == nullptr) return;
  // Only the one element returned for the name is considered. If it is of another kind the result
  // stays -1, and no later sprite with the same name is looked for.
  if (const CLayerElementBase* e = LayerBuiltin_FirstNamed(layer, name)) {
    if (e->kind == LAYER_ELEMENT_SPRITE) RValue_SetReal(&result, e->id);
  }
}

// Starts from 0 rather than -1, so a wrong count reads as false in a script.
void F_Exists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (Start(result, 0, argc, 2)) RValue_SetReal(&result, LayerBuiltin_Holds(args, LAYER_ELEMENT_SPRITE) ? 1 : 0);
}

void F_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, -1, argc, 4)) return;
  CRoom* room = Layer_GetTargetRoom();
  if (room == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Error("layer_sprite_create() - could not find specified layer in current room\n");
    return;
  }
  // The arguments first: one that raises must not cost the pool a record.
  const float x = QkGetFloat(args, 1), y = QkGetFloat(args, 2);
  const int32_t sprite = QkGetInt32(args, 3);
  CLayerSpriteElement* element = Layer_NewSpriteElement();
  element->x = x;
  element->y = y;
  element->spriteIndex = sprite;
  // The id and the fields above are set before linking, so the room and StartElement receive a
  // filled-in element.
  element->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, element, false);
  // An element is started only when the target room is the one running; in any other target room
  // it is just linked.
  if (room == g_RunRoom) room->StartElement(layer, element);
  RValue_SetReal(&result, element->id);
}

void F_Destroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, -1, argc, 1)) return;
  // Whatever the element's kind.
  LayerBuiltin_DestroyElement(Layer_GetTargetRoom(), QkGetInt32(args, 0));
}

// One body for the plain setters: Field names the member and Read converts the argument, so
// layer_sprite_angle is F_Set with the angle member and QkGetFloat. The result is -1 whether or
// not anything was set.
template <auto Field, auto Read>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, -1, argc, 2)) return;
  CLayerSpriteElement* e = Element(args);
  // Read before the null test, so a bad argument is treated the same whether or not the element
  // exists.
  const auto value = Read(args, 1);
  // The type of e->*Field is a reference, so the reference is stripped to get the member's own
  // type for the cast.
  if (e != nullptr) e->*Field = static_cast<std::remove_reference_t<decltype(e->*Field)>>(value);
}

// A sprite that takes its frames from its sequence moves the sequence's head to
// the frame's keyframe; any other keeps the index as given until the step wraps it.
void SetImageIndex(CLayerSpriteElement* e, float index) {
  const CSprite* sprite = Sprite_Get(e->spriteIndex);
  float head = 0, wrapped = 0;
  // All four conditions must hold, the last being that the hook reports success; otherwise the
  // index is stored directly and animTime is left alone.
  if (sprite != nullptr && sprite->sequence != nullptr && g_SpriteSequenceHooks.headForImage != nullptr &&
      g_SpriteSequenceHooks.headForImage(sprite->sequence, index, &head, &wrapped)) {
    e->animTime = head;
    e->imageIndex = wrapped;
    return;
  }
  e->imageIndex = index;
}

// Has its own function instead of an F_Set row because setting the frame may change two fields.
// Its default is 0, not -1.
void F_Index(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, 0, argc, 2)) return;
  CLayerSpriteElement* e = Element(args);
  const float value = QkGetFloat(args, 1);
  if (e != nullptr) SetImageIndex(e, value);
}

// Every field is returned as a double. A member that holds -1 cannot be told apart from a missing
// element.
template <auto Field>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!Start(result, -1, argc, 1)) return;
  if (const CLayerSpriteElement* e = Element(args)) RValue_SetReal(&result, double(e->*Field));
}

using S = CLayerSpriteElement;

}  // namespace

// The row order matters: Layer_RegisterBuiltins takes slices by first and last name, from
// layer_sprite_get_id to layer_sprite_index, from layer_sprite_get_sprite to
// layer_sprite_get_alpha, then layer_sprite_get_blend alone. A row added inside a slice is
// registered with it, while one added after the last row falls outside all three.
extern const BuiltinRow kLayerSpriteBuiltins[] = {
    {"layer_sprite_get_id", F_GetId, 2},
    {"layer_sprite_exists", F_Exists, 2},
    {"layer_sprite_create", F_Create, 4},
    {"layer_sprite_destroy", F_Destroy, 1},
    {"layer_sprite_change", F_Set<&S::spriteIndex, QkGetInt32>, 2},
    {"layer_sprite_speed", F_Set<&S::imageSpeed, QkGetFloat>, 2},
    {"layer_sprite_xscale", F_Set<&S::xscale, QkGetFloat>, 2},
    {"layer_sprite_yscale", F_Set<&S::yscale, QkGetFloat>, 2},
    {"layer_sprite_angle", F_Set<&S::angle, QkGetFloat>, 2},
    {"layer_sprite_blend", F_Set<&S::blend, QkGetInt32>, 2},
    {"layer_sprite_alpha", F_Set<&S::alpha, QkGetFloat>, 2},
    {"layer_sprite_index", F_Index, 2},
    {"layer_sprite_get_sprite", F_Get<&S::spriteIndex>, 1},
    {"layer_sprite_get_index", F_Get<&S::imageIndex>, 1},
    {"layer_sprite_get_speed", F_Get<&S::imageSpeed>, 1},
    {"layer_sprite_get_xscale", F_Get<&S::xscale>, 1},
    {"layer_sprite_get_yscale", F_Get<&S::yscale>, 1},
    {"layer_sprite_get_angle", F_Get<&S::angle>, 1},
    {"layer_sprite_get_alpha", F_Get<&S::alpha>, 1},
    {"layer_sprite_get_blend", F_Get<&S::blend>, 1},
};
extern const size_t kLayerSpriteBuiltinCount = sizeof(kLayerSpriteBuiltins) / sizeof(kLayerSpriteBuiltins[0]);
