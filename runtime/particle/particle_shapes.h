// The fourteen built-in particle shapes (pixel, disk, square, line, star,
// circle, ring, sphere, flare, spark, explosion, cloud, smoke, snow): textures of
// the runner's built-in images 1 to 14 (64 x 64) made at start-up, and the game
// data's embedded images that replace them by name ("pt_shape_star" and so on).
#pragma once

#include <cstdint>

class Texture;
struct TPageEntry;

constexpr int32_t kParticleShapeCount = 14;

// Makes the fourteen textures (again after a shutdown), and the texture of
// built-in image 16 that the room code draws with.
void ParticleShapes_Init();
void ParticleShapes_Free();
// The built-in texture of a shape, or null (out of range, or not made).
Texture *ParticleShape_Texture(int32_t shape);
// The built-in texture of a shape, made now when it was not made before (a
// drawing that comes before start-up); one try per shape, so a failed image is
// not decoded again for every particle, and the other shapes stay as they are.
Texture *ParticleShape_EnsureTexture(int32_t shape);
Texture *ParticleShapes_RoomTexture();
// Fills the overrides from the embedded images; called after they are read.
void ParticleShapes_BindEmbedded();
// The embedded image that replaces a shape, or null.
const TPageEntry *ParticleShape_Override(int32_t shape);
