// The legacy effect builtins: effect_create_below / _above / _layer / _depth and
// effect_clear. None sets a result.
#include "runtime/particle/builtins/particle_effect_builtins.h"

#include "runtime/particle/builtins/particle_system_builtins.h"
#include "runtime/particle/particle_effects.h"
#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_system.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

// The fields are grouped by type, not in script order, so fill them by name as Read does.
struct EffectArgs {
  int32_t kind, size, colour;
  float x, y;
};

// kind, x, y, size, colour from argument `first` on.
EffectArgs Read(const RValue* args, int first) {
  EffectArgs e{};
  // Separate statements fix the reading order, so with several bad arguments the leftmost is met
  // first.
  e.kind = QkGetInt32(args, first);
  e.x = QkGetFloat(args, first + 1);
  e.y = QkGetFloat(args, first + 2);
  e.size = QkGetInt32(args, first + 3);
  e.colour = QkGetInt32(args, first + 4);
  return e;
}

void F_Below(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const EffectArgs e = Read(args, 0);
  // Has to come before BelowSystem() is asked for its handle, as the shared systems may not exist
  // yet.
  ParticleEffect_EnsureSystems();
  ParticleEffect_Create(ParticleEffect_BelowSystem(), e.kind, e.size, e.colour, e.x, e.y);
}

void F_Above(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const EffectArgs e = Read(args, 0);
  ParticleEffect_EnsureSystems();
  ParticleEffect_Create(ParticleEffect_AboveSystem(), e.kind, e.size, e.colour, e.x, e.y);
}

// The layer's own effect system, made (not persistent) when it has none.
void OnLayer(CLayer* layer, const EffectArgs& e) {
  // Testing for existence covers both a layer that never had an effect system and one whose system
  // was destroyed. The new handle is stored on the layer, so later effects there share one system.
  if (!ParticleSystem_Exists(layer->effectSystem)) layer->effectSystem = ParticleSystem_Create(layer->id, false, -1);
  ParticleEffect_Create(layer->effectSystem, e.kind, e.size, e.colour, e.x, e.y);
}

void F_Layer(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CLayer* layer = ParticleBuiltin_LayerArg(args, 0);
  // Read before the null test, so the effect's arguments are checked even when the layer is
  // missing.
  const EffectArgs e = Read(args, 1);
  if (layer == nullptr) {
    Code_Error("Specified layer does not exist");
    return;
  }
  OnLayer(layer, e);
}

void F_Depth(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t depth = QkGetInt32(args, 0);
  const EffectArgs e = Read(args, 1);
  CRoom* room = Layer_GetTargetRoom();
  if (room == nullptr) return;
  // Reuses a layer already at this depth and makes a dynamic one only when there is none, so
  // repeated effects at one depth do not pile up layers. Without a target room nothing is created.
  CLayer* layer = room->GetLayerAtDepth(depth, true);
  if (layer == nullptr) layer = room->CreateDynamicLayer(depth);
  if (layer != nullptr) OnLayer(layer, e);
}

void F_Clear(RValue&, CInstance*, CInstance*, int, RValue*) { ParticleEffect_ClearAll(); }

const BuiltinRow kRows[] = {
    {"effect_create_below", F_Below, 5},
    {"effect_create_above", F_Above, 5},
    {"effect_create_layer", F_Layer, 6},
    {"effect_create_depth", F_Depth, 6},
    {"effect_clear", F_Clear, 0},
};

}  // namespace

BuiltinGroup ParticleEffect_Builtins() { return BuiltinGroup_Of(kRows); }
