#include "runtime/run/room_sequences.h"
#include "runtime/script/code_error.h"

#include "runtime/data/ds_event_maps.h"
#include "runtime/platform/game_timer.h"
#include "runtime/run/layer.h"
#include "runtime/platform/async_requests.h"
#include "runtime/run/event.h"
#include "runtime/run/instance_create.h"
#include "runtime/run/room.h"
#include "runtime/run/step.h"
#include "runtime/script/method_call.h"
#include "runtime/script/variable_access.h"
#include "runtime/value/method_value.h"
#include "runtime/value/qk_object.h"
#include "runtime/sequence/keyframe_store.h"
#include "runtime/sequence/sequence.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sequence/sequence_draw.h"
#include "runtime/sequence/sequence_instance.h"
#include "runtime/sequence/sequence_instance_track.h"
#include "runtime/value/instance.h"

namespace {

SequencePlacement PlacementOf(const CLayerSequenceElement* e) {
  SequencePlacement p;
  p.x = e->x;
  p.y = e->y;
  p.xscale = e->xscale;
  p.yscale = e->yscale;
  p.angle = e->angle;
  if (e->layer != nullptr) {
    p.layerX = e->layer->x;
    p.layerY = e->layer->y;
    p.layerId = e->layer->id;
  }
  p.blend = e->blend;
  p.alpha = e->alpha;
  p.overrides = e->overrideFlags;
  return p;
}

bool Dirty(const CLayerSequenceElement* e) { return e->changeMask[0] != 0 || e->changeMask[1] != 0; }

void Update(CLayerSequenceElement* e, bool refreshOnly) {
  CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
  if (inst == nullptr) return;
  if (SequenceInstance_Update(inst, PlacementOf(e), e->id, refreshOnly, Dirty(e), g_GameTimer.GetFPS()))
    e->changeMask[0] = e->changeMask[1] = 0;
}

// How instance tracks put instances into the room and take them out again.
int32_t CreateTrackInstance(int32_t object, int32_t layerId, QkObjectBase* owner) {
  CInstance* inst = layerId >= 0 ? Instance_CreateLayer(object, layerId, owner, nullptr, 0, 0)
                                 : Instance_CreateDepth(object, 0, owner, nullptr, 0, 0);
  return inst != nullptr ? inst->i_id : -1;
}
void DestroyTrackInstance(int32_t id) {
  if (CInstance* inst = CInstance_Find(id)) Instance_Destroy(inst);
}

// The function bound to one of a sequence's events, run for an instance.
void PerformEvent(CSequenceInstance* inst, int32_t event) { SequenceInstance_RunHandler(inst, event); }

// The handler for every playing (neither paused nor finished) instance of the room.
void PerformEventAll(CRoom* room, int32_t event) {
  if (room == nullptr) return;
  const std::vector<int32_t> ids = room->sequenceElementIds;
  for (int32_t id : ids) {
    auto* e = static_cast<CLayerElementBase*>(room->elementMap.Find(id));
    if (e == nullptr || LayerElement_Kind(e->kind) != LAYER_ELEMENT_SEQUENCE) continue;
    CSequenceInstance* inst = SequenceInstances::Get(static_cast<CLayerSequenceElement*>(e)->sequenceInstance);
    if (inst != nullptr && !inst->paused && !inst->finished) PerformEvent(inst, event);
  }
}

// Moments the heads crossed this step, in order.
void RunMoments() {
  const std::vector<SequenceMoment>& queue = SequenceEvents_Moments();
  for (size_t i = 0; i < queue.size(); ++i) {
    const SequenceMoment m = queue[i];
    if (m.keyframe == nullptr || m.instance == nullptr) continue;
    SequenceInstance_RunMoment(m.instance, m.keyframe->FirstKey());
  }
}

constexpr int32_t kBroadcastMessage = 76;

// One Broadcast Message event per text of each crossed message keyframe (the
// key of its first channel), with the message in event_data: the sequences'
// broadcast handlers first, then the instances. Instances created by a handler
// do not receive that same broadcast.
void BroadcastMessages(CRoom* room, const std::vector<SequenceMessage>& queue, const char* eventType) {
  for (size_t i = 0; i < queue.size(); ++i) {
    const SequenceMessage m = queue[i];
    auto* key = m.keyframe != nullptr ? static_cast<CMessageEventKey*>(m.keyframe->FirstKey()) : nullptr;
    if (key == nullptr) continue;
    // The handlers may take the key out of its keyframe or change it: the texts
    // broadcast are those the keyframe held when it was crossed.
    const std::vector<std::string> events = key->events;
    const auto present = key->present;
    for (size_t e = 0; e < events.size(); ++e) {
      const int32_t map = CreateDsMap();
      DsMap_AddString(map, "event_type", eventType);
      DsMap_AddReal(map, "element_id", m.elementId);
      // A missing text broadcasts the number 0.
      if (e < present.size() && present[e])
        DsMap_AddString(map, "message", events[e].c_str());
      else
        DsMap_AddReal(map, "message", 0);
      g_EventDataMap = map;
      PerformEventAll(room, kSeqEventBroadcast);
      Run_WalkEvent(EVENT_OTHER, kBroadcastMessage, 0, [](CInstance* inst) {
        PerformEvent(inst, inst, inst->i_objindex, EVENT_OTHER, kBroadcastMessage);
      });
      if (g_EventDataMap >= 0) DestroyDsMap(g_EventDataMap, true);
      g_EventDataMap = -1;
    }
  }
}

}  // namespace

void Room_AddSequences(CRoom* room, const std::vector<int32_t>& sequences) {
  if (room == nullptr || sequences.empty()) return;
  CLayer* layer = room->CreateLayer(0, "Sequence", LAYER_TYPE_ROOM);
  if (layer->id > Layer_GetLastLayerId()) Layer_SetLastLayerId(layer->id);
  for (int32_t index : sequences) {
    if (index < 0 || !SequenceManager::Exists(index)) continue;
    CLayerSequenceElement* e = Layer_NewSequenceElement();
    e->sequenceIndex = index;
    e->sequenceInstance = -1;
    room->AddElementToLayer(layer, e, false);
  }
}

bool Room_StartSequenceElement(CRoom* room, CLayerSequenceElement* e) {
  g_SequenceWorldHooks.createInstance = CreateTrackInstance;
  g_SequenceWorldHooks.destroyInstance = DestroyTrackInstance;
  CSequenceInstance* inst = SequenceInstances::Create();
  if (inst == nullptr) {
    Code_Warning("Couldn't create new sequence instance for layer element\n");
    return false;
  }
  inst->sequenceIndex = e->sequenceIndex;
  inst->headPosition = e->headPosition;
  // Without its sequence the instance keeps its own speed scale.
  if (SequenceManager::Exists(e->sequenceIndex)) inst->speedScale = e->speedScale;
  // The room and the element know the instance before its create handler runs.
  room->AddSequenceElementId(e->id);
  e->sequenceInstance = inst->index;
  PerformEvent(inst, kSeqEventCreate);
  return true;
}

void Room_StopSequenceElement(CLayerSequenceElement* e) {
  PerformEvent(SequenceInstances::Get(e->sequenceInstance), kSeqEventCleanUp);
  SequenceInstances::Destroy(SequenceInstances::Get(e->sequenceInstance));
  e->sequenceInstance = -1;
}

void Room_SequenceElementEvent(const CLayerSequenceElement* e, int32_t event) {
  if (e != nullptr) PerformEvent(SequenceInstances::Get(e->sequenceInstance), event);
}

void Room_UpdateSequences(CRoom* room) {
  if (room == nullptr) return;
  SequenceEvents_Clear();
  // A copy: an update may not change the list, but the ids are cheap to copy.
  const std::vector<int32_t> ids = room->sequenceElementIds;
  for (int32_t id : ids) {
    auto* e = static_cast<CLayerElementBase*>(room->elementMap.Find(id));
    if (e != nullptr && LayerElement_Kind(e->kind) == LAYER_ELEMENT_SEQUENCE)
      Update(static_cast<CLayerSequenceElement*>(e), false);
  }
  BroadcastMessages(room, SequenceEvents_Messages(), "sequence event");
  RunMoments();
}

void Room_BroadcastSpriteMessages(CRoom* room) {
  if (room != nullptr) BroadcastMessages(room, SequenceEvents_SpriteMessages(), "sprite event");
  SequenceEvents_ClearSpriteMessages();
}

void Room_SequenceStepHandlers(CRoom* room, int32_t stepKind) {
  static const int32_t kEventOfStep[3] = {kSeqEventStep, kSeqEventStepBegin, kSeqEventStepEnd};
  if (stepKind < 0 || stepKind > 2) return;
  // Paused and finished instances skip their step handlers.
  PerformEventAll(room, kEventOfStep[stepKind]);
}

void Room_SequenceAsyncSystemHandlers(CRoom* room) { PerformEventAll(room, kSeqEventAsyncSystem); }

void Layer_DrawSequence(const CLayer* layer, CLayerSequenceElement* e) {
  (void)layer;
  Update(e, true);
  Sequence_DrawInstance(SequenceInstances::Get(e->sequenceInstance), e->blend, e->alpha, g_GameTimer.GetFPS());
}
