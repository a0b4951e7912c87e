// Layer lookup, the target room and layer properties: find, create and destroy
// layers, show, move and scroll them, give them scripts and a shader, put
// instances on them and (de)activate their instances.
#include "runtime/run/builtins/layer_builtins.h"

#include <cstdio>
#include <cstring>

#include "runtime/builtins/builtin_support.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/value/instance_lists.h"
#include "runtime/run/layer.h"
#include "runtime/run/layer_draw.h"
#include "runtime/run/room.h"
#include "runtime/run/ui_layer_hooks.h"
#include "runtime/script/array_access.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"

namespace {

// Looks the room up afresh on each call, because a script can change the target between two
// builtins. It may be null.
CRoom* Target() { return Layer_GetTargetRoom(); }

void F_LayerGetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  LayerBuiltin_SetLayerRef(result, -1);
  if (Builtin_CountError(argc != 1, "layer_get_id() - takes a single argument")) return;
  CRoom* room = Target();
  if (room == nullptr) return;
  // The name argument must be text here; unlike most layer builtins, this one does not accept a
  // layer reference.
  if (CLayer* layer = room->GetLayerFromName(QkGetString(args, 0))) LayerBuiltin_SetLayerRef(result, layer->id);
}

void F_LayerGetIdAtDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "layer_get_id_at_depth() - takes a single argument")) return;
  const int32_t depth = QkGetInt32(args, 0);
  // The default -1 is released before the fields are overwritten by hand with a new array. From
  // here on the result is an array on every path.
  RValue_Free(&result);
  result.arr = ArrayRef_Create();
  result.flags = 0;
  result.kind = VALUE_ARRAY;
  int index = 0;
  RValue ref;
  if (CRoom* room = Target()) {
    for (CLayer* l = room->layerHead; l != nullptr; l = l->next) {
      // Layers flagged dynamic are left out, so scripts see only the others at this depth, in list
      // order.
      if (l->depth != depth || l->dynamic) continue;
      RValue_SetRef(&ref, world_ref::kLayer, l->id);
      ArrayRef_SetElement(&result, &ref, nullptr, index++);
    }
  }
  // The array is never empty: with no match, or no room, it holds one layer reference of -1, so
  // element 0 can always be read.
  if (index == 0) {
    RValue_SetRef(&ref, world_ref::kLayer, -1);
    ArrayRef_SetElement(&result, &ref, nullptr, 0);
  }
}

// The common form of a layer getter or setter: the count check, then the layer.
CLayer* CountedLayer(int argc, int count, const char* name, RValue* args) {
  if (Builtin_WrongCount(argc, count, name)) return nullptr;
  // Null covers a wrong count, no room and no such layer alike. Callers then return their default,
  // and a missing layer gives no warning.
  return LayerBuiltin_Layer(Target(), args, 0);
}

void F_LayerGetDepth(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "layer_get_depth")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_get_depth() - layer not found in current room\n");
    return;
  }
  RValue_SetReal(&result, layer->depth);
}

void F_LayerCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc < 1, "layer_create() - must have at least 1 argument")) return;
  CRoom* room = Target();
  if (room == nullptr) return;
  const int32_t depth = QkGetInt32(args, 0);
  // The name is optional; without one the layer gets a generated name below.
  const char* name = argc >= 2 ? QkGetString(args, 1) : nullptr;
  CLayer* layer = g_LayerPool.Alloc();
  layer->id = Layer_NextRuntimeLayerId();
  layer->depth = depth;
  layer->dynamic = 0;
  layer->type = LAYER_TYPE_ROOM;
  if (name != nullptr) {
    layer->SetName(name);
    // The type is settled by the name after insertion. The longer text has to be tested first,
    // because "gui_gui_layer" also contains "gui_layer" and would otherwise be taken for a view
    // layer.
    room->InsertLayer(layer);
    // Layers made for UI layers are told by their names.
    if (std::strstr(name, "gui_gui_layer") != nullptr) layer->type = LAYER_TYPE_GUI;
    else if (std::strstr(name, "gui_layer") != nullptr) layer->type = LAYER_TYPE_VIEW;
  } else {
    room->InsertLayer(layer);
    // Sixteen bytes are exactly enough: six for "_layer", one underscore, up to eight hex digits
    // and the terminator. Id 255 gives "_layer_ff".
    char generated[16];
    std::snprintf(generated, sizeof generated, "%s_%x", "_layer", uint32_t(layer->id));
    layer->SetName(generated);
  }
  LayerBuiltin_SetLayerRef(result, layer->id);
}

void F_LayerDestroy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 1, "layer_destroy")) return;
  CRoom* room = Target();
  if (room == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_destroy() - layer not found in current room\n");
    return;
  }
  room->DeleteLayer(layer->id);
}

void F_LayerDestroyInstances(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_CountError(argc != 1, "layer_destroy_instances() - takes one argument")) return;
  CRoom* room = Target();
  if (room == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_destroy_instances() - can't find specified layer\n");
    return;
  }
  // The id is saved now because the layer may be gone once a Destroy event has run, and its memory
  // must not be read then.
  const int32_t layerId = layer->id;
  CLayerElementBase* e = layer->elementHead;
  while (e != nullptr) {
    // The element is looked up again by id, and skipped below unless the room still files it under
    // this same layer.
    CLayerElementBase* found =
        LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE ? room->GetElementFromID(e->id) : nullptr;
    if (found == nullptr || found->layer != layer) {
      e = e->next;
      continue;
    }
    // Removal frees the element: the walk goes on from the one before it. The
    // Destroy event may remove or move that one, or the layer itself, so both
    // are found again by id rather than trusted.
    const int32_t beforeId = e->prev != nullptr ? e->prev->id : -1;
    room->RemoveElementFromLayer(layer, found, true, true);
    // If the id no longer leads to this layer, an event deleted it, and the walk ends without
    // touching the old pointer.
    if (room->GetLayerFromID(layerId) != layer) return;
    CLayerElementBase* before = beforeId != -1 ? room->GetElementFromID(beforeId) : nullptr;
    // With elements A, B, C and B just removed, the walk resumes at A's next, which is C. If A has
    // gone too, or there was none before B, it starts again at the head; elements already removed
    // are no longer in the list.
    e = before != nullptr && before->layer == layer ? before->next : layer->elementHead;
  }
}

void F_LayerAddInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "layer_add_instance")) return;
  CRoom* room = Target();
  if (room == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(room, args, 0);
  if (layer == nullptr) {
    Code_Error("layer_add_instance() - could not find specified layer in current room");
    return;
  }
  const int32_t id = QkGetInt32(args, 1);
  // The running room has real instances to move; any other room gets only an element that carries
  // the id.
  if (room == g_RunRoom) {
    // A negative id, such as self or "noone", is not looked up and ends in the error below.
    CInstance* instance = id >= 0 ? CInstance_Find(id) : nullptr;
    if (instance == nullptr) {
      Code_Error("layer_add_instance() - could not find specified instance");
      return;
    }
    if ((instance->i_flags & INSTANCE_FLAG_ON_LAYER) != 0) {
      if (CLayer* current = room->GetLayerFromID(instance->i_layerid)) {
        // Taking it off the layer it goes back to must not delete that layer.
        const uint8_t dynamic = layer->dynamic;
        // The flag is cleared only when source and target are the same layer, and the saved value
        // is put back after the removal either way.
        if (current == layer) layer->dynamic = 0;
        room->RemoveInstanceFromLayerChecked(current, instance);
        layer->dynamic = dynamic;
      } else {
        // The instance claims a layer that the room no longer has. There is no list to unlink it
        // from, so its layer id and the related flags are reset before it is added afresh.
        instance->i_layerid = -1;
        instance->i_flags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_GUI_SPACE);
      }
    }
    room->AddInstanceToLayer(layer, instance);
    return;
  }
  // A room that is not running holds the instance by id until it starts.
  if (auto* existing = static_cast<CLayerElementBase*>(room->instanceElementMap.Find(id))) {
    // The stored layer pointer is compared with what the room finds under that id, so the element
    // is removed only from a layer that belongs to this room.
    if (existing->layer != nullptr && room->GetLayerFromID(existing->layer->id) == existing->layer) {
      room->RemoveInstanceIdFromLayer(existing->layer, id);
    }
  }
  // Only the id is filled in, not the instance pointer; walks that read the pointer have to allow
  // for null.
  CLayerInstanceElement* element = Layer_NewInstanceElement();
  element->instanceId = id;
  element->id = Layer_NextElementId();
  room->LinkElementToLayer(layer, element, false);
}

void F_LayerHasInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  World_SetBool(result, false);
  if (Builtin_WrongCount(argc, 2, "layer_has_instance")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_has_instance() - could not find specified layer in current room\n");
    return;
  }
  const int32_t value = QkGetInt32(args, 1);
  // Values from 100000 up are instance ids, smaller ones object indices. So 100003 asks about that
  // one instance, while 7 asks whether the layer holds an instance of object 7 or a descendant.
  if (value >= 100000) {
    CInstance* instance = CInstance_Find(value);
    if (instance == nullptr) {
      Code_Warning("layer_has_instance() - could not find specified instance\n");
      return;
    }
    // Both tests are needed: the layer id means something only while the flag says the instance is
    // on a layer.
    World_SetBool(result, (instance->i_flags & INSTANCE_FLAG_ON_LAYER) != 0 && instance->i_layerid == layer->id);
    return;
  }
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) continue;
    // Elements without an instance pointer are passed over, so a room holding its instances by id
    // alone answers false to an object question.
    const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance != nullptr && Object_IsOrDescendsFrom(instance->i_objindex, value)) {
      World_SetBool(result, true);
      return;
    }
  }
}

void F_LayerSetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "layer_set_visible")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_set_visible() - could not find specified layer in current room\n");
    return;
  }
  // Reduced to 0 or 1 so the comparison with the stored byte is exact.
  const uint8_t visible = QkGetBool(args, 1) ? 1 : 0;
  // No change means no work: the hook and the activation below do not run again for a layer
  // already in that state.
  if (layer->visible == visible) return;
  layer->visible = visible;
  // An ordinary room layer only switches its flag; its instances stay active while hidden.
  if (layer->type == LAYER_TYPE_ROOM) return;
  // The hook runs before the instances are activated, and only on showing, not on hiding.
  if (visible && g_UILayerHooks.shown) g_UILayerHooks.shown(layer);
  // The instances of a UI layer live and die with its visibility.
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    if (visible) instance->Activate();
    else instance->Deactivate();
  }
}

void F_LayerGetVisible(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (Builtin_WrongCount(argc, 1, "layer_get_visible")) return;
  if (Target() == nullptr) return;  // no room yet: the default, without a word
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer == nullptr) {
    Code_Warning("layer_get_visible() - could not find specified layer in current room\n");
    return;
  }
  RValue_SetReal(&result, layer->visible ? 1 : 0);
}

void F_LayerExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  if (Builtin_WrongCount(argc, 1, "layer_exists")) return;
  // A missing layer is a normal answer here, so there is no warning, and no target room simply
  // gives 0.
  RValue_SetReal(&result, LayerBuiltin_Layer(Target(), args, 0) != nullptr ? 1 : 0);
}

// Offsets and speeds of a layer. A UI layer's x and y are its layout offsets,
// which the next layout pass applies to every object on it.
float* Slot(CLayer* layer, float CLayer::*field) {
  // Works out which field was asked for by comparing member pointers. Speeds give -1 and so go
  // straight to the layer's own field.
  const int axis = field == &CLayer::x ? 0 : field == &CLayer::y ? 1 : -1;
  // The hook may be unset or may return null; in both cases the layer's own x or y is used
  // instead.
  if (axis >= 0 && layer->type != LAYER_TYPE_ROOM && g_UILayerHooks.offset)
    if (float* offset = g_UILayerHooks.offset(layer, axis)) return offset;
  return &(layer->*field);
}
// Writes through the pointer Slot returns, so a UI layer's position lands in its layout offset.
// The result is -1 whether or not a layer was found, and the value is read only when one was.
template <float CLayer::*Field>
void SetField(RValue& result, int argc, RValue* args, const char* name) {
  RValue_SetReal(&result, -1);
  if (CLayer* layer = CountedLayer(argc, 2, name, args)) *Slot(layer, Field) = QkGetFloat(args, 1);
}
// Reads through the same Slot as the setter, so a script gets back what it last wrote even on a UI
// layer. A missing layer reads as 0, which cannot be told from a real 0.
template <float CLayer::*Field>
void GetField(RValue& result, int argc, RValue* args, const char* name) {
  RValue_SetReal(&result, 0);
  if (CLayer* layer = CountedLayer(argc, 1, name, args)) RValue_SetReal(&result, *Slot(layer, Field));
}

void F_LayerX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { SetField<&CLayer::x>(r, argc, args, "layer_x"); }
void F_LayerY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) { SetField<&CLayer::y>(r, argc, args, "layer_y"); }
void F_LayerGetX(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  GetField<&CLayer::x>(r, argc, args, "layer_get_x");
}
void F_LayerGetY(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  GetField<&CLayer::y>(r, argc, args, "layer_get_y");
}
// Speeds share the setter above but bypass the layout hook, so they are stored on the layer
// whatever its type.
void F_LayerHSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  SetField<&CLayer::hspeed>(r, argc, args, "layer_hspeed");
}
void F_LayerVSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  SetField<&CLayer::vspeed>(r, argc, args, "layer_vspeed");
}
void F_LayerGetHSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  GetField<&CLayer::hspeed>(r, argc, args, "layer_get_hspeed");
}
void F_LayerGetVSpeed(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  GetField<&CLayer::vspeed>(r, argc, args, "layer_get_vspeed");
}

void F_LayerGetFlexpanelNode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetUndefined(&result);
  if (Builtin_WrongCount(argc, 1, "layer_get_flexpanel_node")) return;
  const char* name = QkGetString(args, 0);
  // A null name or an unset hook gives -1, and the result then stays undefined.
  const int32_t id = name && g_UILayerHooks.rootNodeId ? g_UILayerHooks.rootNodeId(name) : -1;
  if (id >= 0) Result_SetRef(result, 0x08000007, id);  // a flexpanel node reference
}

void F_LayerScriptBegin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "layer_script_begin")) return;
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  // The script host is prepared only when the setter returns true. The whole value is handed over,
  // not an integer, so the setter can see its kind.
  if (layer != nullptr && layer->SetScriptBegin(args[1])) Layer_PrepareScriptHostFor(layer->scriptBegin);
}

void F_LayerScriptEnd(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Builtin_WrongCount(argc, 2, "layer_script_end")) return;
  CLayer* layer = LayerBuiltin_Layer(Target(), args, 0);
  if (layer != nullptr && layer->SetScriptEnd(args[1])) Layer_PrepareScriptHostFor(layer->scriptEnd);
}

void GetScript(RValue& result, int argc, RValue* args, const char* name, RValue CLayer::*field) {
  // The default is a script reference of -1, so a script that tests the result gets the same kind
  // of value with or without a layer.
  RValue_SetRef(&result, world_ref::kScript, -1);
  CLayer* layer = CountedLayer(argc, 1, name, args);
  if (layer == nullptr) return;
  // The default must be released first, because the copy writes into the result as if it were a
  // fresh value.
  RValue_Free(&result);
  RValue_CopyNew(&result, &(layer->*field));
}
void F_LayerGetScriptBegin(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  GetScript(r, argc, args, "layer_get_script_begin", &CLayer::scriptBegin);
}
void F_LayerGetScriptEnd(RValue& r, CInstance*, CInstance*, int argc, RValue* args) {
  GetScript(r, argc, args, "layer_get_script_end", &CLayer::scriptEnd);
}

void F_LayerShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  // The shader index is stored as given, with no check here that such a shader exists.
  if (CLayer* layer = CountedLayer(argc, 2, "layer_shader", args)) layer->shader = QkGetInt32(args, 1);
}

void F_LayerGetShader(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetRef(&result, world_ref::kShader, -1);
  if (CLayer* layer = CountedLayer(argc, 1, "layer_get_shader", args)) RValue_SetRef(&result, world_ref::kShader, layer->shader);
}

// Activation walks stop at the first instance already in the wanted state.
void F_InstanceActivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  CLayer* layer = CountedLayer(argc, 1, "instance_activate_layer", args);
  if (layer == nullptr) return;
  // Runs from tail to head, the reverse of deactivation. With A, B, C on the layer and only B
  // active, C is activated, the walk stops at B, and A stays deactivated.
  for (CLayerElementBase* e = layer->elementTail; e != nullptr; e = e->prev) {
    if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    if ((instance->i_flags & INSTANCE_FLAG_DEACTIVATED) == 0) break;
    instance->SetDeactivated(false);
    // The change set is asked first so an instance toggled several times is entered once.
    if (!ActivationChangeSet_Contains(instance)) ActivationChangeSet_Add(instance);
  }
}

void F_InstanceDeactivateLayer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, 0);
  CLayer* layer = CountedLayer(argc, 1, "instance_deactivate_layer", args);
  if (layer == nullptr) return;
  // Runs from head to tail. With A, B, C on the layer and only B deactivated, A is deactivated,
  // the walk stops at B, and C stays active.
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) continue;
    CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
    if (instance == nullptr) continue;
    // Reached only for elements that hold an instance; other elements and empty ones are skipped
    // above and do not stop the walk.
    if ((instance->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) break;
    instance->SetDeactivated(true);
    if (!ActivationChangeSet_Contains(instance)) ActivationChangeSet_Add(instance);
  }
}

void F_LayerSetTargetRoom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  // The room index is stored unchecked and stays in force for later layer calls until it is set
  // again or reset. Without an argument the target is kept.
  if (argc >= 1) g_LayerTargetRoom = QkGetInt32(args, 0);
}
void F_LayerGetTargetRoom(RValue& result, CInstance*, CInstance*, int, RValue*) {
  // Returns the stored index itself, so -1 means that no room has been chosen.
  RValue_SetReal(&result, g_LayerTargetRoom);
}
void F_LayerResetTargetRoom(RValue&, CInstance*, CInstance*, int, RValue*) { g_LayerTargetRoom = -1; }

}  // namespace

// Each row gives the script name, the function and its argument count. The functions still check
// argc themselves, with their own names in the error text.
const BuiltinRow kLayerBuiltins[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_x", F_LayerX, 2},
    {"layer_y", F_LayerY, 2},
    {"layer_get_x", F_LayerGetX, 1},
    {"layer_get_y", F_LayerGetY, 1},
    {"layer_hspeed", F_LayerHSpeed, 2},
    {"layer_vspeed", F_LayerVSpeed, 2},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1},
    {"layer_get_flexpanel_node", F_LayerGetFlexpanelNode, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_shader", F_LayerGetShader, 1},
};
const size_t kLayerBuiltinCount = sizeof(kLayerBuiltins) / sizeof(kLayerBuiltins[0]);

// The target-room builtins have a table of their own, so they can be registered apart from the
// layer table; all three share g_LayerTargetRoom.
const BuiltinRow kLayerTargetRoomBuiltins[] = {
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
};
const size_t kLayerTargetRoomBuiltinCount = sizeof(kLayerTargetRoomBuiltins) / sizeof(kLayerTargetRoomBuiltins[0]);

// These two carry instance names but walk a layer's elements, which is why they sit with the layer
// code, in a separate table.
const BuiltinRow kLayerActivationBuiltins[] = {
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
};
const size_t kLayerActivationBuiltinCount = sizeof(kLayerActivationBuiltins) / sizeof(kLayerActivationBuiltins[0]);
