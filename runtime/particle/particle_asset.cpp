/*
 * Keeps the global lists of particle-system and emitter assets and turns those assets into live
 * particles. A system asset refers to its emitters by index into the emitter list, so lookups go
 * through the Get functions, which give null for an empty or out-of-range entry.
 * ParticleSystemAsset_CreateInstance copies the emitters into a new system, while
 * ParticleSystem_BurstAsset emits once into an existing one. Both walk the asset's emitters from
 * last to first, so their emitter numbering agrees.
 */
#include "runtime/particle/particle_asset.h"

#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/console.h"
#include "runtime/run/layer.h"

namespace {

struct Lists {
  std::vector<ParticleSystemAsset *> systems;
  std::vector<ParticleEmitter *> emitters;
};

// The lists are built on the first call, so callers do not depend on the order in which static
// objects are initialised.
Lists &L() {
  static Lists lists;
  return lists;
}

void Say(const char *text) {
  // Without a console the message is dropped. The text goes through "%s", so a percent sign in it
  // prints as it is.
  if (g_Console != nullptr) g_Console->Output("%s", text);
}

// One emitter of a fresh instance, copied from its asset.
void AddEmitterFrom(int32_t handle, const ParticleEmitter &a) {
  const int32_t id = ParticleEmitter_Create(handle);
  ParticleEmitter *e = ParticleEmitter_Get(handle, id);
  if (e == nullptr) return;
  e->name = a.name;
  e->enabled = a.enabled;
  e->mode = a.mode;
  e->number = a.number;
  e->relative = a.relative;
  e->xmin = a.xmin;
  e->xmax = a.xmax;
  e->ymin = a.ymin;
  e->ymax = a.ymax;
  e->distribution = a.distribution;
  e->shape = a.shape;
  e->particle_type = a.particle_type;
  // The delay has to be set before delay_remaining is tested below, since that test decides
  // whether a burst happens now.
  ParticleEmitter_SetDelay(handle, id, float(a.delay_min), float(a.delay_max), a.delay_unit);
  ParticleEmitter_SetInterval(handle, id, float(a.interval_min), float(a.interval_max), a.interval_unit);
  // A disabled emitter still gets its settings and keeps its place in the numbering, but starts
  // nothing.
  if (!a.enabled) return;
  // Mode 0 streams at once; any other mode bursts here only if no delay is left to wait for.
  if (a.mode == 0) {
    ParticleEmitter_Stream(handle, id, a.particle_type, a.number);
  } else if (e->delay_remaining <= 0) {
    ParticleEmitter_Burst(handle, id, a.particle_type, a.number);
  }
}

}  // namespace

void ParticleSystemAsset::SetName(const char *text) {
  // Null and "" stay distinct: Name() gives null for the first and an empty string for the second.
  hasName = text != nullptr;
  nameText = text != nullptr ? text : "";
}

const std::vector<ParticleSystemAsset *> &ParticleSystem_Assets() { return L().systems; }
const std::vector<ParticleEmitter *> &ParticleEmitter_Assets() { return L().emitters; }

bool ParticleSystemAsset_Exists(int32_t index) { return ParticleSystemAsset_Get(index) != nullptr; }

ParticleSystemAsset *ParticleSystemAsset_Get(int32_t index) {
  const auto &s = L().systems;
  return index >= 0 && size_t(index) < s.size() ? s[size_t(index)] : nullptr;
}

ParticleEmitter *ParticleEmitterAsset_Get(int32_t index) {
  const auto &e = L().emitters;
  return index >= 0 && size_t(index) < e.size() ? e[size_t(index)] : nullptr;
}

int32_t ParticleSystemAsset_Append(ParticleSystemAsset *asset) {
  L().systems.push_back(asset);
  // The index is the entry's position: the first asset in an empty list gets 0, and empty entries
  // count too.
  asset->index = int32_t(L().systems.size() - 1);
  return asset->index;
}

void ParticleSystemAsset_AppendEmpty() { L().systems.push_back(nullptr); }

int32_t ParticleEmitterAsset_Place(ParticleEmitter *emitter) {
  auto &list = L().emitters;
  // Entries emptied by ParticleSystemAsset_Free are filled first, so unlike system indices,
  // emitter indices can be used again.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == nullptr) {
      list[i] = emitter;
      return int32_t(i);
    }
  }
  list.push_back(emitter);
  return int32_t(list.size() - 1);
}

void ParticleEmitterAsset_Append(ParticleEmitter *emitter) { L().emitters.push_back(emitter); }

void ParticleSystemAsset_Free(int32_t index) {
  ParticleSystemAsset *asset = ParticleSystemAsset_Get(index);
  if (asset == nullptr) return;
  // The entry is emptied, not erased, because erasing would shift the index of every later asset.
  L().systems[size_t(index)] = nullptr;
  for (int32_t e : asset->owned_emitters) {
    if (ParticleEmitter *record = ParticleEmitterAsset_Get(e)) {
      delete record;
      // Clearing the entry also means that an emitter index listed twice is deleted only once: the
      // second lookup gives null.
      L().emitters[size_t(e)] = nullptr;
    }
  }
  for (int32_t t : asset->owned_types) ParticleType_Destroy(t);
  delete asset;
}

void ParticleAssets_Reset() {
  for (ParticleSystemAsset *a : L().systems) delete a;
  for (ParticleEmitter *e : L().emitters) delete e;
  L().systems.clear();
  L().emitters.clear();
}

int32_t ParticleSystemAsset_CreateInstance(const ParticleSystemAsset *asset, int32_t layerId, bool persistent,
                                           CLayerParticleElement *element, int32_t handle) {
  if (element != nullptr) {
    // On this path layerId is not used; the element and the system record are linked to each other
    // instead.
    handle = ParticleSystem_AddRecord(handle);
    ParticleSystemInstance *p = ParticleSystem_Get(handle);
    if (p == nullptr) return -1;
    element->systemHandle = handle;
    p->element_id = element->id;
    p->destroy_at_room_end = !persistent;
  } else {
    handle = ParticleSystem_Create(layerId, persistent, handle);
  }
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr || asset == nullptr) return handle;
  p->asset_index = asset->index;
  p->origin_x = float(asset->origin_x);
  p->origin_y = float(asset->origin_y);
  p->old_to_new = asset->draw_order == 0;
  p->global_space = asset->global_space;
  // Counts down without going below zero: the test sees the old value, so an empty list ends at
  // once. With emitters {5, 6, 7}, entry 7 is added first and becomes emitter 0.
  for (size_t i = asset->emitters.size(); i-- > 0;) {
    if (const ParticleEmitter *a = ParticleEmitterAsset_Get(asset->emitters[i])) AddEmitterFrom(handle, *a);
  }
  return handle;
}

void ParticleSystem_BurstAsset(int32_t handle, float x, float y, int32_t assetIndex) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) {
    Say("part_particles_burst :: particle system does not exist!");
    return;
  }
  const ParticleSystemAsset *asset = ParticleSystemAsset_Get(assetIndex);
  if (asset == nullptr) {
    Say("part_particles_burst :: particle system asset does not exist!");
    return;
  }
  const size_t n = asset->emitters.size();
  std::vector<int32_t> targets;
  // Enabled emitters are taken in id order and new ones are created for the shortfall. If the
  // asset has 3 emitters and the system has ids 0 to 2 with 1 disabled, the targets are 0, 2 and
  // one new emitter.
  for (int32_t id = 0; id < p->EmitterCount() && targets.size() < n; ++id) {
    const ParticleEmitter *e = ParticleEmitter_Get(handle, id);
    if (e != nullptr && e->enabled) targets.push_back(id);
  }
  while (targets.size() < n) targets.push_back(ParticleEmitter_Create(handle));
  for (size_t i = 0; i < n; ++i) {
    // Target 0 pairs with the asset's last emitter, as in CreateInstance. A missing or disabled
    // asset emitter still uses up its target, so the later pairs do not shift.
    const ParticleEmitter *a = ParticleEmitterAsset_Get(asset->emitters[n - 1 - i]);
    ParticleEmitter *target = ParticleEmitter_Get(handle, targets[i]);
    if (a == nullptr || !a->enabled || target == nullptr) continue;
    // The region moves by (x, y) and is passed as a corner and a size: xmin -10 and xmax 10 with x
    // 100 give a left edge of 90 and a width of 20.
    ParticleEmitter_Spawn(p, target, a->shape, a->distribution, a->particle_type, a->xmin + x, a->ymin + y,
                          a->xmax - a->xmin, a->ymax - a->ymin, a->number);
  }
}
