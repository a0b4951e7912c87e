// Physics particles: the numbers scripts use (particle, group and data flags)
// and the plain records the solver is configured with. Everything here is in
// metres, seconds and radians; the world wrapper converts from room pixels.
#pragma once

#include <box2d/b2_math.h>

#include <cstdint>

// Particle behaviour flags; 0 is plain water.
enum : uint32_t {
  kParticleZombie = 1u << 1,        // removed at the start of the next step
  kParticleWall = 1u << 2,          // never moves, other particles lean on it
  kParticleSpring = 1u << 3,        // pairs of its group keep their distance, loosely
  kParticleElastic = 1u << 4,       // its group keeps its shape, more stiffly
  kParticleViscous = 1u << 5,       // neighbours share their velocity
  kParticlePowder = 1u << 6,        // no pressure; only pushed apart when crowded
  kParticleTensile = 1u << 7,       // surface tension: neighbours hold together
  kParticleColourMixing = 1u << 8,  // colours blend with mixing neighbours
};

// Group flags.
enum : uint32_t {
  kParticleGroupSolid = 1u << 0,  // other groups' particles are pushed out of it
  kParticleGroupRigid = 1u << 1,  // moves as one rigid body
};

// What particle data a buffer export writes, in this order.
enum : uint32_t {
  kParticleDataFlags = 1u << 0,
  kParticleDataPosition = 1u << 1,
  kParticleDataVelocity = 1u << 2,
  kParticleDataColour = 1u << 3,
  kParticleDataCategory = 1u << 4,
};

struct ParticleColour {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

// The world-wide settings scripts read and write.
struct ParticleSettings {
  float radius = 1.0f;       // metres
  float density = 1.0f;      // mass of a particle = density x spacing squared
  float damping = 1.0f;      // share of approaching speed removed per contact
  float gravityScale = 1.0f;
  int32_t maxCount = 0;      // 0: no limit
};

// The most points a particle polygon takes; extra points are ignored.
constexpr int32_t kParticlePolygonMaxPoints = 32;

// The shape a group is filled from and a deletion region is tested against,
// in its own frame.
struct ParticleShape {
  enum class Kind : uint8_t { None, Circle, Box, Polygon };
  Kind kind = Kind::None;
  float radius = 0;            // circle
  float halfWidth = 0, halfHeight = 0;  // box
  int32_t count = 0;           // polygon points as given (the hull is taken when used)
  b2Vec2 points[kParticlePolygonMaxPoints];

  // A shape of `k` with no size and no points yet. The points beyond `count`
  // are never read, so they are left as they are rather than copied.
  void Reset(Kind k) {
    kind = k;
    radius = halfWidth = halfHeight = 0;
    count = 0;
  }
};

struct ParticleDef {
  uint32_t flags = 0;
  b2Vec2 position{0, 0};
  b2Vec2 velocity{0, 0};
  ParticleColour colour;
  int32_t category = 0;
};

struct ParticleGroupDef {
  uint32_t flags = 0;
  uint32_t groupFlags = 0;
  b2Vec2 position{0, 0};
  float angle = 0;
  b2Vec2 linearVelocity{0, 0};
  float angularVelocity = 0;
  ParticleColour colour;
  float strength = 1;
  int32_t category = 0;
  ParticleShape shape;
};
