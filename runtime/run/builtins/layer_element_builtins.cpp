// Layer enumeration, element operations and depth: the room's layers and a
// layer's elements, names and kinds, moving an element to another layer,
// changing a layer's depth, and the process-wide forced draw depth.
#include "runtime/run/builtins/layer_builtins.h"

#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/tilemap.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/instance.h"
#include "runtime/run/tilemap_access.h"

namespace {

// Looked up afresh on each call, so a builtin acts on whichever room is the target at that moment.
// The result can be null, and callers that read from the room test it first.
CRoom* Target() { return Layer_GetTargetRoom(); }

// Turns the result into a new array. The old value is released before its fields are overwritten,
// and callers come here only once their checks have passed, so a failed call keeps its -1 rather
// than an empty array.
void NewArray(RValue& result) {
  RValue_Free(&result);
  result.arr = ArrayRef_Create();
  result.flags = 0;
  result.kind = VALUE_ARRAY;
}

// Gives layer references in the order of the room's list. A room with no layer to report yields an
// empty array, while -1 means a wrong count or no room.
void F_LayerGetAll(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 0, "layer_get_all() - doesn't take any arguments")) return;
  CRoom* room = Target();
  if (room == nullptr) return;
  NewArray(result);
  int index = 0;
  RValue ref;
  for (const CLayer* l = room->layerHead; l != nullptr; l = l->next) {
    // Skipped without advancing index, so the array has no holes: layers A, B (dynamic) and C give
    // A at 0 and C at 1.
    if (l->dynamic) continue;
    RValue_SetRef(&ref, world_ref::kLayer, l->id);
    ArrayRef_SetElement(&result, &ref, nullptr, index++);
  }
}

// Unlike layer_get_all, which hands out references, this fills the array with element ids as plain
// numbers.
void F_LayerGetAllElements(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "layer_get_all_elements() - takes one argument")) return;
  CRoom* room = Target();
  if (room == nullptr) return;  // no room: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_get_all_elements() - can't find specified layer\n");
    return;
  }
  NewArray(result);
  int index = 0;
  RValue id;
  // index counts the ids written, not the nodes visited, so skipped elements do not use up the
  // elementCount bound. With three elements and one skipped, index stops at 2 and the null link
  // ends the walk.
  for (CLayerElementBase* e = layer->elementHead; e != nullptr && index < layer->elementCount; e = e->next) {
    const int32_t kind = LayerElement_Kind(e->kind);
    // Listing a layer is therefore not purely a read: each tilemap reached has its cells ensured
    // before its id is handed out.
    if (kind == LAYER_ELEMENT_TILEMAP) Tilemap_EnsureCells(static_cast<CLayerTilemapElement*>(e));
    if (kind == LAYER_ELEMENT_INSTANCE) {
      const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
      // Instances with either flag set are left out of the list, but an element whose instance
      // pointer is null is still listed.
      if (instance != nullptr && (instance->i_flags & (INSTANCE_FLAG_MARKED | INSTANCE_FLAG_DESTROYED_KEPT)) != 0) continue;
    }
    RValue_SetReal(&id, e->id);
    ArrayRef_SetElement(&result, &id, nullptr, index++);
  }
}

void F_LayerGetName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "layer_get_name() - takes a layer name or ID")) return;
  CRoom* room = Target();
  if (room == nullptr) return;
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_get_name() - can't find specified layer\n");
    return;
  }
  // A layer without a name gives an empty string, which a script can tell apart from the -1 of a
  // layer that was not found.
  RValue_SetString(&result, layer->name != nullptr ? layer->name : "");
}

// The result stays -1 even when the depth was changed, so it says nothing about success.
void F_LayerDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 2, "layer_depth() - wrong number of parameters")) return;
  CRoom* room = Target();
  if (room == nullptr) return;
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_depth() - can't find specified layer\n");
    return;
  }
  const int32_t depth = QkGetInt32(args, 1);
  if (layer->type != LAYER_TYPE_ROOM) {
    Code_Error("Can't set depth on a UI layer");
    return;
  }
  // An unchanged depth ends the call before the instance walk too, so instances that were given a
  // different depth of their own keep it in that case.
  if (layer->depth == depth) return;
  room->SetLayerDepth(layer, depth, false);
  // The instances on it are drawn at its depth from now on.
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) continue;
    if (CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance) {
      // Stored before the instance is reported, so it already carries the new depth when
      // Run_AddDepthChanged receives it.
      instance->i_depth = float(depth);
      Run_AddDepthChanged(instance);
    }
  }
}

// The element an id names, with the builtin's warnings for a missing room or element.
CLayerElementBase* FoundElement(const char* name, const RValue* args, CRoom** roomOut) {
  CRoom* room = Target();
  if (room == nullptr) {
    Code_Warning("%s() - room is invalid\n", name);
    return nullptr;
  }
  CLayerElementBase* element = room->GetElementFromID(QkGetInt32(args, 0));
  if (element == nullptr) Code_Warning("%s() - can't find specified element\n", name);
  // The room is handed back even when the element is missing, but not when there is no room, so
  // callers test the returned element before they use the room.
  if (roomOut != nullptr) *roomOut = room;
  return element;
}

void F_LayerGetElementLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "layer_get_element_layer() - takes a single parameter")) return;
  CLayerElementBase* element = FoundElement("layer_get_element_layer", args, nullptr);
  if (element == nullptr) return;
  if (element->layer == nullptr) {
    Code_Warning("layer_get_element_layer() - element is not on a valid layer\n");
    return;
  }
  RValue_SetReal(&result, element->layer->id);
}

void F_LayerGetElementType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "layer_get_element_type() - takes a single parameter")) return;
  if (CLayerElementBase* element = FoundElement("layer_get_element_type", args, nullptr)) {
    // Passes on the stored kind as it is, without the LayerElement_Kind step used where kinds are
    // compared above.
    RValue_SetReal(&result, element->kind);
  }
}

// The element and the target layer are looked up in the same room, the one FoundElement hands
// back. The result is -1 after a move as well as after a failure.
void F_LayerElementMove(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 2, "layer_element_move() - takes two parameters")) return;
  CRoom* room = nullptr;
  CLayerElementBase* element = FoundElement("layer_element_move", args, &room);
  if (element == nullptr) return;
  CLayer* target = LayerBuiltin_Layer(room, args, 1);
  if (target == nullptr) {
    Code_Warning("layer_element_move() - can't find target layer\n");
    return;
  }
  room->MoveElementToLayer(element, target);
}

// Sets the flag and the depth together, and the depth is stored even when the flag is being turned
// off. It is read as an integer and then widened to float. The result is not written here.
void F_LayerForceDrawDepth(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (Builtin_CountError(argc != 2, "layer_force_draw_depth() - takes two parameters")) return;
  Layer_SetDrawDepthForced(QkGetBool(args, 0));
  Layer_SetForcedDrawDepth(float(QkGetInt32(args, 1)));
}

void F_LayerIsDrawDepthForced(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, Layer_IsDrawDepthForced() ? 1 : 0);
}

void F_LayerGetForcedDepth(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetReal(&result, Layer_GetForcedDrawDepth());
}

// Quieter than its neighbours: with no argument or no matching layer it leaves -1 and issues no
// message of its own, and extra arguments are ignored.
void F_LayerGetType(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (argc < 1) return;
  if (CLayer* layer = LayerBuiltin_Layer(Target(), args, 0)) RValue_SetReal(&result, layer->type);
}

}  // namespace

// Each row holds the script name, the function and its argument count, which agrees with the count
// the function itself tests, where it tests one. A const array is local to its file by default;
// the extern declaration in layer_builtins.h is what lets the registrar link to it.
const BuiltinRow kLayerElementBuiltins[] = {
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
    {"layer_get_type", F_LayerGetType, 1},
};
const size_t kLayerElementBuiltinCount = sizeof(kLayerElementBuiltins) / sizeof(kLayerElementBuiltins[0]);
