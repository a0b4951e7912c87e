/*
 * Loads one texture per built-in shape, at start-up or on first demand, and keeps beside it an
 * optional embedded image found by name. The arrays share the shape number as their index, and
 * lookups by shape answer null outside 0 to 13. The textures are freed here together, while
 * override entries are only pointed to.
 */
#include "runtime/particle/particle_shapes.h"

#include <algorithm>
#include <iterator>

#include "runtime/gfx/builtin_image_texture.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_chunks.h"
#include "runtime/platform/builtin_images.h"

namespace {

// The order is both the shape number and the offset from kBuiltinImageFirstShape, so index 4 is
// the star in each.
constexpr const char *kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel", "pt_shape_disk",  "pt_shape_square", "pt_shape_line",      "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere", "pt_shape_flare",     "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow",
};

Texture *s_textures[kParticleShapeCount] = {};
const TPageEntry *s_overrides[kParticleShapeCount] = {};
bool s_tried[kParticleShapeCount] = {};

Texture *s_roomTexture = nullptr;

}  // namespace

void ParticleShapes_Init() {
  ParticleShapes_Free();
  for (int32_t i = 0; i < kParticleShapeCount; ++i) {
    s_textures[i] = Graphics_LoadBuiltinImage(kBuiltinImageFirstShape + i);
    s_tried[i] = true;
  }
  s_roomTexture = Graphics_LoadBuiltinImage(kBuiltinImageSmall);
}

void ParticleShapes_Free() {
  for (Texture *&t : s_textures) {
    Texture::Free(t);
    t = nullptr;
  }
  std::fill(std::begin(s_tried), std::end(s_tried), false);
  Texture::Free(s_roomTexture);
  s_roomTexture = nullptr;
  // ParticleShapes_Init begins with this function, so overrides bound before it are dropped and
  // have to be bound again.
  std::fill(std::begin(s_overrides), std::end(s_overrides), nullptr);
}

Texture *ParticleShapes_RoomTexture() { return s_roomTexture; }

Texture *ParticleShape_Texture(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? s_textures[shape] : nullptr;
}

Texture *ParticleShape_EnsureTexture(int32_t shape) {
  if (shape < 0 || shape >= kParticleShapeCount) return nullptr;
  // A shape whose load failed stays null but tried; ParticleShapes_Free resets the flag and makes
  // another load possible.
  if (s_textures[shape] == nullptr && !s_tried[shape]) {
    s_tried[shape] = true;
    s_textures[shape] = Graphics_LoadBuiltinImage(kBuiltinImageFirstShape + shape);
  }
  return s_textures[shape];
}

void ParticleShapes_BindEmbedded() {
  for (int32_t i = 0; i < kParticleShapeCount; ++i) s_overrides[i] = EMBI_Find(kShapeNames[i], true);
}

const TPageEntry *ParticleShape_Override(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? s_overrides[shape] : nullptr;
}
