#include "runtime/particle/particle_shapes.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_chunks.h"

namespace {

constexpr const char *kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow",
};

Texture *s_textures[kParticleShapeCount] = {};
const TPageEntry *s_overrides[kParticleShapeCount] = {};

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// A smooth step of the edge at radius r over one texel.
float Edge(float d, float r) { return Clamp01(r - d + 0.5f); }

// Cheap deterministic value noise for the soft shapes.
float Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}
float Noise(float x, float y, int seed) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const float fx = x - float(ix), fy = y - float(iy);
  const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Coverage 0..1 of a shape at the texel centre (px, py), origin at the centre.
float Coverage(int32_t shape, float px, float py) {
  const float d = std::sqrt(px * px + py * py);
  const float ax = std::fabs(px), ay = std::fabs(py);
  const float angle = std::atan2(py, px);
  switch (shape) {
    case 0: return ax < 1 && ay < 1 ? 1.0f : 0.0f;            // pixel: the centre 2 x 2
    case 1: return Edge(d, 30);                                // disk
    case 2: return ax < 30 && ay < 30 ? 1.0f : 0.0f;          // square
    case 3: return ax < 30 && ay < 2 ? 1.0f : 0.0f;           // line
    case 4: {                                                  // star: five points
      const float r = 12 + 18 * std::pow(std::fabs(std::cos(angle * 2.5f)), 6.0f);
      return Edge(d, r);
    }
    case 5: return Edge(d, 30) * Clamp01(d - 26.5f);           // circle: a thin outline
    case 6: return Clamp01(1 - std::fabs(d - 24) / 6);         // ring: soft band
    case 7: return Clamp01(1 - d / 30);                        // sphere: falls off to the rim
    case 8: return std::pow(Clamp01(1 - d / 31), 3.0f);        // flare: bright centre
    case 9: return Clamp01(1 - (std::min(ax, ay) / 2)) * Clamp01(1 - d / 31);  // spark: a cross
    case 10: return Clamp01(1 - d / 30) * (0.5f + 0.5f * Noise(px / 6, py / 6, 1));
    case 11: return Clamp01(1 - d / 31) * Noise(px / 10 + 8, py / 10 + 8, 2);
    case 12: return Clamp01(1 - d / 31) * (0.3f + 0.7f * Noise(px / 5 + 8, py / 5 + 8, 3));
    case 13: {                                                 // snow: six arms
      const float arm = std::fabs(std::sin(angle * 3));
      return Edge(d, 30) * Clamp01(1.5f - arm * d / 3);
    }
    default: return 0;
  }
}

}  // namespace

std::vector<uint8_t> ParticleShape_Texels(int32_t shape) {
  std::vector<uint8_t> texels;
  if (shape < 0 || shape >= kParticleShapeCount) return texels;
  texels.resize(size_t(kParticleShapeSize) * kParticleShapeSize * 4);
  for (int y = 0; y < kParticleShapeSize; ++y) {
    for (int x = 0; x < kParticleShapeSize; ++x) {
      const float c = Coverage(shape, float(x) - 31.5f, float(y) - 31.5f);
      uint8_t *t = &texels[(size_t(y) * kParticleShapeSize + size_t(x)) * 4];
      t[0] = t[1] = t[2] = 255;
      t[3] = uint8_t(std::lround(Clamp01(c) * 255));
    }
  }
  return texels;
}

void ParticleShapes_Init() {
  ParticleShapes_Free();
  for (int32_t i = 0; i < kParticleShapeCount; ++i) {
    const std::vector<uint8_t> texels = ParticleShape_Texels(i);
    TextureInfo info;
    s_textures[i] = Texture::CreateFromPixels(texels.data(), int32_t(texels.size()), kParticleShapeSize,
                                              kParticleShapeSize, &info, kSurfaceRGBA8, 0);
  }
}

void ParticleShapes_Free() {
  for (Texture *&t : s_textures) {
    Texture::Free(t);
    t = nullptr;
  }
  std::fill(std::begin(s_overrides), std::end(s_overrides), nullptr);
}

Texture *ParticleShape_Texture(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? s_textures[shape] : nullptr;
}

void ParticleShapes_Bind() {
  for (int32_t i = 0; i < kParticleShapeCount; ++i) s_overrides[i] = EMBI_Find(kShapeNames[i], true);
}

const TPageEntry *ParticleShape_Override(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? s_overrides[shape] : nullptr;
}
