#include "runtime/run/layer_effect_step.h"

#include <vector>

#include "runtime/gfx/effect_instance.h"
#include "runtime/gfx/effect_script.h"
#include "runtime/gfx/effect_surfaces.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"

namespace {

// The layers that carry an effect, by id: an effect's script may create or
// destroy layers while it is called, so each is looked up again before its call.
std::vector<int32_t> EffectLayerIds(const CRoom* room) {
  std::vector<int32_t> ids;
  for (const CLayer* layer = room != nullptr ? room->layerHead : nullptr; layer != nullptr; layer = layer->next) {
    if (EffectInstance_From(&layer->effect) != nullptr) ids.push_back(layer->id);
  }
  return ids;
}

}  // namespace

void LayerEffects_Step(CRoom* room) {
  const int32_t frame = EffectSurfaces_Frame();
  for (CLayer* layer = room != nullptr ? room->layerHead : nullptr; layer != nullptr; layer = layer->next) {
    layer->effectEnabled = layer->effectRequested;
  }
  for (int32_t id : EffectLayerIds(room)) {
    CLayer* layer = room->GetLayerFromID(id);
    if (layer == nullptr || layer->effectEnabled == 0 || layer->visible == 0) continue;
    EffectInstance* fx = EffectInstance_From(&layer->effect);
    if (fx == nullptr || fx->LastStepFrame() == frame) continue;
    fx->SetLastStepFrame(frame);
    Effect_CallMethod(fx->Host(), "step", 0, nullptr);
  }
  EffectSurfaces_Trim();
  EffectSurfaces_AdvanceFrame();
}

void LayerEffects_CallOnLayers(CRoom* room, const char* name) {
  for (int32_t id : EffectLayerIds(room)) {
    CLayer* layer = room->GetLayerFromID(id);
    const EffectInstance* fx = layer != nullptr ? EffectInstance_From(&layer->effect) : nullptr;
    if (fx != nullptr) Effect_CallMethod(fx->Host(), name, 0, nullptr);
  }
}
