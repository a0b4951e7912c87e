// One step of the particles. Velocity changes are made pair by pair, each pair
// pushing its two particles equally and oppositely, so the solver keeps the
// particles' momentum; a contact with a body hands the opposite impulse to the
// body. Strengths are shares of the "critical" speed, the speed that crosses
// one particle diameter in one step, so a setting means the same at any step
// length and radius.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <vector>

#include "runtime/physics/particles/particle_grid.h"

class CPhysicsParticles;

// A pair of particles closer than a diameter; n points from a to b.
struct ParticleContact {
  int32_t a, b;
  float weight;  // 1 - distance / diameter
  b2Vec2 n;
};

// A particle touching a fixture; n points from the body to the particle.
struct ParticleBodyContact {
  int32_t index;
  b2Body* body;
  float weight;  // 1 - distance / radius
  b2Vec2 n;
  b2Vec2 point;      // on the fixture's surface
  float inverseMass; // of the body at the point along n (0 when it does not move)
  float impulse;     // given so far in this iteration
};

class ParticleSolver {
 public:
  ParticleSolver(CPhysicsParticles& system, b2World* world) : m_system(system), m_world(world) {}
  void Step(float dt);

  // The distance from a point to a fixture child's surface (negative inside)
  // and the outward normal there; false when the fixture's shape is unknown.
  static bool DistanceToFixture(const b2Fixture* fixture, int32_t child, b2Vec2 point, float* distance,
                                b2Vec2* normal, b2Vec2* surface);

 private:
  void FindContacts();
  void FindBodyContacts();
  void ComputeWeights();
  void SolvePressure();
  void SolveDamping();
  void SolveBodyContacts();
  void GatherRigidBodies();
  void ContactImpulse(ParticleBodyContact& c);
  void SolveWalls();
  void SolveBehaviours();
  void SolveBonds();
  void SolveRigid();
  void LimitVelocity();
  void SolveCrossings();
  void Integrate();
  // The fixtures whose bounds overlap the box, sensors left out.
  void QueryFixtures(const b2AABB& box);
  b2AABB ParticleBounds(float margin) const;
  // j is added to b's velocity and taken from a's; a wall keeps still and the
  // other particle takes both shares.
  void PushPair(int32_t a, int32_t b, b2Vec2 j);

  CPhysicsParticles& m_system;
  b2World* m_world;
  float m_dt = 0, m_diameter = 0, m_critical = 0, m_mass = 0;
  ParticleGrid m_grid;
  std::vector<ParticleContact> m_contacts;
  std::vector<ParticleBodyContact> m_bodyContacts;
  std::vector<float> m_weight;
  std::vector<b2Vec2> m_push;  // moves out of overlaps, added to the positions
  std::vector<const b2Fixture*> m_fixtures;
  // Rigid groups' motion this step, applied to their frames with the positions.
  struct RigidMove {
    class CPhysicsParticleGroup* group;
    b2Transform next;
    float angle;
  };
  std::vector<RigidMove> m_rigid;
  // Rigid groups' motion while their contacts with bodies are solved.
  struct RigidBody {
    class CPhysicsParticleGroup* group;
    b2Vec2 centre, velocity;
    float omega, mass, inertia;
  };
  std::vector<RigidBody> m_rigidBodies;
  RigidBody* RigidOf(int32_t particle);
};
