// Instances on layers: attaching, placing by depth on dynamic layers, detaching,
// re-layering on a depth change, layer depth changes with merging, and element
// moves between layers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/run/room.h"
#include "runtime/script/code_error.h"
#include "runtime/value/instance.h"

namespace {
// An element whose instance pointer is still null gives false here, so a placeholder counts as
// live in IsLiveInstanceElement and in the grouping that MergeInto does.
bool InDeactivatedList(const CLayerElementBase* e) {
  if (LayerElement_Kind(e->kind) != LAYER_ELEMENT_INSTANCE) return false;
  const CInstance* inst = static_cast<const CLayerInstanceElement*>(e)->instance;
  return inst != nullptr && (inst->i_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0;
}
bool IsLiveInstanceElement(const CLayerElementBase* e) {
  return LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE && !InDeactivatedList(e);
}
// The layer id goes back to -1 together with the flags, so that a later PlaceInstance chooses a
// layer by depth instead of returning to the old one.
void DetachFlags(CInstance* inst) {
  inst->i_layerid = -1;
  inst->i_flags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_GUI_SPACE);
}
}  // namespace

// Does nothing for an instance that already carries the on-layer flag. An element found under the
// instance's id is either taken, which warns and changes nothing, or a placeholder from the room
// data, which is filled in instead of making a second element.
void CRoom::AddInstanceToLayer(CLayer* layer, CInstance* instance, int32_t orderKey) {
  if (layer == nullptr || instance == nullptr || (instance->i_flags & INSTANCE_FLAG_ON_LAYER) != 0) return;
  auto* element = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(instance->i_id));
  bool placeholder = false;
  if (element != nullptr) {
    if (element->instance != nullptr) {
      Code_Warning("Attempting to add instance %d multiple times to a layer\n", instance->i_id);
      return;
    }
    placeholder = true;
  } else {
    element = Layer_NewInstanceElement();
    element->id = Layer_NextElementId();
    element->instanceId = instance->i_id;
    element->orderKey = orderKey;
  }
  element->instance = instance;
  // A placeholder may sit on another layer than the one asked for: it stays put.
  Layer_ApplyInstanceLinkFlags(instance, placeholder && element->layer != nullptr ? element->layer : layer);
  // The instance takes the depth of the layer it ends up on, so its own earlier depth is
  // overwritten.
  instance->i_depth = float((placeholder && element->layer != nullptr ? element->layer : layer)->depth);
  element->started = 1;
  if (!placeholder) {
    LinkElementToLayer(layer, element, (instance->i_flags & INSTANCE_FLAG_IN_DEACTIVATED_LIST) != 0);
  } else if ((instance->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) {
    // A placeholder on a layer is already linked, so it keeps its position unless the instance is
    // deactivated, in which case it moves to the tail.
    RepositionInstanceElement(instance);
  }
}

// A layer id that resolves wins over the depth. With an id of -1, or one whose layer is gone, the
// instance goes by depth, and a dynamic layer is created when none is found there.
void CRoom::PlaceInstance(CInstance* instance) {
  if (instance == nullptr || (instance->i_flags & INSTANCE_FLAG_ON_LAYER) != 0) return;
  if (instance->i_layerid != -1) {
    if (CLayer* layer = GetLayerFromID(instance->i_layerid)) {
      AddInstanceToLayer(layer, instance, 0);
      return;
    }
  }
  const int32_t d = Layer_DepthOf(instance->i_depth);
  CLayer* layer = GetLayerAtDepth(d, true);
  if (layer == nullptr) layer = CreateDynamicLayer(d);
  AddInstanceToLayer(layer, instance, 0);
}

void CRoom::RemoveInstanceFromLayer(CInstance* instance) {
  if (instance == nullptr || (instance->i_flags & INSTANCE_FLAG_ON_LAYER) == 0) return;
  if (CLayer* layer = GetLayerFromID(instance->i_layerid)) {
    RemoveInstanceFromLayerChecked(layer, instance);
  } else {
    // The layer id no longer resolves, so only the instance's own layer id and flags are reset.
    DetachFlags(instance);
  }
}

// The element must sit on the layer passed in: a mismatch gives a warning and leaves the element,
// the maps and the instance as they were.
void CRoom::RemoveInstanceFromLayerChecked(CLayer* layer, CInstance* instance) {
  if (layer == nullptr || instance == nullptr || (instance->i_flags & INSTANCE_FLAG_ON_LAYER) == 0) return;
  auto* element = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(instance->i_id));
  if (element == nullptr || element->layer == nullptr) return;
  if (element->layer != layer) {
    Code_Warning("Layer system integrity compromised, instance %d not on layer %d\n", instance->i_id, layer->id);
    return;
  }
  // Both maps and the one-element cache drop the element before it is freed, because a later
  // lookup through any of them would otherwise return freed memory.
  elementMap.Erase(element->id);
  instanceElementMap.Erase(instance->i_id);
  if (elementCache == element) elementCache = nullptr;
  layer->UnlinkElement(element);
  Layer_FreeElement(element);
  DetachFlags(instance);
  // Taking the last element off a dynamic layer deletes the layer too, so a caller must not use
  // its layer pointer after this call.
  if (layer->dynamic && layer->elementCount == 0) DeleteLayer(layer->id);
}

// The same removal for callers that have only an id. No instance is touched, so the layer id and
// flags of an instance with this id stay as they are.
void CRoom::RemoveInstanceIdFromLayer(CLayer* layer, int32_t instanceId) {
  if (layer == nullptr) return;
  auto* element = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(instanceId));
  if (element == nullptr || element->layer == nullptr) return;
  if (element->layer != layer) {
    Code_Warning("Layer system integrity compromised, instance %d not on layer %d\n", instanceId, layer->id);
    return;
  }
  elementMap.Erase(element->id);
  instanceElementMap.Erase(instanceId);
  if (elementCache == element) elementCache = nullptr;
  layer->UnlinkElement(element);
  Layer_FreeElement(element);
  if (layer->dynamic && layer->elementCount == 0) DeleteLayer(layer->id);
}

void CRoom::UpdateInstanceDepth(CInstance* instance) {
  if (instance == nullptr || (instance->i_flags & INSTANCE_FLAG_ON_LAYER) == 0) return;
  CLayer* layer = GetLayerFromID(instance->i_layerid);
  const int32_t d = Layer_DepthOf(instance->i_depth);
  if (layer == nullptr || layer->depth == d) return;
  auto* element = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(instance->i_id));
  // An instance alone on a dynamic layer takes the layer along when the depth change is under 20.
  // From a layer at depth 100, a change to 110 moves the layer itself, while 130 takes the
  // instance off and places it again.
  if (std::fabs(instance->i_depth - float(layer->depth)) < 20.0f && layer->dynamic && layer->elementCount == 1 &&
      element != nullptr && layer->elementHead == element) {
    // Merging is allowed here, so the layer may be gone after this call if another dynamic layer
    // already sits at the new depth.
    SetLayerDepth(layer, d, true);
    return;
  }
  const float depth = instance->i_depth;
  RemoveInstanceFromLayerChecked(layer, instance);
  instance->i_layerid = -1;
  instance->i_depth = depth;
  // With no layer id left, the placement goes by the new depth and finds or creates a layer for
  // it.
  PlaceInstance(instance);
}

void CRoom::SetLayerDepth(int32_t layerId, int32_t depth, bool merge) { SetLayerDepth(GetLayerFromID(layerId), depth, merge); }

namespace {
// Splices the moved layer's elements into the target, group by group.
void MergeInto(CRoom* room, CLayer* moved, CLayer* target) {
  // The groups are collected before anything is relinked, since relinking overwrites the next
  // pointers this loop follows. Placeholders go with the live instances.
  std::vector<CLayerElementBase*> live, others, inactive;
  for (CLayerElementBase* e = moved->elementHead; e != nullptr; e = e->next) {
    if (IsLiveInstanceElement(e)) live.push_back(e);
    else if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE) inactive.push_back(e);
    else others.push_back(e);
  }
  // The elements are about to belong to the target, so the moved layer gives up its list before it
  // is released and returned to the pool.
  moved->elementHead = moved->elementTail = nullptr;
  moved->elementCount = 0;
  for (std::vector<CLayerElementBase*>* group : {&live, &others, &inactive}) {
    for (CLayerElementBase* e : *group) {
      e->layer = target;
      e->next = e->prev = nullptr;
      if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE) {
        if (CInstance* inst = static_cast<CLayerInstanceElement*>(e)->instance) inst->i_layerid = target->id;
      }
    }
  }
  // Live instances: to the front, keeping their order.
  for (auto it = live.rbegin(); it != live.rend(); ++it) target->PushElementHead(*it);
  // Others: after the target's last live instance element (before its own others).
  CLayerElementBase* after = nullptr;
  // The walk stops at the first element that is not a live instance, so it relies on live
  // instances standing at the front. With target A B t and moved C u, where t and u are no
  // instances, the result is C A B u t.
  for (CLayerElementBase* e = target->elementHead; e != nullptr && IsLiveInstanceElement(e); e = e->next) after = e;
  for (CLayerElementBase* e : others) {
    target->InsertElementAfter(after, e);
    after = e;
  }
  // Deactivated instances: before the target's first deactivated one, or at the tail.
  CLayerElementBase* firstInactive = nullptr;
  for (CLayerElementBase* e = target->elementHead; e != nullptr; e = e->next) {
    if (InDeactivatedList(e) && std::find(inactive.begin(), inactive.end(), e) == inactive.end()) {
      firstInactive = e;
      break;
    }
  }
  // The neighbour before the first deactivated element is read again for each insertion, which
  // keeps the order: x and y placed before D give x y D.
  for (CLayerElementBase* e : inactive) {
    if (firstInactive == nullptr) target->AppendElement(e);
    else target->InsertElementAfter(firstInactive->prev, e);
  }
  // The layer leaves the room's list and the layer map before it goes back to the pool. The
  // caller's pointer to it is dead from here on.
  room->UnlinkLayer(moved);
  room->layerMap.Erase(moved->id);
  moved->Release();
  moved->ResetToDefaults();
  g_LayerPool.Free(moved);
}
}  // namespace

// Keeps neighbouring layers of one type in ascending depth from head to tail. The layer moves only
// within its own type's run, and merges only when merging was asked for and both layers are
// dynamic and at exactly the same depth.
void CRoom::SetLayerDepth(CLayer* layer, int32_t depth, bool merge) {
  if (layer == nullptr || layer->depth == depth) return;
  const int32_t oldDepth = layer->depth;
  // Written before the search because a layer that is already in the right position returns early
  // below.
  layer->depth = depth;
  const bool merging = layer->dynamic && merge;
  CLayer* last = nullptr;
  if (depth < oldDepth) {
    // Finds the frontmost layer that must come after this one. With depths 0, 100, 200, lowering
    // the last to 50 stops at 0 and inserts before 100. A layer lowered to an existing depth ends
    // up before its equals.
    for (CLayer* l = layer->prev; l != nullptr && l->type == layer->type && l->depth >= depth; l = l->prev) {
      if (merging && l->dynamic && l->depth == depth) {
        MergeInto(this, layer, l);
        // The layer was freed by the merge, so nothing below may touch it.
        return;
      }
      last = l;
    }
    if (last == nullptr) return;  // already in place
    UnlinkLayer(layer);
    layer->next = last;
    // Reads the old neighbour before that link is overwritten below; the other order would lose
    // the rest of the list.
    layer->prev = last->prev;
    if (last->prev != nullptr) last->prev->next = layer;
    else layerHead = layer;
    last->prev = layer;
    ++layerCount;
  } else {
    // The mirror case: a layer raised to an existing depth ends up behind its equals. With depths
    // 100, 150, 200, raising the first to 150 puts it between the 150 and the 200.
    for (CLayer* l = layer->next; l != nullptr && l->type == layer->type && l->depth <= depth; l = l->next) {
      if (merging && l->dynamic && l->depth == depth) {
        MergeInto(this, layer, l);
        return;
      }
      last = l;
    }
    if (last == nullptr) return;
    UnlinkLayer(layer);
    layer->prev = last;
    layer->next = last->next;
    if (last->next != nullptr) last->next->prev = layer;
    else layerTail = layer;
    last->next = layer;
    ++layerCount;
  }
}

// Restores the order the merge relies on within a room layer: a deactivated instance goes to the
// tail, any other to the head. Layers of another type are left alone.
void CRoom::RepositionInstanceElement(CInstance* instance) {
  if (instance == nullptr) return;
  auto* element = static_cast<CLayerInstanceElement*>(instanceElementMap.Find(instance->i_id));
  if (element == nullptr || element->layer == nullptr || element->layer->type != LAYER_TYPE_ROOM) return;
  CLayer* layer = element->layer;
  layer->UnlinkElement(element);
  if ((instance->i_flags & INSTANCE_FLAG_DEACTIVATED) != 0) layer->AppendElement(element);
  else layer->PushElementHead(element);
}

void CRoom::MoveElementToLayer(CLayerElementBase* element, CLayer* target) {
  if (element == nullptr || target == nullptr || element->layer == target) return;
  if (element->layer != nullptr) element->layer->UnlinkElement(element);
  const bool isInstance = LayerElement_Kind(element->kind) == LAYER_ELEMENT_INSTANCE;
  CInstance* inst = isInstance ? static_cast<CLayerInstanceElement*>(element)->instance : nullptr;
  if (inst != nullptr) Layer_ApplyInstanceLinkFlags(inst, target);
  LinkElementToLayer(target, element, false);
  // Linking alone does not look at the instance's state, so the element is then moved to the end
  // of the list that suits it.
  if (inst != nullptr) RepositionInstanceElement(inst);
}

int32_t CRoom::GetInstanceLayerId(int32_t instanceId) {
  auto* element = static_cast<CLayerElementBase*>(instanceElementMap.Find(instanceId));
  return element != nullptr && element->layer != nullptr ? element->layer->id : -1;
}

void CRoom::RemoveOrphanInstanceElements(CLayer* layer) {
  if (layer == nullptr) return;
  // Ids are collected first because each removal changes the list being walked, and the last one
  // may delete the layer itself.
  std::vector<int32_t> orphans;
  for (CLayerElementBase* e = layer->elementHead; e != nullptr; e = e->next) {
    if (LayerElement_Kind(e->kind) == LAYER_ELEMENT_INSTANCE && static_cast<CLayerInstanceElement*>(e)->instance == nullptr) {
      orphans.push_back(e->id);
    }
  }
  for (int32_t id : orphans) RemoveElementById(id, true, false, true);
}
