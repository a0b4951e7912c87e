/*
 * Owns the particle systems and finds them by handle in one of two stores: an indexed table for
 * handles given out here, and a sorted list with binary search for larger ones chosen by the
 * caller. Systems own their emitters and emitters their particles, so deleting a record frees what
 * is below it. ParticleSystem_Destroy clears the system, detaches its element and then removes the
 * record, while the registry functions touch only the stores.
 */
#include "runtime/particle/particle_system.h"

#include <algorithm>

#include "runtime/particle/particle_effects.h"
#include "runtime/particle/particle_layer.h"
#include "runtime/particle/particle_type.h"

int32_t g_ParticleEmitterCount = 0;

namespace {

struct Registry {
  std::vector<ParticleSystemInstance *> table;   // handles 0..0x7FFFFF; destroyed: null
  std::vector<ParticleSystemInstance *> sorted;  // caller-given handles, ascending
  ParticleSystemInstance *cache = nullptr;       // the last found in the sorted list
};

Registry &R() {
  static Registry registry;
  return registry;
}

// First entry of the sorted list whose handle is not below handle.
size_t LowerBound(int32_t handle) {
  const std::vector<ParticleSystemInstance *> &s = R().sorted;
  size_t lo = 0, hi = s.size();
  // Entries before lo are below handle and those from hi on are not, so the result is the list's
  // size when no entry qualifies.
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (s[mid]->handle < handle) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The destructors leave g_ParticleEmitterCount alone, so emitters in use have to go through here
// to keep it right.
void FreeEmitters(ParticleSystemInstance *p) {
  for (ParticleEmitter *e : p->emitters) {
    if (e != nullptr && e->in_use) --g_ParticleEmitterCount;
    delete e;
  }
  p->emitters.clear();
}

}  // namespace

ParticleEmitter::~ParticleEmitter() {
  for (Particle *particle : particles) delete particle;
}

ParticleSystemInstance::~ParticleSystemInstance() {
  for (ParticleEmitter *e : emitters) delete e;
}

ParticleSystemInstance *ParticleSystem_Get(int32_t handle) {
  if (handle < 0) return nullptr;
  Registry &r = R();
  if (handle <= kParticleTableHandleMax) {
    return size_t(handle) < r.table.size() ? r.table[size_t(handle)] : nullptr;
  }
  // Only the sorted list uses the cache; repeated calls for one system then skip the search.
  if (r.cache != nullptr && r.cache->handle == handle) return r.cache;
  const size_t at = LowerBound(handle);
  if (at < r.sorted.size() && r.sorted[at]->handle == handle) {
    r.cache = r.sorted[at];
    return r.cache;
  }
  return nullptr;
}

bool ParticleSystem_Exists(int32_t handle) { return ParticleSystem_Get(handle) != nullptr; }

// Fills the lowest hole first, so a destroyed system's handle is given out again: with 0 and 2
// live, the next is 1.
int32_t ParticleSystemRegistry_Add() {
  std::vector<ParticleSystemInstance *> &table = R().table;
  auto *p = new ParticleSystemInstance;
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i] == nullptr) {
      table[i] = p;
      p->handle = int32_t(i);
      return p->handle;
    }
  }
  table.push_back(p);
  p->handle = int32_t(table.size() - 1);
  return p->handle;
}

// LowerBound needs the list ascending, so the record goes in at its sorted place. An equal handle
// is not looked for here; the caller has to rule it out.
ParticleSystemInstance *ParticleSystemRegistry_Insert(int32_t handle) {
  auto *p = new ParticleSystemInstance;
  p->handle = handle;
  std::vector<ParticleSystemInstance *> &s = R().sorted;
  s.insert(s.begin() + std::ptrdiff_t(LowerBound(handle)), p);
  return p;
}

void ParticleSystemRegistry_Remove(int32_t handle) {
  Registry &r = R();
  if (handle < 0) return;
  if (handle <= kParticleTableHandleMax) {
    if (size_t(handle) >= r.table.size()) return;
    delete r.table[size_t(handle)];
    // The slot stays as a hole, since the index is the handle and later systems must keep theirs.
    r.table[size_t(handle)] = nullptr;
    return;
  }
  const size_t at = LowerBound(handle);
  if (at >= r.sorted.size() || r.sorted[at]->handle != handle) return;
  // The cache would otherwise point at the deleted record.
  if (r.cache == r.sorted[at]) r.cache = nullptr;
  delete r.sorted[at];
  r.sorted.erase(r.sorted.begin() + std::ptrdiff_t(at));
}

// Leaves elements, effects and the emitter count untouched, which is why ParticleSystem_DestroyAll
// destroys each system first.
void ParticleSystemRegistry_Clear() {
  Registry &r = R();
  for (ParticleSystemInstance *p : r.table) delete p;
  for (ParticleSystemInstance *p : r.sorted) delete p;
  r.table.clear();
  r.sorted.clear();
  r.cache = nullptr;
}

std::vector<ParticleSystemInstance *> ParticleSystem_All() {
  std::vector<ParticleSystemInstance *> all;
  for (ParticleSystemInstance *p : R().table) {
    if (p != nullptr) all.push_back(p);
  }
  for (ParticleSystemInstance *p : R().sorted) all.push_back(p);
  return all;
}

void ParticleSystem_Clear(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  FreeEmitters(p);
  const int32_t element = p->element_id;
  const bool roomEnd = p->destroy_at_room_end;
  // Settings are copied one by one from a fresh record. The handle, element_id and
  // destroy_at_room_end of p are not among them, so the system keeps its element in the room. A
  // new setting needs its own line here to be reset.
  ParticleSystemInstance defaults;
  defaults.handle = p->handle;
  defaults.element_id = element;
  defaults.destroy_at_room_end = roomEnd;
  p->asset_index = defaults.asset_index;
  p->old_to_new = defaults.old_to_new;
  p->depth = defaults.depth;
  p->origin_x = defaults.origin_x;
  p->origin_y = defaults.origin_y;
  p->x = defaults.x;
  p->y = defaults.y;
  p->auto_update = defaults.auto_update;
  p->auto_draw = defaults.auto_draw;
  p->colour = defaults.colour;
  p->alpha = defaults.alpha;
  p->angle = defaults.angle;
  p->global_space = defaults.global_space;
  std::copy(std::begin(defaults.matrix), std::end(defaults.matrix), p->matrix);
}

void ParticleSystem_Destroy(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  ParticleSystem_Clear(handle);
  ParticleEffect_ForgetSystem(handle);
  // An element left behind would show whichever system takes the handle next.
  ParticleSystem_RemoveElement(p);
  // Comes last because it deletes p, which the element's removal still needs.
  ParticleSystemRegistry_Remove(handle);
}

void ParticleSystem_DestroyAll() {
  // Walks a copy, as each destroy changes the registry. The clear that follows also drops the
  // empty table slots, so handles start again from 0.
  for (ParticleSystemInstance *p : ParticleSystem_All()) ParticleSystem_Destroy(p->handle);
  ParticleSystemRegistry_Clear();
}

void ParticleSystem_ClearParticles(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  for (ParticleEmitter *e : p->emitters) {
    // Spare records above particle_count are freed too; the emitters and their settings stay.
    for (Particle *particle : e->particles) delete particle;
    e->particles.clear();
    e->particles.shrink_to_fit();
    e->particle_count = 0;
  }
}

int32_t ParticleSystem_ParticleCount(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return 0;
  int32_t count = 0;
  for (ParticleEmitter *e : p->emitters) count += e->particle_count;
  return count;
}

int32_t ParticleSystem_SlotCount() { return int32_t(R().table.size() + R().sorted.size()); }

// Positions count the table first, holes included: 4 table slots with 1 and 2 live, plus one
// sorted system, give 3 live, highest 4 and 5 slots.
int32_t ParticleSystem_GetStats(int32_t *highest, int32_t *slots) {
  Registry &r = R();
  int32_t live = 0;
  *highest = -1;
  for (size_t i = 0; i < r.table.size(); ++i) {
    if (r.table[i] == nullptr) continue;
    ++live;
    *highest = int32_t(i);
  }
  for (size_t i = 0; i < r.sorted.size(); ++i) {
    ++live;
    *highest = int32_t(r.table.size() + i);
  }
  *slots = ParticleSystem_SlotCount();
  return live;
}

// Declares p and returns from the enclosing void function when the handle is unknown. It expands
// to several statements, so it cannot be the body of an unbraced if.
#define WITH_SYSTEM(handle)                               \
  ParticleSystemInstance *p = ParticleSystem_Get(handle); \
  if (p == nullptr) return

void ParticleSystem_SetPosition(int32_t handle, float x, float y) {
  WITH_SYSTEM(handle);
  p->x = x;
  p->y = y;
}
void ParticleSystem_SetAngle(int32_t handle, float angle) {
  WITH_SYSTEM(handle);
  p->angle = angle;
}
void ParticleSystem_SetColour(int32_t handle, int32_t colour, float alpha) {
  WITH_SYSTEM(handle);
  p->colour = colour;
  p->alpha = alpha;
}
void ParticleSystem_SetGlobalSpace(int32_t handle, bool flag) {
  WITH_SYSTEM(handle);
  p->global_space = flag;
}
void ParticleSystem_SetDrawOrder(int32_t handle, bool oldToNew) {
  WITH_SYSTEM(handle);
  p->old_to_new = oldToNew;
}
void ParticleSystem_SetAutoUpdate(int32_t handle, bool flag) {
  WITH_SYSTEM(handle);
  p->auto_update = flag;
}
void ParticleSystem_SetAutoDraw(int32_t handle, bool flag) {
  WITH_SYSTEM(handle);
  p->auto_draw = flag;
}
// The reference to an array of 16 makes the compiler refuse an array of another size.
void ParticleSystem_SetMatrix(int32_t handle, const float (&matrix)[16]) {
  WITH_SYSTEM(handle);
  std::copy(std::begin(matrix), std::end(matrix), p->matrix);
}
