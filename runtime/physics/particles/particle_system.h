// The physics world's particles: liquids, powders and soft or rigid bodies made
// of small discs of one radius, stepped beside the Box2D world and pushing on
// its bodies. Particles are kept in arrays, a group's particles side by side;
// a particle's index is its place in the arrays, so deleting particles moves
// the later ones down at the start of the next step (until then a deleted
// particle is only marked as a zombie). Metres, seconds, radians.
//
// The solver (particle_solve.cpp) works on the particles' velocities each step:
// gravity, pressure between neighbours, damping of approaching pairs, the
// behaviours the particle flags ask for, contacts with bodies and, last, the
// rigid groups; then positions follow the velocities.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/physics/particles/particle_defs.h"
#include "runtime/physics/particles/particle_shape.h"

class CPhysicsParticles;

class CPhysicsParticleGroup {
 public:
  int32_t First() const { return m_first; }
  int32_t Count() const { return m_count; }
  uint32_t GroupFlags() const { return m_groupFlags; }
  void SetGroupFlags(uint32_t flags);

  // Properties of the group's particles (0 for an empty group).
  float Mass() const;
  float Inertia() const;  // about the centre of mass
  b2Vec2 Centre() const;
  b2Vec2 LinearVelocity() const;
  float AngularVelocity() const;
  // The frame the group was made in; a rigid group's frame moves with it.
  const b2Transform& Transform() const { return m_transform; }
  float Angle() const { return m_angle; }

 private:
  friend class CPhysicsParticles;
  friend class ParticleSolver;
  explicit CPhysicsParticleGroup(CPhysicsParticles* system) : m_system(system) {}

  CPhysicsParticles* m_system;
  int32_t m_first = 0;
  int32_t m_count = 0;
  uint32_t m_groupFlags = 0;
  float m_strength = 1;
  b2Transform m_transform;
  float m_angle = 0;
  // A group that once held particles goes away with its last one; one made
  // empty stays until it is deleted.
  bool m_hadParticles = false;
  // A rigid group's particles keep their places in its frame (m_local); those
  // are taken again after a join or when the group becomes rigid.
  bool m_localsValid = false;
};

// A pair of particles of a spring or elastic group and the distance it keeps.
struct ParticleBond {
  int32_t a, b;
  float rest;
  float stiffness;  // velocity share corrected per step, 0..1
};

class CPhysicsParticles {
 public:
  explicit CPhysicsParticles(b2World* world);
  ~CPhysicsParticles();
  CPhysicsParticles(const CPhysicsParticles&) = delete;
  CPhysicsParticles& operator=(const CPhysicsParticles&) = delete;

  const ParticleSettings& Settings() const { return m_settings; }
  void SetRadius(float radius);
  void SetDensity(float density) { m_settings.density = density; }
  void SetDamping(float damping) { m_settings.damping = damping; }
  void SetGravityScale(float scale) { m_settings.gravityScale = scale; }
  void SetMaxCount(int32_t count) { m_settings.maxCount = count; }
  float ParticleMass() const;
  float Spacing() const { return 0.75f * 2 * m_settings.radius; }

  int32_t Count() const { return int32_t(m_flags.size()); }
  // The new particle's index, or -1 when the maximum count is reached.
  int32_t CreateParticle(const ParticleDef& def);
  // Marks the particle for removal (out of range: nothing).
  void DestroyParticle(int32_t index);
  void DestroyParticlesIn(const ParticleRegion& region);

  // Fills the definition's shape with particles on a square lattice of the
  // particle spacing. Never null; the group may hold no particles.
  CPhysicsParticleGroup* CreateGroup(const ParticleGroupDef& def);
  // Marks every particle of the group for removal; the group goes with them.
  void DestroyGroupParticles(CPhysicsParticleGroup* group);
  // B's particles become A's (placed right after them); B is deleted at once.
  void JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b);
  // Called before a group is deleted by the system itself.
  std::function<void(CPhysicsParticleGroup*)> onGroupDestroyed;

  // One world step of dt seconds, after the Box2D world's own.
  void Step(float dt);

  // The particle arrays, read and written in place (size Count()).
  uint32_t* Flags() { return m_flags.data(); }
  const uint32_t* Flags() const { return m_flags.data(); }
  const b2Vec2* Positions() const { return m_position.data(); }
  const b2Vec2* Velocities() const { return m_velocity.data(); }
  const ParticleColour* Colours() const { return m_colour.data(); }
  const int32_t* Categories() const { return m_category.data(); }
  CPhysicsParticleGroup* const* Groups() const { return m_group.data(); }

 private:
  friend class CPhysicsParticleGroup;
  friend class ParticleSolver;

  // Puts the arrays in the given order (entry = old index); entries of -1 and
  // old indices left out are dropped. Groups, bonds and ranges follow.
  void Reorder(const std::vector<int32_t>& order);
  void RemoveZombies();
  void RefreshGroupRanges();
  void MakeBonds(CPhysicsParticleGroup* group);
  void DeleteGroup(CPhysicsParticleGroup* group);

  b2World* m_world;
  ParticleSettings m_settings;
  std::vector<uint32_t> m_flags;
  std::vector<b2Vec2> m_position;
  std::vector<b2Vec2> m_velocity;
  std::vector<ParticleColour> m_colour;
  std::vector<int32_t> m_category;
  std::vector<CPhysicsParticleGroup*> m_group;  // null: in no group
  std::vector<b2Vec2> m_local;                  // place in its group's frame
  std::vector<std::unique_ptr<CPhysicsParticleGroup>> m_groups;
  std::vector<ParticleBond> m_bonds;
  bool m_hasZombies = false;
  std::unique_ptr<class ParticleSolver> m_solver;
};
