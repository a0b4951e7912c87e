#include "runtime/run/room_sequences.h"

#include "runtime/platform/console.h"
#include "runtime/platform/game_timer.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/sequence/sequence_draw.h"
#include "runtime/sequence/sequence_instance.h"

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
  }
  return p;
}

bool Dirty(const CLayerSequenceElement* e) { return e->changeMask[0] != 0 || e->changeMask[1] != 0; }

void Update(CLayerSequenceElement* e, bool refreshOnly) {
  CSequenceInstance* inst = SequenceInstances::Get(e->sequenceInstance);
  if (inst == nullptr) return;
  SequenceInstance_Update(inst, PlacementOf(e), e->id, refreshOnly, Dirty(e), g_GameTimer.GetFPS());
  e->changeMask[0] = e->changeMask[1] = 0;
}

}  // namespace

void Room_StartSequenceElement(CLayerSequenceElement* e) {
  CSequenceInstance* inst = SequenceInstances::Create();
  if (inst == nullptr) {
    g_Console->Output("Couldn't create new sequence instance for layer element\n");
    return;
  }
  inst->sequenceIndex = e->sequenceIndex;
  inst->headPosition = e->headPosition;
  inst->speedScale = e->speedScale;
  e->sequenceInstance = inst->index;
}

void Room_StopSequenceElement(CLayerSequenceElement* e) {
  SequenceInstances::Destroy(SequenceInstances::Get(e->sequenceInstance));
  e->sequenceInstance = -1;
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
}

void Layer_DrawSequence(const CLayer* layer, CLayerSequenceElement* e) {
  (void)layer;
  Update(e, true);
  Sequence_DrawInstance(SequenceInstances::Get(e->sequenceInstance), e->blend, e->alpha, g_GameTimer.GetFPS());
}
