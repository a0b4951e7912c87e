#include "runtime/run/layer_effect_step.h"

#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/gfx/filter_host.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"

void LayerEffects_Step(CRoom* room) {
  const int32_t frame = EffectSurfaces_Frame();
  for (CLayer* layer = room != nullptr ? room->layerHead : nullptr; layer != nullptr; layer = layer->next) {
    layer->effectEnabled = layer->effectRequested;
    if (layer->effectEnabled == 0 || layer->visible == 0) continue;
    const EffectInstance* fx = EffectInstance_From(&layer->effect);
    FilterHost* filter = fx != nullptr ? FilterHost_Of(fx->Host()) : nullptr;
    if (filter == nullptr || filter->LastStepFrame() == frame) continue;
    filter->Step();
    filter->SetLastStepFrame(frame);
  }
  EffectSurfaces_Trim();
  EffectSurfaces_AdvanceFrame();
}
