/*
 * Exposes particle systems, their particles and their emitters to scripts as the part_system_,
 * part_particles_ and part_emitter_ builtins. A typical call resolves the system handle first,
 * then the emitter within that system, then the remaining values from left to right, and hands
 * them to the particle runtime. Plain setters share two templates that take their argument types
 * from the runtime function itself. The order matters: an emitter index has meaning only inside
 * its system, and the first bad argument should be the one reported.
 */
#include "runtime/particle/builtins/particle_system_builtins.h"

#include <cmath>

#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/builtins/particle_builtin_args.h"
#include "runtime/particle/builtins/particle_asset_builtins.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_draw.h"
#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/particle/particle_update.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/frame.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"

namespace {

#define BUILTIN(name)                                                                             \
  void name([[maybe_unused]] RValue &result, CInstance *, CInstance *, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue *args)

bool IsValidHandle(int32_t handle) { return ParticleSystem_Exists(handle); }

// The strict form of the handle argument, with both quiet flags off. The destroy and exists
// builtins call the getter themselves because they need other flags.
int32_t SystemArg(const RValue *args, int i) {
  return QkGetRefChecked(args, i, kParticleSystemRefTag, IsValidHandle, false, false);
}
// The emitter of a system read first; -1 when the system does not exist.
int32_t EmitterArg(const RValue *args, int i, int32_t handle, bool quietRange = false) {
  // The index is checked against this system's own emitter table, so the handle has to be resolved
  // before this is called.
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return -1;
  return QkGetRef(args, i, kParticleEmitterRefTag, p->EmitterCount(), reinterpret_cast<void **>(p->emitters.data()),
                  quietRange, false);
}
float F(const RValue *args, int i) { return QkGetFloat(args, i); }

// The values an emitter setter takes after the system and the emitter.
template <typename... A>
std::tuple<A...> EmitterValues(void (*)(int32_t, int32_t, A...), const RValue *args) {
  // The function pointer is never called here; it is passed only so that A... can be deduced from
  // the setter's signature. Values start at args[2], after the system and the emitter.
  return ParticleBuiltin_Values<A...>(args, 2, std::index_sequence_for<A...>{});
}

// The asset argument, checked by the getter; when its error was swallowed, a
// second message and null (the caller makes an empty system).
const ParticleSystemAsset *AssetArg(const RValue *args, int i) {
  const int32_t index = QkGetRefChecked(args, i, kParticleAssetRefTag, ParticleSystemAsset_Exists, false, false);
  const ParticleSystemAsset *asset = ParticleSystemAsset_Get(index);
  if (asset == nullptr) {
    Code_Error("%s particle system resource %d does not exist", Function_GetName(g_CurrentBuiltin), index);
  }
  return asset;
}


// With no argument it makes an empty system, otherwise an instance of the asset. Layer -1 and
// persistent true are passed both ways.
BUILTIN(F_PartSystemCreate) {
  int32_t handle = -1;
  if (argc == 0) {
    handle = ParticleSystem_Create(-1, true, -1);
  } else {
    handle = ParticleSystemAsset_CreateInstance(AssetArg(args, 0), -1, true, nullptr, -1);
  }
  Result_SetRef(result, kParticleSystemRefTag, handle);
}

BUILTIN(F_PartSystemCreateLayer) {
  // The row's count is -1, so the minimum has to be tested here before args[0] is touched.
  if (argc < 1) {
    Code_Error("%s: Illegal argument count expected 1 got %d", Function_GetName(g_CurrentBuiltin), argc);
    return;
  }
  const CLayer *layer = ParticleBuiltin_LayerArg(args, 0);
  // ParticleBuiltin_LayerArg has already raised the error; the result is left unset.
  if (layer == nullptr) return;
  const int32_t layerId = layer->id;
  // Not persistent unless asked for, unlike part_system_create, which passes true. The && keeps
  // args[1] from being read when it was not given.
  const bool persistent = argc >= 2 && QkGetBool(args, 1);
  int32_t handle = -1;
  if (argc < 3) {
    handle = ParticleSystem_Create(layerId, persistent, -1);
  } else {
    handle = ParticleSystemAsset_CreateInstance(AssetArg(args, 2), layerId, persistent, nullptr, -1);
  }
  Result_SetRef(result, kParticleSystemRefTag, handle);
}

BUILTIN(F_PartSystemDrawIt) {
  const int32_t h = SystemArg(args, 0);
  // Tested again because SystemArg can return after its error was swallowed, with a handle that
  // names no system.
  if (ParticleSystem_Exists(h)) ParticleSystem_DrawIt(h);
}
BUILTIN(F_PartSystemGetLayer) {
  Result_SetReal(result, ParticleSystem_GetLayer(SystemArg(args, 0)));
}
BUILTIN(F_PartSystemLayer) {
  const int32_t h = SystemArg(args, 0);
  const CLayer *layer = ParticleBuiltin_LayerArg(args, 1);
  // The layer is stored by id, not by pointer, and a missing layer leaves the system where it was.
  if (layer != nullptr) ParticleSystem_SetLayer(h, layer->id);
}

// A setter of the system's values, read by the setter's parameter types.
template <auto Set>
BUILTIN(F_Set) {
  // The setter's signature decides how many values are read and of what type, so the count in its
  // row must equal the handle plus those values.
  ParticleBuiltin_Set(SystemArg, Set, args);
}

BUILTIN(F_PartParticlesBurst) {
  const int32_t h = SystemArg(args, 0);
  const float x = F(args, 1), y = F(args, 2);
  const int32_t asset = QkGetRefChecked(args, 3, kParticleAssetRefTag, ParticleSystemAsset_Exists, false, false);
  ParticleSystem_BurstAsset(h, x, y, asset);
}

BUILTIN(F_PartSystemUpdate) {
  const int32_t h = SystemArg(args, 0);
  // Scales the frame time by a millionth, so 16667 becomes about 0.016667. The product is made in
  // double and narrowed once at the end.
  ParticleSystem_Update(h, float(double(g_RunDeltaTime) * 1e-6));
}

BUILTIN(F_PartSystemDestroy) {
  // Quiet about the range, so destroying a system that is already gone raises nothing from that
  // check; an argument of the wrong kind is still reported.
  ParticleSystem_Destroy(QkGetRefChecked(args, 0, kParticleSystemRefTag, IsValidHandle, true, false));
}
BUILTIN(F_PartSystemExists) {
  // Both flags are on: the question has to be answered with 0, not with an error, whatever is
  // passed.
  const int32_t h = QkGetRefChecked(args, 0, kParticleSystemRefTag, IsValidHandle, true, true);
  Result_SetReal(result, ParticleSystem_Exists(h) ? 1 : 0);
}
BUILTIN(F_PartSystemClear) { ParticleSystem_ClearReplacingElement(SystemArg(args, 0)); }

BUILTIN(F_PartParticlesCreate) {
  const int32_t h = SystemArg(args, 0);
  const float x = F(args, 1), y = F(args, 2);
  // Declarators in one statement are evaluated in order, so type is checked before number.
  const int32_t type = ParticleBuiltin_TypeArg(args, 3), number = QkGetInt32(args, 4);
  ParticleSystem_CreateParticles(h, x, y, type, number);
}
BUILTIN(F_PartParticlesCreateColour) {
  const int32_t h = SystemArg(args, 0);
  const float x = F(args, 1), y = F(args, 2);
  // Scripts pass the colour before the number, so the two land in args[4] and args[5].
  const int32_t type = ParticleBuiltin_TypeArg(args, 3), colour = QkGetInt32(args, 4), number = QkGetInt32(args, 5);
  ParticleSystem_CreateParticlesColour(h, x, y, type, colour, number);
}
BUILTIN(F_PartParticlesClear) { ParticleSystem_ClearParticles(SystemArg(args, 0)); }
BUILTIN(F_PartParticlesCount) { Result_SetReal(result, ParticleSystem_ParticleCount(SystemArg(args, 0))); }

BUILTIN(F_PartEmitterCreate) {
  Result_SetRef(result, kParticleEmitterRefTag, ParticleEmitter_Create(SystemArg(args, 0)));
}
BUILTIN(F_PartEmitterDestroy) {
  const int32_t h = QkGetRefChecked(args, 0, kParticleSystemRefTag, IsValidHandle, true, false);
  // A count of 0 and no table are passed because the index is not checked against the system here;
  // ParticleEmitter_Destroy receives both ids and the range error is silenced.
  const int32_t id = QkGetRef(args, 1, kParticleEmitterRefTag, 0, nullptr, true, false);
  ParticleEmitter_Destroy(h, id);
}
BUILTIN(F_PartEmitterDestroyAll) { ParticleEmitter_DestroyAll(SystemArg(args, 0)); }
BUILTIN(F_PartEmitterExists) {
  const int32_t h = QkGetRefChecked(args, 0, kParticleSystemRefTag, IsValidHandle, true, true);
  // As in part_emitter_destroy but silent on both counts, leaving the answer to
  // ParticleEmitter_Exists.
  const int32_t id = QkGetRef(args, 1, kParticleEmitterRefTag, 0, nullptr, true, true);
  Result_SetReal(result, ParticleEmitter_Exists(h, id) ? 1 : 0);
}
BUILTIN(F_PartEmitterClear) {
  const int32_t h = SystemArg(args, 0);
  // Stops before the emitter argument is read, since without a system there is no table to check
  // it against.
  if (!ParticleSystem_Exists(h)) return;
  ParticleEmitter_Clear(h, EmitterArg(args, 1, h));
}
// A setter of an emitter's values, read by the setter's parameter types; when
// no emitter is found nothing further is read.
template <auto Set>
BUILTIN(F_EmitterSet) {
  const int32_t h = SystemArg(args, 0);
  const int32_t id = EmitterArg(args, 1, h);
  if (id < 0) return;
  // The lambda is generic, so the tuple's types, taken from Set, reach it unchanged. A setter with
  // one value after the ids therefore has a row count of 3.
  std::apply([&](auto... values) { Set(h, id, values...); }, EmitterValues(Set, args));
}
BUILTIN(F_PartEmitterBurst) {
  const int32_t h = SystemArg(args, 0);
  const int32_t id = EmitterArg(args, 1, h);
  // Nothing after this is read for a missing emitter, so a bad particle type raises no second
  // error.
  if (id < 0) return;
  const int32_t type = ParticleBuiltin_TypeArg(args, 2);
  // Truncates toward zero but keeps the value a float: 2.9 becomes 2 and -2.9 becomes -2.
  ParticleEmitter_Burst(h, id, type, std::trunc(F(args, 3)));
}
BUILTIN(F_PartEmitterStream) {
  const int32_t h = SystemArg(args, 0);
  // A missing system stops here: its error was raised (or swallowed) already.
  if (!ParticleSystem_Exists(h)) return;
  const int32_t id = EmitterArg(args, 1, h);
  const int32_t type = ParticleBuiltin_TypeArg(args, 2);
  ParticleEmitter_Stream(h, id, type, std::trunc(F(args, 3)));
}

// Shared by the delay and interval builtins, whose setters have the same signature: two floats for
// the range and then the unit.
template <void (*Set)(int32_t, int32_t, float, float, int32_t)>
BUILTIN(F_PartEmitterClock) {
  const int32_t h = SystemArg(args, 0);
  const int32_t id = EmitterArg(args, 1, h);
  if (id < 0) return;
  const float min = F(args, 2), max = F(args, 3);
  const int32_t unit = QkGetInt32(args, 4);
  // The unsigned cast turns negative units into large numbers, so one comparison leaves just 0 and
  // 1 valid: -1 becomes 4294967295. The 5 in the message is the one-based position of args[4].
  if (uint32_t(unit) > 1)
    Code_Error("%s invalid argument %d expecting a time source unit", Function_GetName(g_CurrentBuiltin), 5);
  Set(h, id, min, max, unit);
}

// A count of -1 marks the builtins that look at argc themselves because they take optional
// arguments. The color and colour spellings share one function, so a change to either row belongs
// in both.
const BuiltinRow kRows[] = {
    {"part_system_create", F_PartSystemCreate, -1},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_Set<ParticleSystem_SetDrawOrder>, 2},
    {"part_system_depth", F_Set<ParticleSystem_SetDepth>, 2},
    {"part_system_color", F_Set<ParticleSystem_SetColour>, 3},
    {"part_system_colour", F_Set<ParticleSystem_SetColour>, 3},
    {"part_system_position", F_Set<ParticleSystem_SetPosition>, 3},
    {"part_system_angle", F_Set<ParticleSystem_SetAngle>, 2},
    {"part_system_automatic_update", F_Set<ParticleSystem_SetAutoUpdate>, 2},
    {"part_system_automatic_draw", F_Set<ParticleSystem_SetAutoDraw>, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawIt, 1},
    {"part_system_create_layer", F_PartSystemCreateLayer, -1},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
    {"part_system_global_space", F_Set<ParticleSystem_SetGlobalSpace>, 2},
    {"part_system_get_info", F_PartSystemGetInfo, 1},
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColour, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColour, 6},
    {"part_particles_burst", F_PartParticlesBurst, 4},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_enable", F_EmitterSet<ParticleEmitter_Enable>, 3},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_EmitterSet<ParticleEmitter_SetRegion>, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"part_emitter_delay", F_PartEmitterClock<ParticleEmitter_SetDelay>, 5},
    {"part_emitter_interval", F_PartEmitterClock<ParticleEmitter_SetInterval>, 5},
    {"part_emitter_relative", F_EmitterSet<ParticleEmitter_SetRelative>, 3},
};

}  // namespace

// Accepts a layer by name or by id, and raises the error itself when none is found, so callers
// only have to stop on null. Without a target room the layer counts as missing.
CLayer *ParticleBuiltin_LayerArg(const RValue *args, int i) {
  CRoom *room = Layer_GetTargetRoom();
  const char *builtin = Function_GetName(g_CurrentBuiltin);
  if (RValue_Kind(&args[i]) == VALUE_STRING) {
    const char *name = QkGetString(args, i);
    CLayer *layer = room != nullptr && name != nullptr ? room->GetLayerFromName(name) : nullptr;
    // Arguments are numbered from 1 in messages, hence i + 1.
    if (layer == nullptr) Code_Error("%s invalid argument %d layer name (%s) does not exist", builtin, i + 1, name);
    return layer;
  }
  // The room check comes afterwards, so an argument that is not a layer reference is dealt with by
  // the getter first.
  const int32_t id = QkGetRefValue(args, i, world_ref::kLayer, false);
  CLayer *layer = room != nullptr ? room->GetLayerFromID(id) : nullptr;
  if (layer == nullptr) Code_Error("%s invalid argument %d layer ID (%d) does not exist", builtin, i + 1, id);
  return layer;
}

BuiltinGroup ParticleSystem_Builtins() { return BuiltinGroup_Of(kRows); }
