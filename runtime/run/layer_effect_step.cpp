/*
 * Calls effect methods through each instance's script host. A step commits the pending switches of
 * all listed layers before the first script runs, and ends by trimming the surface pool and
 * advancing the effect frame, even when there is no room.
 */
#include "runtime/run/layer_effect_step.h"

#include <vector>

#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"

void LayerEffects_Step(CRoom* room) {
  const int32_t frame = EffectSurfaces_Frame();
  if (room != nullptr) {
    // A copy: an effect's script may create or destroy layers while it is called,
    // so each layer is looked up again before its call.
    const std::vector<int32_t> ids = room->effectLayerIds;
    for (int32_t id : ids) {
      if (CLayer* layer = room->GetLayerFromID(id)) layer->effectEnabled = layer->effectRequested;
    }
    for (int32_t id : ids) {
      CLayer* layer = room->GetLayerFromID(id);
      if (layer == nullptr || layer->effectEnabled == 0 || layer->visible == 0) continue;
      EffectInstance* fx = EffectInstance_From(&layer->effect);
      // If two layers hold the same effect instance, the first one stamps it with this frame and
      // the later one passes it over. The stamp is set before the call into the script.
      if (fx == nullptr || fx->LastStepFrame() == frame) continue;
      fx->SetLastStepFrame(frame);
      Effect_CallMethod(fx->Host(), "step", 0, nullptr);
    }
  }
  EffectSurfaces_Trim();
  EffectSurfaces_AdvanceFrame();
}

void LayerEffects_CallOnLayers(CRoom* room, const char* name, bool visibleOnly) {
  if (room == nullptr) return;
  const std::vector<int32_t> ids = room->effectLayerIds;
  for (int32_t id : ids) {
    CLayer* layer = room->GetLayerFromID(id);
    if (layer == nullptr || (visibleOnly && layer->visible == 0)) continue;
    const EffectInstance* fx = EffectInstance_From(&layer->effect);
    if (fx != nullptr) Effect_CallMethod(fx->Host(), name, 0, nullptr);
  }
}
