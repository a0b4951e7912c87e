/*
 * Turns a system's live particles into draw calls. ParticleSystem_Draw walks the emitters,
 * DrawEmitter sets the order, and DrawParticle picks the image, combines the tints and hands over
 * to a sprite, an embedded image or a quad in the batch. One Blend object per system draw follows
 * the changes between normal and additive particles. The functions that need another transform
 * swap the world matrix around the draw and put it back afterwards.
 */
#include "runtime/particle/particle_draw.h"

#include <cmath>

#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/matrices.h"
#include "runtime/gfx/render_state.h"
#include "runtime/gfx/texture_draw.h"
#include "runtime/particle/particle_shapes.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/platform/colour.h"
#include "runtime/run/layer.h"
#include "runtime/sprite/sprite.h"

namespace {

// Start value of the depth searches, which compare strictly, so a system at or below this depth is
// never reported.
constexpr float kNoDepth = -1e9f;
constexpr float kDegToRad = 0.017453292f;
constexpr int32_t kBlendStates[4] = {kRS_SrcBlend, kRS_DestBlend, 34, 35};

// The blend states of the caller, put back when an additive run ends.
struct Blend {
  uint32_t saved[4] = {};
  bool additive = false;

  // Reads the states before any particle changes them, so Restore returns to the caller's blending
  // however often the two kinds alternate.
  Blend() {
    for (int i = 0; i < 4; ++i) saved[i] = g_States.GetRenderState(kBlendStates[i]);
  }
  // Touches the device only when the kind changes. Because additive starts false, normal particles
  // at the start of a system draw with whatever blending the caller had set.
  void Set(bool wantAdditive) {
    if (wantAdditive == additive) return;
    if (wantAdditive) {
      GR_SetBlendMode(1);
    } else {
      Restore();
    }
    additive = wantAdditive;
  }
  void Restore() const {
    for (int i = 0; i < 4; ++i) g_States.SetRenderState(kBlendStates[i], saved[i]);
  }
};

// Expects t in 0..4 and peaks in the middle: 0 gives -1, 2 gives 1, 3 gives 0.
float Triangle(float t) { return (t > 2 ? 4 - t : t) - 1; }

void DrawBuiltin(Texture *texture, float x, float y, float sx, float sy, float angle, uint32_t colour, float alpha) {
  uint32_t c[4];
  GR_Draw_QuadColours(colour, alpha, c);
  // Only the centre loses its fraction (10.7 becomes 10, -10.7 becomes -10); the corner offsets
  // added later keep theirs.
  const float X = std::trunc(x), Y = std::trunc(y);
  const float z = GR_Draw_GetDepth();
  // The quad is 64 units wide at scale 1 and centred on the position: sx 0.5 gives -16 to 16.
  const float l = -32 * sx, t = -32 * sy, r = 32 * sx, b = 32 * sy;
  float px[4] = {l, r, r, l}, py[4] = {t, t, b, b};
  // Positive angles turn counter-clockwise with y growing downwards: at 90 degrees the corner
  // offset (32, 0) becomes (0, -32). Both old coordinates are copied first because each new one
  // needs the pair.
  if (std::fabs(angle) >= 0.0001f) {
    const float a = angle * kDegToRad, cs = std::cos(a), sn = std::sin(a);
    for (int i = 0; i < 4; ++i) {
      const float cx = px[i], cy = py[i];
      px[i] = cx * cs + cy * sn;
      py[i] = -cx * sn + cy * cs;
    }
  }
  auto *v = static_cast<VertexTCP *>(Graphics::AllocVerts(kPrimTriangleList, texture, kLayoutTextureColourPosition, 6));
  if (v == nullptr) return;
  // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
  static constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
  static constexpr float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  for (int i = 0; i < 6; ++i) {
    const int k = kCorner[i];
    v[i] = {kU[k], kV[k], c[k], X + px[k], Y + py[k], z};
  }
}

void DrawParticle(const ParticleSystemInstance &s, const Particle &p, float ox, float oy, uint32_t colour, float alpha,
                  Blend &blend) {
  if (p.life <= 0) return;
  const ParticleType *t = ParticleType_Get(p.type);
  if (t == nullptr) return;
  // An existing sprite takes precedence over the shape. One without frames draws nothing and does
  // not fall back to the shape.
  const CSprite *sprite = Sprite_Exists(t->sprite) ? Sprite_Get(t->sprite) : nullptr;
  const TPageEntry *embedded = nullptr;
  Texture *builtin = nullptr;
  if (sprite != nullptr) {
    if (sprite->frameCount <= 0) return;
  } else {
    if (t->shape < 0 || t->shape >= kParticleShapeCount) return;
    embedded = ParticleShape_Override(t->shape);
    if (embedded == nullptr) {
      builtin = Graphics::IsInitialised() ? ParticleShape_EnsureTexture(t->shape) : ParticleShape_Texture(t->shape);
      if (builtin == nullptr) return;
    }
  }
  // The seed multiplier differs from the one for size, so the two wiggles usually run out of step:
  // age 0 and seed 5 give phase 10 (0.5) for the angle and phase 5 (0.25) for the size.
  const float angle = p.angle + (t->ang_relative ? p.direction : 0) + Particle_Wiggle(p, 2) * t->ang_wiggle;
  const float w = Particle_Wiggle(p, 1);
  // The wiggle is added before scaling: size 1, wiggle 0.2 at w -1 and scale 2 give 1.6.
  const float sx = (p.size_x + w * t->size_wiggle_x) * t->scale_x;
  const float sy = (p.size_y + w * t->size_wiggle_y) * t->scale_y;
  // Comes after the early returns, so a particle that is not drawn never switches the blending.
  blend.Set(t->additive != 0);
  const uint32_t c = Colour_Multiply(uint32_t(s.colour), Colour_Multiply(uint32_t(p.colour), colour));
  const float a = p.alpha * s.alpha * alpha;
  const float x = p.x + ox, y = p.y + oy;
  if (sprite != nullptr) {
    sprite->Draw(c, p.subimage, x, y, sx, sy, angle, a);
  } else if (embedded != nullptr) {
    // This path passes radians, while the other two pass degrees; DrawBuiltin converts for itself.
    GR_TPE_Draw(const_cast<TPageEntry *>(embedded), c, 32, 32, x, y, sx, sy, angle * kDegToRad, a);
  } else {
    DrawBuiltin(builtin, x, y, sx, sy, angle, c, a);
  }
}

void DrawEmitter(const ParticleSystemInstance &s, const ParticleEmitter &e, uint32_t colour, float alpha,
                 Blend &blend) {
  // Outside global space the particle positions are offsets from the system: a particle at (5, 5)
  // in a system at (100, 50) draws at (105, 55).
  const float ox = s.global_space ? 0 : s.x, oy = s.global_space ? 0 : s.y;
  const int32_t n = std::min<int32_t>(e.particle_count, int32_t(e.particles.size()));
  if (s.old_to_new) {
    for (int32_t i = 0; i < n; ++i) DrawParticle(s, *e.particles[size_t(i)], ox, oy, colour, alpha, blend);
  } else {
    for (int32_t i = n - 1; i >= 0; --i) DrawParticle(s, *e.particles[size_t(i)], ox, oy, colour, alpha, blend);
  }
}

// out must not overlap a or b, since results are written while the inputs are still being read.
void Multiply(const float *a, const float *b, float *out) {
  // Row vectors: a first, then b.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = sum;
    }
  }
}

}  // namespace

// Works in 64 bits so that the seed product cannot overflow. Age 3, seed 5 and one seed time give
// phase 8, the peak of 1. A negative remainder is moved up by 16, so -3 becomes 13.
float Particle_Wiggle(const Particle &p, int32_t seedTimes) {
  const int64_t phase = (int64_t(p.age) + int64_t(seedTimes) * p.seed) % 16;
  return Triangle(float(phase < 0 ? phase + 16 : phase) * 0.25f);
}

void ParticleSystem_Draw(int32_t handle, uint32_t colour, float alpha) {
  const ParticleSystemInstance *s = ParticleSystem_Get(handle);
  if (s == nullptr) return;
  float saved[16];
  if (s->global_space) {
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_GetMatrix(kMatrixWorld, saved);
    // The identity replaces any matrix the caller set, including those of ParticleSystem_DrawIt
    // and Particle_DrawElement.
    GR_SetMatrix(kMatrixWorld, kIdentity);
  }
  Blend blend;
  for (const ParticleEmitter *e : s->emitters) {
    // A destroyed emitter that is still draining keeps being drawn, so its remaining particles do
    // not vanish at once. A disabled one is hidden with all its particles.
    if (e != nullptr && e->enabled && (e->in_use || e->draining)) DrawEmitter(*s, *e, colour, alpha, blend);
  }
  if (blend.additive) blend.Restore();
  if (s->global_space) GR_SetMatrix(kMatrixWorld, saved);
}

void ParticleSystem_DrawIt(int32_t handle) {
  const ParticleSystemInstance *s = ParticleSystem_Get(handle);
  if (s == nullptr) return;
  float saved[16], combined[16];
  GR_GetMatrix(kMatrixWorld, saved);
  Multiply(s->matrix, saved, combined);
  GR_SetMatrix(kMatrixWorld, combined);
  ParticleSystem_Draw(handle, 0xFFFFFF, 1);
  GR_SetMatrix(kMatrixWorld, saved);
}

void ParticleSystem_DrawIfAuto(int32_t handle) {
  const ParticleSystemInstance *s = ParticleSystem_Get(handle);
  if (s != nullptr && s->auto_draw) ParticleSystem_Draw(handle, 0xFFFFFF, 1);
}

float ParticleSystem_GetMaxDepth() {
  float best = kNoDepth;
  for (const ParticleSystemInstance *s : ParticleSystem_All()) {
    if (s->auto_draw && s->depth > best) best = s->depth;
  }
  return best;
}

// Strictly below, so feeding each result back in visits every distinct depth once: 50, 0 and
// -15000 come out in that order, then -1e9 ends the walk.
float ParticleSystem_GetDepthBelow(float d) {
  float best = kNoDepth;
  for (const ParticleSystemInstance *s : ParticleSystem_All()) {
    if (s->auto_draw && s->depth < d && s->depth > best) best = s->depth;
  }
  return best;
}

void ParticleSystem_DrawAtDepth(float d) {
  for (const ParticleSystemInstance *s : ParticleSystem_All()) {
    if (s->auto_draw && std::fabs(s->depth - d) <= 0.01f) ParticleSystem_Draw(s->handle, 0xFFFFFF, 1);
  }
}

void Particle_DrawElement(CLayer *, CLayerParticleElement *element) {
  const ParticleSystemInstance *s = ParticleSystem_Get(element->systemHandle);
  if (s == nullptr || !s->auto_draw) return;
  float saved[16];
  GR_GetMatrix(kMatrixWorld, saved);
  // The system's matrix replaces the world transform here, whereas ParticleSystem_DrawIt combines
  // the two.
  GR_SetMatrix(kMatrixWorld, s->matrix);
  ParticleSystem_Draw(s->handle, element->blend, element->alpha);
  GR_SetMatrix(kMatrixWorld, saved);
}
