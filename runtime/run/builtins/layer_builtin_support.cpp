/*
 * Resolves the layer and element arguments of the layer builtins and gives back null when nothing
 * fits, so callers can keep their default result. Room lookups accept a null room, which lets a
 * builtin pass the target room on unchecked. Element searches compare either the whole kind word
 * or its type code alone, and that choice decides whether an element queued for removal still
 * matches.
 */
#include "runtime/run/builtins/layer_builtin_support.h"

#include <strings.h>

#include "runtime/run/layer.h"
#include "runtime/run/room.h"

CLayer* LayerBuiltin_Layer(CRoom* room, const RValue* args, int index) {
  if (room == nullptr) return nullptr;
  if (RValue_Kind(&args[index]) == VALUE_STRING) {
    const char* name = QkGetString(args, index);
    return name != nullptr ? room->GetLayerFromName(name) : nullptr;
  }
  return room->GetLayerFromID(QkGetRefValue(args, index, world_ref::kLayer, false));
}

CLayerElementBase* LayerBuiltin_Element(CRoom* room, int32_t id, int32_t kind) {
  CLayerElementBase* element = room != nullptr ? room->GetElementFromID(id) : nullptr;
  // The whole word is compared, so any extra bit in it makes the element fail the match.
  return element != nullptr && element->kind == kind ? element : nullptr;
}

CLayerElementBase* LayerBuiltin_ElementOfType(CRoom* room, int32_t id, int32_t typeCode) {
  CLayerElementBase* element = room != nullptr ? room->GetElementFromID(id) : nullptr;
  return element != nullptr && LayerElement_Kind(element->kind) == typeCode ? element : nullptr;
}

CLayerElementBase* LayerBuiltin_NamedOrLast(const CLayer* layer, int32_t kind, bool typeCodeOnly) {
  const auto is = [&](const CLayerElementBase* e) {
    return (typeCodeOnly ? LayerElement_Kind(e->kind) : e->kind) == kind;
  };
  if (layer->name != nullptr) {
    for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
      if (e->name == nullptr || strcasecmp(e->name, layer->name) != 0) continue;
      if (is(e)) return e;
      // Only the first element sharing the layer's name is considered. If its type is wrong, the
      // search drops to the tail walk instead of trying a later element of that name.
      break;
    }
  }
  // Walking from the tail makes the last element of the wanted type win.
  for (CLayerElementBase* e = layer->elementTail; e != nullptr; e = e->prev) {
    if (is(e)) return e;
  }
  return nullptr;
}

CLayerElementBase* LayerBuiltin_FirstNamed(const CLayer* layer, const char* name) {
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (e->name != nullptr && strcasecmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

CLayerElementBase* LayerBuiltin_FirstWithId(const CLayer* layer, int32_t id) {
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (e->id == id) return e;
  }
  return nullptr;
}

void LayerBuiltin_IdOfNamed(RValue& result, const RValue* args, int32_t kind) {
  RValue_SetReal(&result, -1);
  const CLayer* layer = LayerBuiltin_Layer(Layer_GetTargetRoom(), args, 0);
  if (layer == nullptr) return;
  const char* name = QkGetString(args, 1);
  if (name == nullptr) return;
  const CLayerElementBase* e = LayerBuiltin_FirstNamed(layer, name);
  // If the first element of that name is of another kind the result stays -1, even when a later
  // one would fit.
  if (e != nullptr && e->kind == kind) RValue_SetReal(&result, e->id);
}

bool LayerBuiltin_Holds(const RValue* args, int32_t kind) {
  const CLayer* layer = LayerBuiltin_Layer(Layer_GetTargetRoom(), args, 0);
  const int32_t id = QkGetInt32(args, 1);
  if (layer == nullptr) return false;
  const CLayerElementBase* e = LayerBuiltin_FirstWithId(layer, id);
  return e != nullptr && e->kind == kind;
}

void LayerBuiltin_DestroyElement(CRoom* room, int32_t id) {
  if (room == nullptr) return;
  // Elements of a room that is not running go at once; in the running room they are only marked,
  // since events may still be using them.
  if (room != g_RunRoom) {
    room->RemoveElementById(id, true, false, true);
    return;
  }
  if (CLayerElementBase* element = room->GetElementFromID(id)) Layer_MarkPendingDestroy(element);
}
