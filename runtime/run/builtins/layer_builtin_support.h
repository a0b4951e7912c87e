// What every layer, element and tilemap builtin shares: the target room, a layer
// named by its argument, layer references, and destroying an element (at once in
// a room that is not running, after the event pass in the running one).
#pragma once

#include <cstdint>

#include "runtime/builtins/world_builtin_support.h"

struct CRoom;
struct CLayer;
struct CLayerElementBase;

// The layer an argument names in the room: a text names it (first match ignoring
// case), anything else is a layer reference or id. Null when none.
CLayer* LayerBuiltin_Layer(CRoom* room, const RValue* args, int index);
// The layer-element setters and getters act on the element only when its kind
// word is exactly `kind` (an element waiting for removal has none).
CLayerElementBase* LayerBuiltin_Element(CRoom* room, int32_t id, int32_t kind);
// The background builtins test the type code alone: an element waiting for
// removal is still theirs until the event pass ends.
CLayerElementBase* LayerBuiltin_ElementOfType(CRoom* room, int32_t id, int32_t typeCode);
// The element of a layer a builtin looks for by type: the first element named
// like the layer when it is of that type, else the last one of that type. With
// `typeCodeOnly`, an element waiting for removal keeps its type.
CLayerElementBase* LayerBuiltin_NamedOrLast(const CLayer* layer, int32_t kind, bool typeCodeOnly = false);
// The first element of the layer's list named `name` ignoring ASCII case (unnamed
// elements never match), or null.
CLayerElementBase* LayerBuiltin_FirstNamed(const CLayer* layer, const char* name);
// The first element of the layer's list with that id, or null.
CLayerElementBase* LayerBuiltin_FirstWithId(const CLayer* layer, int32_t id);
// The _get_id builtins of one element kind: the id of the first element of the
// layer args[0] names that is named args[1], when it is of that kind; else -1.
// The name is read only once the layer is found.
void LayerBuiltin_IdOfNamed(RValue& result, const RValue* args, int32_t kind);
// The _exists builtins of one element kind: whether the layer args[0] names
// holds an element of that kind with id args[1] (both read first).
bool LayerBuiltin_Holds(const RValue* args, int32_t kind);
void LayerBuiltin_DestroyElement(CRoom* room, int32_t id);

inline void LayerBuiltin_SetLayerRef(RValue& result, int32_t id) { RValue_SetRef(&result, world_ref::kLayer, id); }
