// Particle storage: creating, marking and removing particles, filling groups,
// joining them, and the group properties.
#include "runtime/physics/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "runtime/physics/particles/particle_grid.h"
#include "runtime/physics/particles/particle_solver.h"

namespace {
// Bonds of spring and elastic groups reach the lattice's diagonal neighbours.
constexpr float kBondReach = 1.5f;
constexpr float kSpringStiffness = 0.1f;
constexpr float kElasticStiffness = 0.5f;
// Gravity may move a particle this share of a diameter in one iteration.
constexpr float kSqueeze = 0.005f;
constexpr int32_t kMaxIterations = 8;
// A group's lattice is walked by whole steps and stops at these bounds: the
// particles a world holds at most through groups (far more than a game steps
// at its frame rate; with the per-particle arrays and bonds some tens of
// megabytes at worst), and the lattice points
// looked at for one group (a tenth of a second or so), so that a tiny radius
// or a huge shape ends instead of hanging the game or taking all memory.
constexpr int32_t kMaxGroupedParticles = 1 << 18;
constexpr int64_t kMaxLatticePoints = int64_t(1) << 22;
}  // namespace

CPhysicsParticles::CPhysicsParticles(b2World* world)
    : m_world(world), m_solver(std::make_unique<ParticleSolver>(*this, world)) {}

CPhysicsParticles::~CPhysicsParticles() = default;

void CPhysicsParticles::SetRadius(float radius) {
  // A radius of 0 or less would make every distance a division by zero.
  m_settings.radius = radius > 0 ? radius : m_settings.radius;
}

float CPhysicsParticles::ParticleMass() const { return m_settings.density * Spacing() * Spacing(); }

int32_t CPhysicsParticles::CreateParticle(const ParticleDef& def) {
  if (m_settings.maxCount > 0 && Count() >= m_settings.maxCount) return -1;
  m_flags.push_back(def.flags);
  m_position.push_back(def.position);
  m_velocity.push_back(def.velocity);
  m_colour.push_back(def.colour);
  m_category.push_back(def.category);
  m_group.push_back(nullptr);
  m_local.push_back(b2Vec2(0, 0));
  if ((def.flags & kParticleZombie) != 0) m_hasZombies = true;
  return Count() - 1;
}

void CPhysicsParticles::DestroyParticle(int32_t index) {
  if (index < 0 || index >= Count()) return;
  m_flags[size_t(index)] |= kParticleZombie;
  m_hasZombies = true;
}

void CPhysicsParticles::DestroyParticlesIn(const ParticleRegion& region) {
  if (region.Empty()) return;
  for (int32_t i = 0; i < Count(); ++i) {
    if (region.Contains(m_position[size_t(i)])) DestroyParticle(i);
  }
}

CPhysicsParticleGroup* CPhysicsParticles::CreateGroup(const ParticleGroupDef& def) {
  auto owned = std::unique_ptr<CPhysicsParticleGroup>(new CPhysicsParticleGroup(this));
  CPhysicsParticleGroup* group = owned.get();
  m_groups.push_back(std::move(owned));
  group->m_groupFlags = def.groupFlags;
  group->m_strength = def.strength;
  group->m_angle = def.angle;
  group->m_transform.Set(def.position, def.angle);
  group->m_first = Count();

  const ParticleRegion region(def.shape, group->m_transform);
  if (!region.Empty()) {
    // The lattice is laid in the group's own frame, on whole multiples of the
    // spacing, so equal shapes get equal particles wherever they are made.
    const double s = Spacing();
    const b2AABB& box = region.LocalBounds();
    // Lattice indices: point i lies at i x s, for every i x s within the box.
    const double first[2] = {std::floor(box.lowerBound.x / s), std::floor(box.lowerBound.y / s)};
    const double last[2] = {std::floor(box.upperBound.x / s), std::floor(box.upperBound.y / s)};
    const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) < 1e15; };
    const bool walkable = s > 0 && std::isfinite(s) && usable(first[0]) && usable(first[1]) && usable(last[0]) &&
                          usable(last[1]);
    const int32_t limit = m_settings.maxCount > 0 ? std::min(m_settings.maxCount, kMaxGroupedParticles)
                                                  : kMaxGroupedParticles;
    ParticleDef particle;
    particle.flags = def.flags;
    particle.colour = def.colour;
    particle.category = def.category;
    int64_t looked = 0;
    bool full = !walkable || Count() >= limit;
    for (int64_t j = int64_t(first[1]); !full && j <= int64_t(last[1]); ++j) {
      const float y = float(double(j) * s);
      for (int64_t i = int64_t(first[0]); i <= int64_t(last[0]); ++i) {
        if (++looked > kMaxLatticePoints || Count() >= limit) {
          full = true;
          break;
        }
        const float x = float(double(i) * s);
        if (!region.ContainsLocal(b2Vec2(x, y))) continue;
        particle.position = b2Mul(group->m_transform, b2Vec2(x, y));
        particle.velocity = def.linearVelocity + b2Cross(def.angularVelocity, particle.position - def.position);
        const int32_t index = CreateParticle(particle);
        if (index < 0) {
          full = true;
          break;
        }
        m_group[size_t(index)] = group;
        m_local[size_t(index)] = b2Vec2(x, y);
      }
    }
  }
  group->m_count = Count() - group->m_first;
  group->m_hadParticles = group->m_count > 0;
  group->m_localsValid = true;
  MakeBonds(group);
  return group;
}

void CPhysicsParticles::MakeBonds(CPhysicsParticleGroup* group) {
  if (group->m_count == 0) return;
  const float reach = kBondReach * Spacing();
  ParticleGrid grid;
  grid.Build(m_position.data(), group->m_first, group->m_first + group->m_count, reach);
  grid.ForEachPair(m_position.data(), [&](int32_t a, int32_t b) {
    const uint32_t both = m_flags[size_t(a)] & m_flags[size_t(b)];
    float stiffness = 0;
    if ((both & kParticleElastic) != 0) {
      stiffness = kElasticStiffness;
    } else if ((both & kParticleSpring) != 0) {
      stiffness = kSpringStiffness;
    } else {
      return;
    }
    stiffness = b2Clamp(stiffness * group->m_strength, 0.0f, 1.0f);
    m_bonds.push_back(ParticleBond{a, b, b2Distance(m_position[size_t(a)], m_position[size_t(b)]), stiffness});
  });
}

void CPhysicsParticles::DestroyGroupParticles(CPhysicsParticleGroup* group) {
  if (group == nullptr) return;
  for (int32_t i = group->m_first; i < group->m_first + group->m_count; ++i) DestroyParticle(i);
  // With nothing left to remove the group would otherwise never go.
  if (group->m_count == 0) DeleteGroup(group);
}

void CPhysicsParticles::JoinGroups(CPhysicsParticleGroup* a, CPhysicsParticleGroup* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  // Everything keeps its order except that B's particles move right after A's.
  std::vector<int32_t> order;
  order.reserve(size_t(Count()));
  const int32_t aEnd = a->m_first + a->m_count;
  const int32_t bBegin = b->m_first, bEnd = b->m_first + b->m_count;
  for (int32_t i = 0; i < Count(); ++i) {
    if (i >= bBegin && i < bEnd) continue;
    order.push_back(i);
    if (i == aEnd - 1) {
      for (int32_t k = bBegin; k < bEnd; ++k) order.push_back(k);
    }
  }
  if (a->m_count == 0) {
    // An empty A has no last particle to follow: B's particles go where A starts.
    order.clear();
    for (int32_t i = 0; i < Count(); ++i) {
      if (i == a->m_first) {
        for (int32_t k = bBegin; k < bEnd; ++k) order.push_back(k);
      }
      if (i < bBegin || i >= bEnd) order.push_back(i);
    }
    if (a->m_first >= Count()) {
      for (int32_t k = bBegin; k < bEnd; ++k) order.push_back(k);
    }
  }
  for (int32_t k = bBegin; k < bEnd; ++k) m_group[size_t(k)] = a;
  a->m_hadParticles = a->m_hadParticles || b->m_count > 0;
  a->m_localsValid = false;
  b->m_count = 0;
  Reorder(order);
  DeleteGroup(b);
}

void CPhysicsParticles::DeleteGroup(CPhysicsParticleGroup* group) {
  for (size_t k = 0; k < m_group.size(); ++k) {
    if (m_group[k] == group) m_group[k] = nullptr;
  }
  m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                [group](const std::unique_ptr<CPhysicsParticleGroup>& g) { return g.get() == group; }),
                 m_groups.end());
}

void CPhysicsParticles::Reorder(const std::vector<int32_t>& order) {
  std::vector<int32_t> newIndex(m_flags.size(), -1);
  size_t n = 0;
  for (int32_t old : order) {
    if (old >= 0) newIndex[size_t(old)] = int32_t(n++);
  }
  auto apply = [&](auto& array) {
    std::remove_reference_t<decltype(array)> moved;
    moved.reserve(n);
    for (int32_t old : order) {
      if (old >= 0) moved.push_back(array[size_t(old)]);
    }
    array.swap(moved);
  };
  apply(m_flags);
  apply(m_position);
  apply(m_velocity);
  apply(m_colour);
  apply(m_category);
  apply(m_group);
  apply(m_local);
  size_t kept = 0;
  for (ParticleBond bond : m_bonds) {
    bond.a = newIndex[size_t(bond.a)];
    bond.b = newIndex[size_t(bond.b)];
    if (bond.a >= 0 && bond.b >= 0) m_bonds[kept++] = bond;
  }
  m_bonds.resize(kept);
  RefreshGroupRanges();
}

void CPhysicsParticles::RefreshGroupRanges() {
  for (const auto& g : m_groups) g->m_count = 0;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (CPhysicsParticleGroup* g = m_group[size_t(i)]) {
      g->m_first = i;
      g->m_count += 1;
    }
  }
  for (const auto& g : m_groups) {
    if (g->m_count == 0) g->m_first = Count();
  }
}

void CPhysicsParticles::RemoveZombies() {
  if (!m_hasZombies) return;
  m_hasZombies = false;
  std::vector<int32_t> order;
  order.reserve(m_flags.size());
  for (int32_t i = 0; i < Count(); ++i) {
    if ((m_flags[size_t(i)] & kParticleZombie) == 0) order.push_back(i);
  }
  Reorder(order);
  // Groups emptied by the removal go with it.
  std::vector<CPhysicsParticleGroup*> emptied;
  for (const auto& g : m_groups) {
    if (g->m_count == 0 && g->m_hadParticles) emptied.push_back(g.get());
  }
  for (CPhysicsParticleGroup* g : emptied) {
    if (onGroupDestroyed) onGroupDestroyed(g);
    DeleteGroup(g);
  }
}

void CPhysicsParticles::Step(float dt) {
  RemoveZombies();
  if (!(dt > 0) || Count() == 0) return;
  // Under gravity a liquid is squeezed by the weight that falls on it in one
  // iteration; iterations short enough that this stays a small part of a
  // diameter keep a column of water from compressing.
  const float g = m_world->GetGravity().Length() * std::fabs(m_settings.gravityScale);
  const float diameter = 2 * m_settings.radius;
  const float wanted = std::ceil(dt * std::sqrt(g / (kSqueeze * diameter)));
  const int32_t iterations = wanted > 1 ? int32_t(b2Min(wanted, float(kMaxIterations))) : 1;
  for (int32_t k = 0; k < iterations; ++k) m_solver->Step(dt / float(iterations));
}

// ---- Group properties ----------------------------------------------------------------------

void CPhysicsParticleGroup::SetGroupFlags(uint32_t flags) {
  if ((flags & ~m_groupFlags & kParticleGroupRigid) != 0) m_localsValid = false;
  m_groupFlags = flags;
}

float CPhysicsParticleGroup::Mass() const { return m_system->ParticleMass() * float(m_count); }

b2Vec2 CPhysicsParticleGroup::Centre() const {
  b2Vec2 sum(0, 0);
  for (int32_t i = m_first; i < m_first + m_count; ++i) sum += m_system->m_position[size_t(i)];
  return m_count > 0 ? (1.0f / float(m_count)) * sum : sum;
}

b2Vec2 CPhysicsParticleGroup::LinearVelocity() const {
  b2Vec2 sum(0, 0);
  for (int32_t i = m_first; i < m_first + m_count; ++i) sum += m_system->m_velocity[size_t(i)];
  return m_count > 0 ? (1.0f / float(m_count)) * sum : sum;
}

float CPhysicsParticleGroup::Inertia() const {
  const b2Vec2 c = Centre();
  float sum = 0;
  for (int32_t i = m_first; i < m_first + m_count; ++i) sum += (m_system->m_position[size_t(i)] - c).LengthSquared();
  return m_system->ParticleMass() * sum;
}

float CPhysicsParticleGroup::AngularVelocity() const {
  const b2Vec2 c = Centre();
  const b2Vec2 v = LinearVelocity();
  float momentum = 0, inertia = 0;
  for (int32_t i = m_first; i < m_first + m_count; ++i) {
    const b2Vec2 r = m_system->m_position[size_t(i)] - c;
    momentum += b2Cross(r, m_system->m_velocity[size_t(i)] - v);
    inertia += r.LengthSquared();
  }
  return inertia > 0 ? momentum / inertia : 0;
}
