#include "runtime/particle/particle_layer.h"

#include <climits>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/value/instance_lists.h"

namespace {

// The layer names kept systems left at room end, by handle (a registry
// position of its own: positions shift when room systems are destroyed).
std::map<int32_t, std::string> &Names() {
  static std::map<int32_t, std::string> names;
  return names;
}

// Handles waiting for their element to move to their depth (each once).
std::vector<int32_t> &PendingDepths() {
  static std::vector<int32_t> pending;
  return pending;
}

// The depth of the layer a system at depth d goes on: truncated, NaN as 0,
// and clamped to what a layer's depth holds.
int32_t LayerDepth(float d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0f) return INT32_MAX;
  if (d <= -2147483648.0f) return INT32_MIN;
  return int32_t(d);
}

// Set while this file places an element of its own: starting it must not make
// a system from its (absent) asset.
bool s_placing = false;

// Adds the element to the layer (or a run-time layer at the depth); its id or -1.
int32_t Place(CRoom *room, CLayer *layer, int32_t depth, CLayerParticleElement *e) {
  s_placing = true;
  const int32_t id = layer != nullptr ? room->AddElementToLayer(layer, e, true)
                                      : room->AddElementAtDepth(depth, e, true, true);
  s_placing = false;
  return id;
}

CLayerParticleElement *NewElement(int32_t handle) {
  CLayerParticleElement *e = Layer_NewParticleSystemElement();
  if (e != nullptr) e->systemHandle = handle;
  return e;
}

// The element of the system in the current room, with its layer.
CLayerParticleElement *ElementOf(const ParticleSystemInstance *p, CLayer **layer) {
  if (p == nullptr || p->element_id < 0 || g_RunRoom == nullptr) return nullptr;
  CLayerElementBase *e = g_RunRoom->GetElementFromID(p->element_id, layer);
  if (e == nullptr || LayerElement_Kind(e->kind) != LAYER_ELEMENT_PARTICLES) return nullptr;
  return static_cast<CLayerParticleElement *>(e);
}

// Adds a new element for the system on a run-time layer at the depth.
void AttachAtDepth(ParticleSystemInstance *p, int32_t depth) {
  if (g_RunRoom == nullptr) return;
  CLayerParticleElement *e = NewElement(p->handle);
  if (e == nullptr) return;
  const int32_t id = Place(g_RunRoom, nullptr, depth, e);
  if (id < 0) {
    Layer_FreeElement(e);
    return;
  }
  p->element_id = id;
}

bool AttachToLayer(ParticleSystemInstance *p, CLayer *layer) {
  CLayerParticleElement *e = NewElement(p->handle);
  if (e == nullptr) return false;
  const int32_t id = Place(g_RunRoom, layer, 0, e);
  if (id < 0) {
    Layer_FreeElement(e);
    return false;
  }
  p->element_id = id;
  return true;
}

}  // namespace

int32_t ParticleSystem_AddRecord(int32_t handle) {
  if (handle > kParticleTableHandleMax && ParticleSystem_Get(handle) == nullptr) {
    ParticleSystemRegistry_Insert(handle);
  } else {
    handle = ParticleSystemRegistry_Add();
  }
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return -1;
  p->element_id = -1;
  ParticleSystem_Clear(handle);
  return handle;
}

int32_t ParticleSystem_Create(int32_t layerId, bool persistent, int32_t handle) {
  CRoom *room = g_RunRoom;
  if (room == nullptr) {
    // Before any room runs the system waits detached; the first room start
    // gives it its element.
    if (layerId != -1) return -1;
    handle = ParticleSystem_AddRecord(handle);
    if (ParticleSystemInstance *p = ParticleSystem_Get(handle)) p->destroy_at_room_end = !persistent;
    return handle;
  }
  CLayer *layer = nullptr;
  if (layerId != -1) {
    CRoom *target = Layer_GetTargetRoom();
    if (target == nullptr) return -1;
    layer = target->GetLayerFromID(layerId);
    if (layer == nullptr) return -1;
    if (target != room) layer = nullptr;  // shown in the current room at depth 0
  }
  CLayerParticleElement *e = NewElement(-1);
  if (e == nullptr) return -1;
  const int32_t id = Place(room, layer, 0, e);
  if (id < 0) {
    Layer_FreeElement(e);
    return -1;
  }
  handle = ParticleSystem_AddRecord(handle);
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) {
    room->RemoveElement(e, true, false, true);
    return -1;
  }
  e->systemHandle = handle;
  p->element_id = id;
  p->destroy_at_room_end = !persistent;
  if (layerId != -1 && e->layer != nullptr) p->depth = float(e->layer->depth);
  return handle;
}

int32_t ParticleSystem_GetLayer(int32_t handle) {
  CLayer *layer = nullptr;
  if (ElementOf(ParticleSystem_Get(handle), &layer) == nullptr || layer == nullptr) return -1;
  return layer->id;
}

void ParticleSystem_SetLayer(int32_t handle, int32_t layerId) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr || g_RunRoom == nullptr) return;
  ParticleSystem_RemoveElement(p);
  CRoom *target = Layer_GetTargetRoom();
  if (target == nullptr) return;
  CLayer *layer = target->GetLayerFromID(layerId);
  if (layer != nullptr && target == g_RunRoom && AttachToLayer(p, layer)) p->depth = float(layer->depth);
  if (p->element_id == -1) AttachAtDepth(p, LayerDepth(p->depth));
}

void ParticleSystem_SetDepth(int32_t handle, float depth) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  p->depth = depth;
  std::vector<int32_t> &pending = PendingDepths();
  for (int32_t h : pending) {
    if (h == handle) return;
  }
  pending.push_back(handle);
}

void ParticleSystem_ApplyDepth(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  ParticleSystem_RemoveElement(p);
  AttachAtDepth(p, LayerDepth(p->depth));
}

void ParticleSystem_ApplyPendingDepths() {
  std::vector<int32_t> pending;
  pending.swap(PendingDepths());
  for (int32_t h : pending) ParticleSystem_ApplyDepth(h);
}

int32_t ParticleSystem_PendingDepthCount() { return int32_t(PendingDepths().size()); }

void ParticleSystem_ClearReplacingElement(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  ParticleSystem_Clear(handle);
  CLayer *layer = nullptr;
  if (ElementOf(p, &layer) != nullptr && layer != nullptr && layer->depth == 0) return;
  ParticleSystem_RemoveElement(p);
  AttachAtDepth(p, 0);
}

void ParticleSystem_RemoveElement(ParticleSystemInstance *p) {
  CLayer *layer = nullptr;
  if (CLayerParticleElement *e = ElementOf(p, &layer)) g_RunRoom->RemoveElement(e, true, false, true);
  p->element_id = -1;
}

void Particle_RoomEnd() {
  std::map<int32_t, std::string> &names = Names();
  names.clear();
  for (ParticleSystemInstance *p : ParticleSystem_All()) {
    CLayer *layer = nullptr;
    CLayerParticleElement *e = ElementOf(p, &layer);
    if (p->destroy_at_room_end) {
      // The room's own element stays in its layer data and makes a new
      // instance when the room starts again.
      if (e != nullptr && layer != nullptr && !layer->dynamic) {
        e->systemHandle = -1;
        p->element_id = -1;
      }
      ParticleSystem_Destroy(p->handle);
      continue;
    }
    if (e != nullptr && layer != nullptr && !layer->dynamic && layer->name != nullptr) names[p->handle] = layer->name;
    ParticleSystem_RemoveElement(p);
  }
}

void Particle_RoomStart() {
  const std::map<int32_t, std::string> &names = Names();
  CRoom *room = g_RunRoom;
  for (ParticleSystemInstance *p : ParticleSystem_All()) {
    if (room == nullptr) break;
    if (p->element_id != -1) continue;
    const auto named = names.find(p->handle);
    if (named != names.end()) {
      const char *name = named->second.c_str();
      CLayer *layer = room->GetLayerFromName(name);
      if (layer == nullptr) layer = room->CreateLayer(LayerDepth(p->depth), name, LAYER_TYPE_ROOM);
      if (layer != nullptr && AttachToLayer(p, layer)) continue;
    }
    AttachAtDepth(p, LayerDepth(p->depth));
  }
  Names().clear();
}

void Particle_ForgetLayerNames() {
  Names().clear();
  PendingDepths().clear();
}

void Particle_StartElement(CLayer *layer, CLayerParticleElement *element) {
  if (s_placing || layer == nullptr || element == nullptr) return;
  // An element already showing a live system of its own keeps it.
  const ParticleSystemInstance *p = ParticleSystem_Get(element->systemHandle);
  if (p != nullptr && p->element_id == element->id) return;
  const ParticleSystemAsset *asset = ParticleSystemAsset_Get(element->systemAsset);
  const int32_t handle = element->systemHandle >= 0 ? element->systemHandle : -1;
  ParticleSystemAsset_CreateInstance(asset, layer->id, false, element, handle);
}
