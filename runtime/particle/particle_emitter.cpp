// Emitters of a system: slots that are reused only once free (not in use and
// no longer draining), their settings, and the delay and interval draws.
#include <cmath>

#include "runtime/particle/particle_system.h"
#include "runtime/platform/console.h"
#include "runtime/platform/random.h"

namespace {

// The emitter slot, in use or not, or null.
ParticleEmitter *Slot(int32_t handle, int32_t id) {
  // An id is an index into the system's emitter list. Destroying an emitter leaves its slot in
  // place, so the other ids stay valid.
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr || id < 0 || id >= p->EmitterCount()) return nullptr;
  return p->emitters[size_t(id)];
}

// lo plus a draw over the range: whole frames below the truncated range for
// unit 1, a real in [0, range) otherwise.
double Draw(double min, double max, int32_t unit) {
  // The bounds may come in either order: 5 and 2 draw like 2 and 5.
  const double lo = std::min(min, max);
  const double r = std::max(min, max) - lo;
  // No span (also a NaN or an infinite one): the low end.
  if (!(r > 0) || !std::isfinite(r)) return lo;
  if (unit == 1) {
    // Converting a double too large for int64_t is undefined, hence the cap. Bounds 10 and 15 with
    // unit 1 give 10 to 14, never 15, and a range of 0.5 truncates to 0 and gives the low end.
    const auto whole = r >= 4.6e18 ? int64_t(4.6e18) : int64_t(r);
    return whole <= 0 ? lo : lo + double(Random_NextBelow(whole));
  }
  return lo + Random_NextDouble(r);
}

}  // namespace

ParticleEmitter *ParticleEmitter_Get(int32_t handle, int32_t id) {
  ParticleEmitter *e = Slot(handle, id);
  // Hides slots that are free or draining, so the functions built on this one ignore a destroyed
  // emitter.
  return e != nullptr && e->in_use ? e : nullptr;
}

// Resets the settings only. in_use and the particles are left alone, so ParticleEmitter_Clear
// keeps the emitter, its id and what it has already emitted.
void ParticleEmitter_ResetRecord(ParticleEmitter *e) {
  e->draining = false;
  e->name.clear();
  e->enabled = true;
  e->mode = -1;
  e->number = 0;
  e->relative = false;
  e->delay_min = e->delay_max = e->delay_remaining = 0;
  e->interval_min = e->interval_max = e->interval_remaining = 0;
  e->delay_unit = e->interval_unit = 1;
  e->xmin = e->xmax = e->ymin = e->ymax = 0;
  e->distribution = 0;
  e->shape = 0;
  e->particle_type = 0;
}

int32_t ParticleEmitter_Create(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return -1;
  int32_t id = -1;
  for (int32_t i = 0; i < p->EmitterCount(); ++i) {
    const ParticleEmitter *e = p->emitters[size_t(i)];
    // A draining slot still holds particles of its former emitter. Reusing it would clear the
    // draining mark and hand those particles to the new one.
    if (!e->in_use && !e->draining) {
      id = i;
      break;
    }
  }
  if (id < 0) {
    // The list holds pointers, so growing it does not move existing records and a ParticleEmitter
    // pointer stays good.
    p->emitters.push_back(new ParticleEmitter);
    id = p->EmitterCount() - 1;
  }
  ParticleEmitter *e = p->emitters[size_t(id)];
  e->in_use = true;
  ParticleEmitter_ResetRecord(e);
  // Counts emitters in use over all systems, so it must change exactly where in_use does: up here,
  // down in ParticleEmitter_Destroy.
  ++g_ParticleEmitterCount;
  return id;
}

void ParticleEmitter_Clear(int32_t handle, int32_t id) {
  if (ParticleEmitter *e = ParticleEmitter_Get(handle, id)) ParticleEmitter_ResetRecord(e);
}

void ParticleEmitter_Destroy(int32_t handle, int32_t id) {
  ParticleEmitter *e = ParticleEmitter_Get(handle, id);
  if (e == nullptr) return;
  e->name.clear();
  e->in_use = false;
  // The record and its particles stay, and the draining mark keeps them drawn and the slot
  // reserved. A second call finds no emitter in use and returns above, so the count drops only
  // once.
  e->draining = true;
  --g_ParticleEmitterCount;
}

void ParticleEmitter_DestroyAll(int32_t handle) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) return;
  for (int32_t i = p->EmitterCount() - 1; i >= 0; --i) ParticleEmitter_Destroy(handle, i);
}

bool ParticleEmitter_Exists(int32_t handle, int32_t id) { return ParticleEmitter_Get(handle, id) != nullptr; }

void ParticleEmitter_Enable(int32_t handle, int32_t id, bool flag) {
  if (ParticleEmitter *e = ParticleEmitter_Get(handle, id)) e->enabled = flag;
}

void ParticleEmitter_SetRegion(int32_t handle, int32_t id, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution) {
  ParticleEmitter *e = ParticleEmitter_Get(handle, id);
  if (e == nullptr) return;
  e->xmin = xmin;
  e->xmax = xmax;
  e->ymin = ymin;
  e->ymax = ymax;
  e->shape = shape;
  e->distribution = distribution;
}

void ParticleEmitter_SetRelative(int32_t handle, int32_t id, bool flag) {
  if (ParticleEmitter *e = ParticleEmitter_Get(handle, id)) e->relative = flag;
}

// Unlike the setters that return silently, this one reports a bad system or emitter on the
// console, if there is one.
void ParticleEmitter_Stream(int32_t handle, int32_t id, int32_t particleType, float number) {
  ParticleSystemInstance *p = ParticleSystem_Get(handle);
  if (p == nullptr) {
    if (g_Console != nullptr) g_Console->Output("part_emitter_stream :: particle system does not exist!");
    return;
  }
  if (id < 0 || id >= p->EmitterCount()) {
    if (g_Console != nullptr) g_Console->Output("part_emitter_stream :: specified emitter does not exist");
    return;
  }
  ParticleEmitter *e = p->emitters[size_t(id)];
  e->particle_type = particleType;
  e->number = number;
}

// Draws a fresh random wait from the stored bounds, so repeated restarts vary unless both bounds
// are equal.
void ParticleEmitter_RestartDelay(ParticleEmitter *e) {
  e->delay_remaining = Draw(e->delay_min, e->delay_max, e->delay_unit);
}

void ParticleEmitter_RestartInterval(ParticleEmitter *e) {
  e->interval_remaining = Draw(e->interval_min, e->interval_max, e->interval_unit);
}

void ParticleEmitter_SetDelay(int32_t handle, int32_t id, float min, float max, int32_t unit) {
  ParticleEmitter *e = ParticleEmitter_Get(handle, id);
  if (e == nullptr) return;
  e->delay_min = min;
  e->delay_max = max;
  e->delay_unit = unit;
  // The new bounds take effect at once: whatever was left of the old delay is replaced. The bounds
  // and the unit must be stored first because the draw reads them.
  ParticleEmitter_RestartDelay(e);
}

void ParticleEmitter_SetInterval(int32_t handle, int32_t id, float min, float max, int32_t unit) {
  ParticleEmitter *e = ParticleEmitter_Get(handle, id);
  if (e == nullptr) return;
  e->interval_min = min;
  e->interval_max = max;
  e->interval_unit = unit;
  // As with the delay, the running interval is dropped and drawn again from the new bounds.
  ParticleEmitter_RestartInterval(e);
}
