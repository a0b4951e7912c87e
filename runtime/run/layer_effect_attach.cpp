/*
 * Gives the layers of every room their effects and takes them away again. A layer's effect comes
 * from its room data when that names a type, and otherwise from the layer's own name if it has a
 * known prefix. Each layer served is recorded in its room, and that record is what detaching goes
 * by.
 */
#include "runtime/run/layer_effect_attach.h"

#include <cstring>
#include <string>

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/effect_instance.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/sprite/sprite.h"

namespace {

// On a null effect the layer and the room's record stay untouched, and false tells Attach to store
// no parameters.
bool Give(CRoom* room, CLayer* layer, EffectInstance* fx) {
  if (fx == nullptr) return false;
  RValue value;
  value.obj = fx;
  value.flags = 0;
  value.kind = VALUE_OBJECT;
  layer->SetEffect(value);
  room->AddEffectLayerId(layer->id);
  return true;
}

// A parameter of the room data onto the host: floats, or texts naming sprites.
void StoreParameter(EffectInstance* fx, const LayerEffectParam& p) {
  if (p.name == nullptr || p.values == nullptr || p.valueCount <= 0) return;
  EffectValueBlock block;
  for (int32_t i = 0; i < p.valueCount; ++i) {
    // The type decides how the untyped array is read: text pointers for samplers, floats for
    // everything else, integer types included.
    if (p.type == EFFECT_PARAM_SAMPLER) {
      const char* name = static_cast<char* const*>(p.values)[i];
      // A null name still takes a place, so the block holds as many entries as valueCount says.
      block.sprites.emplace_back(name != nullptr ? name : "");
    } else {
      block.numbers.push_back(static_cast<const float*>(p.values)[i]);
    }
  }
  fx->SetParameterValues(p.name, p.type, p.valueCount, block);
}

bool NamedForEffect(const char* name) {
  return name != nullptr && (std::strncmp(name, "effect_", 7) == 0 || std::strncmp(name, "filter_", 7) == 0);
}

void Attach(CRoom* room, CLayer* layer) {
  const LayerEffectInfo* info = layer->effectInfo;
  // A named type settles the matter: if its creation fails, the layer's name is not tried instead.
  if (info != nullptr && info->typeName != nullptr && *info->typeName != '\0') {
    EffectInstance* fx = EffectsManager_CreateEffect(info->typeName);
    if (!Give(room, layer, fx)) return;
    for (int32_t i = 0; i < info->paramCount; ++i) StoreParameter(fx, info->params[i]);
    // Stored after the room's own parameters, so it has the last word on this member.
    fx->SetParameterValues(kEffectSingleLayerMember, EFFECT_PARAM_INT, 1,
                           EffectValueBlock::One(info->affectsSingleLayer != 0 ? 1 : 0));
    return;
  }
  if (NamedForEffect(layer->name) && RValue_Kind(&layer->effect) == VALUE_UNDEFINED) {
    // Built in two steps: GCC 12 warns wrongly (-Wrestrict) on "_" + name.
    std::string name = "_";
    // A layer "effect_glow" asks for the effect "_effect_glow".
    name += layer->name;
    Give(room, layer, EffectsManager_CreateEffect(name.c_str()));
  }
}

}  // namespace

void LayerEffects_AttachAll() {
  for (int32_t i = 0; i < Room_Count(); ++i) {
    CRoom* room = Room_Data(i);
    if (room == nullptr) continue;
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) Attach(room, layer);
  }
}

void LayerEffects_DetachAll() {
  for (int32_t i = 0; i < Room_Count(); ++i) {
    CRoom* room = Room_Data(i);
    if (room == nullptr) continue;
    for (const int32_t id : room->effectLayerIds) {
      for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        if (layer->id != id) continue;
        RValue none;
        RValue_SetUndefined(&none);
        layer->SetEffect(none);
      }
    }
    // Cleared only after the loop, which is still iterating over this list.
    room->ClearEffectLayerIds();
  }
}
