// The fourteen built-in particle shapes (pixel, disk, square, line, star,
// circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow): 64 x 64
// images made at start-up, and the game data's embedded images that replace
// them by name ("pt_shape_star" and so on).
#pragma once

#include <cstdint>
#include <vector>

class Texture;
struct TPageEntry;

constexpr int32_t kParticleShapeCount = 14;
constexpr int32_t kParticleShapeSize = 64;

// The RGBA texels (kParticleShapeSize squared, white with the shape in alpha)
// of a built-in shape; empty for a shape out of range.
std::vector<uint8_t> ParticleShape_Texels(int32_t shape);
// Makes the fourteen textures (again after a shutdown).
void ParticleShapes_Init();
void ParticleShapes_Free();
// The built-in texture of a shape, or null (out of range, or not made).
Texture *ParticleShape_Texture(int32_t shape);
// Fills the overrides from the embedded images; called after they are read.
void ParticleShapes_Bind();
// The embedded image that replaces a shape, or null.
const TPageEntry *ParticleShape_Override(int32_t shape);
