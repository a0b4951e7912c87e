/*
 * Binds a layer's three value fields to one proxy object and reports the existing proxies to the
 * collector. Layers without a proxy are passed over, and a live room that is the running room is
 * not walked twice.
 */
#include "runtime/run/layer_gc_proxy.h"

#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/run/rooted_values.h"
#include "runtime/value/gc.h"

class Layer_GCProxy final : public RootedValues {
 public:
  explicit Layer_GCProxy(CLayer* layer)
      : RootedValues({&layer->scriptBegin, &layer->scriptEnd, &layer->effect}, &layer->proxy) {}
};

RootedValues* Layer_GCProxy_Create(CLayer* layer) { return new Layer_GCProxy(layer); }

namespace {

void AddRoomProxies(const CRoom* room) {
  if (room == nullptr) return;
  for (const CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
    if (layer->proxy != nullptr) GC_AddRoot(layer->proxy);
  }
}

}  // namespace

void Layer_AddProxyRoots() {
  AddRoomProxies(g_RunRoom);
  for (int32_t i = 0; i < Room_Count(); ++i) {
    AddRoomProxies(Room_Data(i));
    if (Room_GetLive(i) != g_RunRoom) AddRoomProxies(Room_GetLive(i));
  }
  // Kept layers were unlinked from their room when they were parked, so the room walks above
  // cannot reach them.
  for (const CLayer* layer = Layer_KeptHead(); layer != nullptr; layer = layer->next) {
    if (layer->proxy != nullptr) GC_AddRoot(layer->proxy);
  }
}
