/*
 * Registers as collection roots the object effects found on the layers of the running room, of
 * each room asset and of each live room, skipping a live room that is the running one because its
 * list was already walked.
 */
#include "runtime/run/layer_effect_roots.h"

#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/value/gc.h"

namespace {

void AddRoomEffects(const CRoom* room) {
  if (room == nullptr) return;
  for (const CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
    if (RValue_Kind(&layer->effect) == VALUE_OBJECT && layer->effect.obj != nullptr) GC_AddRoot(layer->effect.obj);
  }
}

}  // namespace

void LayerEffects_AddCollectorRoots() {
  AddRoomEffects(g_RunRoom);
  for (int32_t i = 0; i < Room_Count(); ++i) {
    AddRoomEffects(Room_Data(i));
    if (Room_GetLive(i) != g_RunRoom) AddRoomEffects(Room_GetLive(i));
  }
}
