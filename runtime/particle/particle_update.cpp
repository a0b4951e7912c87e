#include "runtime/particle/particle_update.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/random.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

// No element in a room yet: T(-origin) T(-position) R(angle) T(position), for
// row vectors.
void ComputeMatrix(ParticleSystemInstance *p) {
  const double a = p->angle / kDegrees;
  const auto c = float(std::cos(a)), s = float(std::sin(a));
  const float tx = -p->origin_x - p->x, ty = -p->origin_y - p->y;
  float *m = p->matrix;
  m[0] = c;
  m[1] = -s;
  m[4] = s;
  m[5] = c;
  m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0;
  m[10] = m[15] = 1;
  m[12] = tx * c + ty * s + p->x;
  m[13] = -tx * s + ty * c + p->y;
}

// The n rule of step and death particles: n > 0 makes n, n < 0 one with chance
// 1/|n|.
int32_t Count(int32_t n) {
  if (n > 0) return n;
  if (n < 0) return int32_t(double(std::abs(int64_t(n))) * Random_NextDouble(1)) == 0 ? 1 : 0;
  return 0;
}

float Triangle(double t) { return float((t > 2 ? 4 - t : t) - 1); }

float Step(int32_t unit, float stepSeconds) { return unit == 1 ? 1.0f : stepSeconds; }

}  // namespace

void ParticleEmitter_UpdateLife(int32_t handle, int32_t id) {
  ParticleSystemInstance *system = ParticleSystem_Get(handle);
  if (system == nullptr || id < 0 || id >= system->EmitterCount()) return;
  ParticleEmitter *e = system->emitters[size_t(id)];
  int32_t added = 0;
  for (int32_t j = 0; j < e->particle_count; ++j) {
    Particle *p = e->particles[size_t(j)];
    p->age += 1;
    const ParticleType *t = ParticleType_Get(p->type);
    // Copies: adding particles may move the array.
    const float x = p->x, y = p->y;
    const int32_t type = p->type;
    if (p->age >= p->life) {
      p->alive = false;
      if (t != nullptr && t->death_number != 0) {
        const int32_t n = Count(t->death_number);
        for (int32_t k = 0; k < n && added < kMaxParticlesAddedPerPass; ++k, ++added) {
          ParticleEmitter_AddAt(system, e, t->death_type, x, y);
        }
      }
    }
    if (t != nullptr && e->particles[size_t(j)]->alive && t->step_number != 0) {
      if (t->step_type == type) {
        Code_Error("Error: a particle cannot spawn another of the same type");
        return;
      }
      const int32_t n = Count(t->step_number);
      for (int32_t k = 0; k < n && added < kMaxParticlesAddedPerPass; ++k, ++added) {
        ParticleEmitter_AddAt(system, e, t->step_type, x, y);
      }
    }
  }
  // Live particles move down over the dead ones, in order; records stay in
  // their slots.
  int32_t live = 0;
  for (int32_t j = 0; j < e->particle_count; ++j) {
    Particle *p = e->particles[size_t(j)];
    if (!p->alive) continue;
    if (live != j) *e->particles[size_t(live)] = *p;
    ++live;
  }
  e->particle_count = live;
}

void ParticleEmitter_UpdateMotion(int32_t handle, int32_t id) {
  ParticleSystemInstance *system = ParticleSystem_Get(handle);
  if (system == nullptr || id < 0 || id >= system->EmitterCount()) return;
  ParticleEmitter *e = system->emitters[size_t(id)];
  for (int32_t j = 0; j < e->particle_count; ++j) {
    Particle *p = e->particles[size_t(j)];
    const ParticleType *t = ParticleType_Get(p->type);
    if (t == nullptr) continue;
    p->xprevious = p->x;
    p->yprevious = p->y;
    p->speed = std::max(0.0f, p->speed + t->speed_incr);
    p->direction += t->dir_incr;
    p->angle += t->ang_incr;
    if (t->gravity_amount != 0) {
      const double a = p->direction / kDegrees, b = t->gravity_direction / kDegrees;
      const double gx = std::cos(b) * t->gravity_amount + std::cos(a) * p->speed;
      const double gy = -std::sin(b) * t->gravity_amount - std::sin(a) * p->speed;
      double direction;
      if (gx == 0) {
        direction = gy > 0 ? 270 : 90;
      } else {
        const double d = std::atan2(gy, gx) * kDegrees;
        direction = d > 0 ? 360 - d : -d;
      }
      direction -= std::floor(direction / 360) * 360;
      p->direction = float(direction);
      p->speed = float(std::sqrt(gx * gx + gy * gy));
    }
    const double s = p->seed, g = p->age;
    const float w1 = Triangle(std::fmod(g + 3 * s, 24) / 6);
    const float w2 = Triangle(std::fmod(g + 4 * s, 20) / 5);
    const double direction = (p->direction + w1 * t->dir_wiggle) / kDegrees;
    const double speed = p->speed + w2 * t->speed_wiggle;
    p->x += float(std::cos(direction) * speed);
    p->y -= float(std::sin(direction) * speed);
  }
}

void ParticleEmitter_UpdateAppearance(int32_t handle, int32_t id) {
  ParticleSystemInstance *system = ParticleSystem_Get(handle);
  if (system == nullptr || id < 0 || id >= system->EmitterCount()) return;
  ParticleEmitter *e = system->emitters[size_t(id)];
  for (int32_t j = 0; j < e->particle_count; ++j) {
    Particle *p = e->particles[size_t(j)];
    const ParticleType *t = ParticleType_Get(p->type);
    if (t == nullptr) continue;
    p->size_x = std::max(0.0f, p->size_x + t->size_incr_x);
    p->size_y = std::max(0.0f, p->size_y + t->size_incr_y);
    Particle_ComputeColour(p);
    const float u = p->life <= 0 ? 1.0f : 2.0f * float(p->age) / float(p->life);
    p->alpha =
        u < 1 ? (1 - u) * t->alpha_start + u * t->alpha_middle : (2 - u) * t->alpha_middle + (u - 1) * t->alpha_end;
    const CSprite *sprite = t->sprite >= 0 && Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
    if (sprite == nullptr || sprite->frameCount < 1) continue;
    if (!t->animate) {
      p->subimage = float(p->start_subimage);
    } else if (t->stretch) {
      p->subimage =
          float(p->start_subimage) + (p->life != 0 ? float(p->age) * float(sprite->frameCount) / float(p->life) : 0.0f);
    } else {
      p->subimage += 1;
    }
  }
}

void ParticleSystem_Update(int32_t handle, float stepSeconds) {
  ParticleSystemInstance *system = ParticleSystem_Get(handle);
  if (system == nullptr) return;
  ComputeMatrix(system);
  for (int32_t id = 0; id < system->EmitterCount(); ++id) {
    ParticleEmitter *e = system->emitters[size_t(id)];
    if (!e->enabled || (!e->in_use && !e->draining)) continue;
    ParticleEmitter_UpdateLife(handle, id);
    ParticleEmitter_UpdateMotion(handle, id);
    ParticleEmitter_UpdateAppearance(handle, id);
    if (e->delay_remaining > 0) {
      e->delay_remaining -= Step(e->delay_unit, stepSeconds);
      if (e->delay_remaining <= 0) ParticleEmitter_Burst(handle, id, e->particle_type, e->number);
      continue;
    }
    if (e->mode != 1) {
      e->interval_remaining -= Step(e->interval_unit, stepSeconds);
      if (e->interval_remaining <= 0) {
        ParticleEmitter_Burst(handle, id, e->particle_type, e->number);
        ParticleEmitter_RestartInterval(e);
      }
    }
    if (e->particle_count == 0) e->draining = false;
  }
}

void ParticleSystem_UpdateAll(float stepSeconds) {
  // A system that an earlier update destroyed is no longer found.
  std::vector<int32_t> handles;
  for (ParticleSystemInstance *p : ParticleSystem_All()) handles.push_back(p->handle);
  for (int32_t handle : handles) {
    ParticleSystemInstance *p = ParticleSystem_Get(handle);
    if (p != nullptr && p->auto_update) ParticleSystem_Update(handle, stepSeconds);
  }
}
