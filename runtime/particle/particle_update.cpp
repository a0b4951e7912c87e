/*
 * Advances particle systems by one step, working from handles and emitter ids that are looked up
 * again in each pass. ParticleSystem_Update rebuilds the matrix, then runs life, motion and
 * appearance for each active emitter before its clocks, so particles from a clock's burst are
 * first aged and moved on the next step. Life must come first: it removes the dead and appends
 * their offspring, and the later two passes then see a packed array of live particles. A particle
 * whose type is gone still ages and dies, but is neither moved nor restyled.
 */
#include "runtime/particle/particle_update.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/particle/particle_spawn.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/random.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/code_error.h"
#include "runtime/skeleton/kit/skel_data.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

// T(-origin) T(-position) S(element scales) R(element angle + angle)
// T(position + element position) for row vectors; without an element in the
// current room, no scale and no element part.
void ComputeMatrix(ParticleSystemInstance *p) {
  float sx = 1, sy = 1, angle = p->angle, ex = 0, ey = 0;
  CLayerElementBase *element = p->element_id >= 0 && g_RunRoom != nullptr ? g_RunRoom->GetElementFromID(p->element_id)
                                                                            : nullptr;
  // The kind is checked before the downcast, since the id may name another sort of layer element.
  if (element != nullptr && LayerElement_Kind(element->kind) == LAYER_ELEMENT_PARTICLES) {
    const auto *e = static_cast<const CLayerParticleElement *>(element);
    sx = e->xscale;
    sy = e->yscale;
    angle += e->angle;
    ex = e->x;
    ey = e->y;
  }
  const double a = angle / kDegrees;
  const auto c = float(std::cos(a)), s = float(std::sin(a));
  // Rotation and scale act around origin + position, a point that ends up at position + element
  // position. At 90 degrees and scale 1, an offset of (1, 0) from it becomes (0, -1), which is up
  // on screen.
  const float tx = -p->origin_x - p->x, ty = -p->origin_y - p->y;
  float *m = p->matrix;
  m[0] = sx * c;
  m[1] = -sx * s;
  m[4] = sy * s;
  m[5] = sy * c;
  m[2] = m[3] = m[6] = m[7] = m[8] = m[9] = m[11] = m[14] = 0;
  m[10] = m[15] = 1;
  m[12] = tx * m[0] + ty * m[4] + p->x + ex;
  m[13] = tx * m[1] + ty * m[5] + p->y + ey;
}

// The n rule of step and death particles: n > 0 makes n, n < 0 one with chance
// 1/|n|.
int32_t Count(int32_t n) {
  if (n > 0) return n;
  // For -4 the product truncates to 0, 1, 2 or 3, and only 0 emits. Widening to 64 bits keeps the
  // absolute value defined for the lowest int32.
  if (n < 0) return int32_t(double(std::abs(int64_t(n))) * Random_NextDouble(1)) == 0 ? 1 : 0;
  return 0;
}

// Triangle wave for t from 0 to 4: 0 gives -1, 1 gives 0, 2 gives 1, 3 gives 0 and 4 is back at
// -1.
float Triangle(double t) { return float((t > 2 ? 4 - t : t) - 1); }

// Amount a clock loses per update: unit 1 counts steps, other units count seconds.
float Step(int32_t unit, float stepSeconds) { return unit == 1 ? 1.0f : stepSeconds; }

// The emitter slot of a system, in use or not; null when there is none.
ParticleEmitter *EmitterSlot(ParticleSystemInstance *system, int32_t id) {
  if (system == nullptr || id < 0 || id >= system->EmitterCount()) return nullptr;
  return system->emitters[size_t(id)];
}

// update(p, t) for each particle of the emitter whose type exists.
template <typename Update>
void EachTypedParticle(int32_t handle, int32_t id, Update update) {
  ParticleEmitter *e = EmitterSlot(ParticleSystem_Get(handle), id);
  if (e == nullptr) return;
  for (int32_t j = 0; j < e->particle_count; ++j) {
    Particle *p = e->particles[size_t(j)];
    if (const ParticleType *t = ParticleType_Get(p->type)) update(p, t);
  }
}

// Live particles move down over the dead ones, in order; records stay in
// their slots.
void CompactLive(ParticleEmitter *e) {
  // Contents are copied, not pointers, so each slot keeps its own record for reuse. With slot 1 of
  // 4 dead, slot 2 is copied to 1 and 3 to 2, and the count becomes 3.
  int32_t live = 0;
  for (int32_t j = 0; j < e->particle_count; ++j) {
    Particle *p = e->particles[size_t(j)];
    if (!p->alive) continue;
    if (live != j) *e->particles[size_t(live)] = *p;
    ++live;
  }
  e->particle_count = live;
}

}  // namespace

void ParticleEmitter_UpdateLife(int32_t handle, int32_t id) {
  ParticleSystemInstance *system = ParticleSystem_Get(handle);
  ParticleEmitter *e = EmitterSlot(system, id);
  if (e == nullptr) return;
  int32_t added = 0;
  // The count is read afresh each time round, so particles appended during the pass are aged in it
  // too and may emit in turn. The shared counter of additions is what bounds such chains.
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
    // Read through the array again because the death loop may have moved it. A particle that just
    // died emits no step particles.
    if (t != nullptr && e->particles[size_t(j)]->alive && t->step_number != 0) {
      if (t->step_type == type) {
        // The dead go first: a script that catches the error must not find
        // them moving, drawn and dying again on the next pass.
        CompactLive(e);
        Code_Error("Error: a particle cannot spawn another of the same type");
        return;
      }
      const int32_t n = Count(t->step_number);
      for (int32_t k = 0; k < n && added < kMaxParticlesAddedPerPass; ++k, ++added) {
        ParticleEmitter_AddAt(system, e, t->step_type, x, y);
      }
    }
  }
  CompactLive(e);
}

void ParticleEmitter_UpdateMotion(int32_t handle, int32_t id) {
  EachTypedParticle(handle, id, [](Particle *p, const ParticleType *t) {
    p->xprevious = p->x;
    p->yprevious = p->y;
    // Clamped so that a negative increment brings the particle to rest instead of reversing it.
    p->speed = std::max(0.0f, p->speed + t->speed_incr);
    p->direction += t->dir_incr;
    p->angle += t->ang_incr;
    if (t->gravity_amount != 0) {
      const double a = p->direction / kDegrees, b = t->gravity_direction / kDegrees;
      // Velocity and gravity are added as screen vectors, with the sines negated because y grows
      // downwards, then turned back into direction and speed.
      const double gx = std::cos(b) * t->gravity_amount + std::cos(a) * p->speed;
      const double gy = -std::sin(b) * t->gravity_amount - std::sin(a) * p->speed;
      double direction;
      if (gx == 0) {
        direction = gy > 0 ? 270 : 90;
      } else {
        const double d = std::atan2(gy, gx) * kDegrees;
        // Converts the screen angle to a counterclockwise direction: gx = 1, gy = 1 gives 45 and
        // so 315, while gy = -1 gives -45 and so 45.
        direction = d > 0 ? 360 - d : -d;
      }
      direction -= std::floor(direction / 360) * 360;
      p->direction = float(direction);
      p->speed = float(std::sqrt(gx * gx + gy * gy));
    }
    const double s = p->seed, g = p->age;
    // The seed shifts the phase so particles of equal age need not sway together. Direction
    // repeats every 24 steps and speed every 20. Both offsets go only into this step's
    // displacement, never into the stored direction or speed.
    const float w1 = Triangle(std::fmod(g + 3 * s, 24) / 6);
    const float w2 = Triangle(std::fmod(g + 4 * s, 20) / 5);
    const double direction = (p->direction + w1 * t->dir_wiggle) / kDegrees;
    const double speed = p->speed + w2 * t->speed_wiggle;
    p->x += float(std::cos(direction) * speed);
    p->y -= float(std::sin(direction) * speed);
  });
}

void ParticleEmitter_UpdateAppearance(int32_t handle, int32_t id) {
  EachTypedParticle(handle, id, [](Particle *p, const ParticleType *t) {
    p->size_x = std::max(0.0f, p->size_x + t->size_incr_x);
    p->size_y = std::max(0.0f, p->size_y + t->size_incr_y);
    Particle_ComputeColour(p);
    // Runs from 0 to 2 over the life, with the middle alpha at 1. At age 25 of 100 it is 0.5,
    // halfway from start to middle; a life of 0 or less shows the middle alpha.
    const float u = p->life <= 0 ? 1.0f : 2.0f * float(p->age) / float(p->life);
    p->alpha =
        u < 1 ? (1 - u) * t->alpha_start + u * t->alpha_middle : (2 - u) * t->alpha_middle + (u - 1) * t->alpha_end;
    const CSprite *sprite = t->sprite >= 0 && Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
    if (sprite == nullptr || sprite->frameCount < 1) return;
    // A skeleton sprite's frames are the seconds of its first animation.
    const skel::SkeletonData *skeleton =
        sprite->kind == SPRITE_KIND_SKELETON && sprite->skeleton != nullptr ? sprite->skeleton->Data() : nullptr;
    if (!t->animate) {
      p->subimage = float(p->start_subimage);
    } else if (t->stretch) {
      const float frames = skeleton == nullptr ? float(sprite->frameCount)
                           : skeleton->animations.empty() ? 0.0f
                                                           : skeleton->animations.front().duration;
      // Spreads the whole animation over the life: 10 frames at age 50 of 100 give the start frame
      // plus 5.
      p->subimage = float(p->start_subimage) + (p->life != 0 ? float(p->age) * frames / float(p->life) : 0.0f);
    } else if (skeleton == nullptr) {
      p->subimage += 1;
    } else if (const double fps = g_GameTimer.GetFPS(); fps > 0) {
      // A skeleton frame is a time in seconds, so one step adds 1/fps; without a positive rate the
      // frame stands still.
      p->subimage += float(1.0 / fps);
    }
  });
}

void ParticleSystem_Update(int32_t handle, float stepSeconds) {
  ParticleSystemInstance *system = ParticleSystem_Get(handle);
  if (system == nullptr) return;
  ComputeMatrix(system);
  for (int32_t id = 0; id < system->EmitterCount(); ++id) {
    ParticleEmitter *e = system->emitters[size_t(id)];
    // An emitter no longer in use is still updated while draining, so its remaining particles can
    // finish.
    if (!e->enabled || (!e->in_use && !e->draining)) continue;
    ParticleEmitter_UpdateLife(handle, id);
    ParticleEmitter_UpdateMotion(handle, id);
    ParticleEmitter_UpdateAppearance(handle, id);
    // The interval clock waits for the delay. A delay of 2 steps bursts on the second update, and
    // the interval first counts on the third.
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
  // Handles are copied up front, so a system created during the loop waits for the next call.
  for (ParticleSystemInstance *p : ParticleSystem_All()) handles.push_back(p->handle);
  for (int32_t handle : handles) {
    ParticleSystemInstance *p = ParticleSystem_Get(handle);
    if (p != nullptr && p->auto_update) ParticleSystem_Update(handle, stepSeconds);
  }
}
