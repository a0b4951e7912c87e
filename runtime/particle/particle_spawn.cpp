/*
 * Turns an emission request into live particles. ParticleEmitter_Burst takes the region from the
 * emitter, ParticleEmitter_Spawn settles the count and draws the positions, and
 * ParticleEmitter_AddAt fills the next slot through Particle_Initialise. Creation at an exact
 * point goes through CreateAt to the same last step. The random values come from one shared
 * generator, so adding, dropping or reordering a draw shifts those that follow for a given seed.
 */
#include "runtime/particle/particle_spawn.h"

#include <cmath>
#include <cstdlib>

#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/colour.h"
#include "runtime/platform/console.h"
#include "runtime/platform/random.h"

namespace {

// min..max with one draw only when the range is not empty.
float Range(float min, float max) { return max > min ? min + (max - min) * float(Random_NextDouble(1)) : min; }

int32_t ChannelDraw(int32_t lo, int32_t hi) {
  return hi > lo ? int32_t(double(lo) + double(hi - lo) * Random_NextDouble(1)) : lo;
}

double Clamp255(double v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Room for `more` particles after the live ones, growing by the need plus 100.
void Reserve(ParticleEmitter *e, int32_t more) {
  // New slots are null until ParticleEmitter_AddAt first uses them. An empty emitter asked for 1
  // gets 101 slots, so the next hundred single adds need no resize.
  const size_t need = size_t(e->particle_count) + size_t(more);
  if (e->particles.size() < need) e->particles.resize(need + 100, nullptr);
}

}  // namespace

float Particle_RandomDistributed(int32_t distribution, float lo, float hi) {
  const float r = hi - lo;
  // The negated test also catches a NaN range; an empty range uses no draw.
  if (!(r > 0)) return lo;
  if (distribution != 1 && distribution != 2) return lo + r * float(Random_NextDouble(1));
  double e = 0;
  for (;;) {
    // Rejection sampling: e is spread evenly over -3 to 3 and kept with chance exp(-e*e/2), so
    // values near 0 survive most often and the number of draws varies.
    e = (Random_NextDouble(1) - 0.5) * 6;
    const double p = std::exp(-0.5 * e * e);
    if (p > Random_NextDouble(1)) break;
  }
  if (distribution == 1) return lo + r * float((e + 3) / 6);
  // Swaps the halves of the bell so that its middle falls on both ends: e = 0.6 gives 0.1 of the
  // range and e = -0.6 gives 0.9, where mode 1 has 0.6 and 0.4.
  return lo + r * float((e < 0 ? e + 6 : e) / 6);
}

void Particle_ComputeColour(Particle *p) {
  const int32_t *c = p->colour_params;
  // Birth, or a life too short to divide by. The random modes draw here, so another call at age 0
  // picks a new colour.
  if (p->age < 1 || p->life < 1) {
    switch (p->colour_mode) {
      case kPartColourOne:
      case kPartColourTwo:
      case kPartColourThree:
        p->colour = c[0];
        break;
      case kPartColourRGB: {
        const int32_t r = ChannelDraw(c[0], c[1]);
        const int32_t g = ChannelDraw(c[2], c[3]);
        const int32_t b = ChannelDraw(c[4], c[5]);
        // Red is the lowest byte: red 255, green 128 and blue 0 pack to 0x0080FF.
        p->colour = int32_t((uint32_t(b & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(r & 0xFF));
        break;
      }
      case kPartColourHSV: {
        const double h = Clamp255(ChannelDraw(c[0], c[1]));
        const double s = Clamp255(ChannelDraw(c[2], c[3]));
        const double v = Clamp255(ChannelDraw(c[4], c[5]));
        p->colour = int32_t(Colour_HSVToRGB(h, s, v));
        break;
      }
      case kPartColourMix:
        p->colour = int32_t(Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), Random_NextDouble(1)));
        break;
      default:
        break;
    }
    return;
  }
  const double a = p->age, life = p->life;
  switch (p->colour_mode) {
    case kPartColourOne:
      p->colour = c[0];
      break;
    case kPartColourTwo:
      p->colour = int32_t(Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), std::min(1.0, a / life)));
      break;
    case kPartColourThree: {
      // t runs from 0 to 2 over the life, one unit per pair of colours: age 30 of life 40 gives
      // 1.5, halfway from the second to the third.
      const double t = std::min(2.0, 2 * a / life);
      p->colour = t < 1 ? int32_t(Colour_Merge(uint32_t(c[0]), uint32_t(c[1]), t))
                        : int32_t(Colour_Merge(uint32_t(c[1]), uint32_t(c[2]), t - 1));
      break;
    }
    default:
      break;  // random modes keep the colour chosen at birth
  }
}

bool Particle_Initialise(const ParticleSystemInstance *system, int32_t type, Particle *p, float x, float y) {
  const ParticleType *t = ParticleType_Get(type);
  // Checked before anything is written or drawn, so a failed call leaves the record and the
  // generator as they were.
  if (t == nullptr) return false;
  p->alive = true;
  p->type = type;
  p->x = p->xprevious = x;
  p->y = p->yprevious = y;
  p->speed = Range(t->speed_min, t->speed_max);
  p->direction = Range(t->dir_min, t->dir_max);
  p->angle = Range(t->ang_min, t->ang_max);
  p->life = t->life_max > t->life_min
                ? int32_t(double(t->life_min) + double(t->life_max - t->life_min) * Random_NextDouble(1))
                : t->life_min;
  p->age = 0;
  p->colour_mode = t->colour_mode;
  for (int i = 0; i < 6; ++i) p->colour_params[i] = t->colour_params[i];
  Particle_ComputeColour(p);
  p->alpha = t->alpha_start;
  // One draw scales both axes, so they move together within their ranges; it is taken even when
  // the sizes leave no range.
  const auto h = float(Random_NextDouble(1));
  p->size_x = t->size_min_x + (t->size_max_x - t->size_min_x) * h;
  p->size_y = t->size_min_y + (t->size_max_y - t->size_min_y) * h;
  p->start_subimage = t->random_subimage ? int32_t(Random_NextBelow(10000)) : t->subimage;
  p->subimage = float(p->start_subimage);
  if (system != nullptr && system->global_space) {
    p->direction += float(std::atan2(system->matrix[4], system->matrix[0]) * 57.2957763);
  }
  p->seed = int32_t(Random_NextBelow(100000));
  return true;
}

bool ParticleEmitter_AddAt(const ParticleSystemInstance *system, ParticleEmitter *e, int32_t type, float x, float y) {
  if (e->particle_count >= kMaxParticlesPerEmitter) return false;
  Reserve(e, 1);
  Particle *&slot = e->particles[size_t(e->particle_count)];
  if (slot == nullptr) slot = new Particle{};
  // The count rises only after success, so a failed record stays as a spare for the next call.
  if (!Particle_Initialise(system, type, slot, x, y)) return false;
  ++e->particle_count;
  return true;
}

namespace {

// Tests a point of the unit square, which the region's width and height stretch later. The ellipse
// is a circle of radius 0.5 there: (0.1, 0.1) fails it with 0.32 over 0.25, and the diamond with
// 0.8 over 0.5.
bool Inside(int32_t shape, float gx, float gy) {
  if (shape == 1) return (gx - 0.5f) * (gx - 0.5f) + (gy - 0.5f) * (gy - 0.5f) <= 0.25f;
  if (shape == 2) return std::fabs(gx - 0.5f) + std::fabs(gy - 0.5f) <= 0.5f;
  return true;
}

}  // namespace

void ParticleEmitter_Spawn(const ParticleSystemInstance *system, ParticleEmitter *e, int32_t shape,
                           int32_t distribution, int32_t type, float x, float y, float w, float h, float number) {
  // Here number is a density: 10 over a region of 100 by 100 becomes 3.
  if (e->relative) number = w * h * number * 0.00003f;
  int64_t count = 0;
  if (std::isnan(number)) return;
  if (number < 0) {
    // One particle with chance 1/n; past 2^62 that chance is nil.
    const double a = std::fabs(double(number));
    if (a >= 4.6e18) return;
    const auto n = int64_t(a);
    // The fraction is cut first, so -4.7 means one chance in 4, and a value between -1 and 0 makes
    // none.
    if (n == 0 || Random_NextBelow(n) != 0) return;
    count = 1;
  } else {
    // Counts past the emitter's room are dropped before anything is drawn.
    const double whole = std::floor(double(number));
    count = whole >= double(kMaxParticlesPerEmitter) ? kMaxParticlesPerEmitter : int64_t(whole);
    // 2.3 gives 2 and, with chance 0.3, a third. Whole numbers use no draw, and an infinite one
    // leaves f as NaN, which fails the test.
    const double f = double(number) - whole;
    if (f > 0 && Random_NextDouble(1) <= f) ++count;
  }
  count = std::min<int64_t>(count, kMaxParticlesPerEmitter - e->particle_count);
  if (count <= 0) return;
  Reserve(e, int32_t(count));
  // The region as a corner and two edge vectors: a point is the corner plus gx times u plus gy
  // times v. In global space the system's offset and matrix are applied to these once, not to each
  // particle.
  float px = x, py = y, ux = w, uy = 0, vx = 0, vy = h;
  if (system != nullptr && system->global_space) {
    const float *m = system->matrix;
    const float ax = x + system->x, ay = y + system->y;
    px = ax * m[0] + ay * m[4] + m[12];
    py = ax * m[1] + ay * m[5] + m[13];
    ux = m[0] * w;
    uy = m[1] * w;
    vx = m[4] * h;
    vy = m[5] * h;
  }
  for (int64_t i = 0; i < count; ++i) {
    float gx = 0, gy = 0;
    // One axis is uniform and the other crowds to its ends, with c choosing which, so points
    // gather along the edges and not just in the corners. Each try makes all the draws, whichever
    // way c falls.
    if (distribution == 2 && shape != 3) {
      do {
        const float a = Particle_RandomDistributed(2, 0, 1);
        const float b = Particle_RandomDistributed(2, 0, 1);
        const double c = Random_NextDouble(1);
        const auto d = float(Random_NextDouble(1));
        if (c < 0.5) {
          gx = d;
          gy = b;
        } else {
          gx = a;
          gy = d;
        }
      } while (!Inside(shape, gx, gy));
    } else {
      do {
        gx = Particle_RandomDistributed(distribution, 0, 1);
        gy = Particle_RandomDistributed(distribution, 0, 1);
      } while ((shape == 1 || shape == 2) && !Inside(shape, gx, gy));
    }
    // A line runs from the region's corner to the opposite one; gy is drawn all the same and then
    // replaced.
    if (shape == 3) gy = gx;
    ParticleEmitter_AddAt(system, e, type, px + gx * ux + gy * vx, py + gx * uy + gy * vy);
  }
}

void ParticleEmitter_Burst(int32_t handle, int32_t id, int32_t type, float number) {
  ParticleEmitter *e = ParticleEmitter_Get(handle, id);
  if (e == nullptr || !e->enabled) return;
  ParticleEmitter_Spawn(ParticleSystem_Get(handle), e, e->shape, e->distribution, type, e->xmin, e->ymin,
                        e->xmax - e->xmin, e->ymax - e->ymin, number);
}

namespace {

// The emitter particles created at a point go into; null after the message.
ParticleEmitter *PointTarget(int32_t handle, int32_t type, ParticleSystemInstance **system) {
  *system = ParticleSystem_Get(handle);
  if (*system == nullptr) {
    if (g_Console != nullptr) g_Console->Output("part_particles_create :: particle system does not exist!");
    return nullptr;
  }
  if (!ParticleType_Exists(type)) {
    if (g_Console != nullptr) g_Console->Output("part_particles_create :: particle type does not exist!");
    return nullptr;
  }
  for (ParticleEmitter *e : (*system)->emitters) {
    if (e->enabled && e->in_use) return e;
  }
  const int32_t id = ParticleEmitter_Create(handle);
  return id >= 0 ? (*system)->emitters[size_t(id)] : nullptr;
}

void CreateAt(int32_t handle, float x, float y, int32_t type, int32_t number, const int32_t *colour) {
  ParticleSystemInstance *system = nullptr;
  ParticleEmitter *e = PointTarget(handle, type, &system);
  // number is tested after the target is found, so a call with 0 still reports a bad handle or
  // type and can still make an emitter.
  if (e == nullptr || number <= 0) return;
  const int32_t room = kMaxParticlesPerEmitter - e->particle_count;
  const int32_t count = std::min(number, room);
  if (count <= 0) return;
  Reserve(e, count);
  for (int32_t i = 0; i < count; ++i) {
    if (!ParticleEmitter_AddAt(system, e, type, x, y)) break;
    if (colour != nullptr) {
      Particle *p = e->particles[size_t(e->particle_count - 1)];
      // Mode one with the given colour keeps later colour updates from bringing back the type's
      // colours. The type's own birth draws have already been used.
      p->colour_mode = kPartColourOne;
      p->colour_params[0] = *colour;
      p->colour = *colour;
    }
  }
}

}  // namespace

void ParticleSystem_CreateParticles(int32_t handle, float x, float y, int32_t type, int32_t number) {
  CreateAt(handle, x, y, type, number, nullptr);
}

void ParticleSystem_CreateParticlesColour(int32_t handle, float x, float y, int32_t type, int32_t colour,
                                          int32_t number) {
  CreateAt(handle, x, y, type, number, &colour);
}
